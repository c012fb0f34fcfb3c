// Status: the result of an operation that can fail. Carries the file that
// failed and the OS error (errno), so a step can name both to the user.
// Steps never throw across module lines; they return a Status.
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
  // A failed file operation: the file as the system names it and errno.
  static Status IOError(std::string_view file, int os_error) {
    return Status(Code::kIOError, file, os_error, {});
  }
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
  Code code() const { return code_; }
  const std::string& file() const { return file_; }
  int os_error() const { return os_error_; }
  const std::string& message() const { return message_; }

  // "FILE: OS error text" (UTF-8), for message boxes and logs.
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
