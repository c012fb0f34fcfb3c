// Status: the result of an operation that can fail. Carries the file that
// failed and the OS error (errno), so a step can name both to the user.
// Steps never throw across module lines; they return a Status.
//
// The file is the host path the file layer was given (for data-directory
// files that is the mapped path under ORVANPROJECT_ROOT, see data_dir.h).
#ifndef ORVAN_COMMON_STATUS_H_
#define ORVAN_COMMON_STATUS_H_

#include <string>
#include <string_view>

namespace orvan {

class Status {
 public:
  enum class Code { kOk, kIOError, kNotFound, kInvalidArgument, kCorruption };

  Status() = default;
  static Status OK() { return Status(); }
  // A failed file operation: the file and errno. ENOENT gives code kNotFound
  // (so callers can tell a missing file) and still keeps the errno.
  static Status IOError(std::string_view file, int os_error);
  // A missing file or folder without an errno of its own (e.g. a folder check).
  static Status NotFound(std::string_view file, std::string_view msg = {}) {
    return Status(Code::kNotFound, file, 0, msg);
  }
  static Status InvalidArgument(std::string_view msg) {
    return Status(Code::kInvalidArgument, {}, 0, msg);
  }
  static Status Corruption(std::string_view file, std::string_view msg) {
    return Status(Code::kCorruption, file, 0, msg);
  }

  bool ok() const { return code_ == Code::kOk; }
  bool IsNotFound() const { return code_ == Code::kNotFound; }
  Code code() const { return code_; }
  const std::string& file() const { return file_; }
  int os_error() const { return os_error_; }
  const std::string& message() const { return message_; }

  // "FILE: OS error text[: message]" (UTF-8), for message boxes and logs.
  std::string ToString() const;

 private:
  Status(Code code, std::string_view file, int os_error, std::string_view msg)
      : code_(code), file_(file), os_error_(os_error), message_(msg) {}

  Code code_ = Code::kOk;
  std::string file_;
  int os_error_ = 0;
  std::string message_;
};

}  // namespace orvan

#endif  // ORVAN_COMMON_STATUS_H_
