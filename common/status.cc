/*
 * Turns an errno into a status and a status into one line of display text.
 */
#include "common/status.h"

#include <cerrno>
#include <system_error>

namespace orvan {

Status Status::IOError(std::string_view file, int os_error) {
  return Status(os_error == ENOENT ? Code::kNotFound : Code::kIOError, file, os_error, {});
}

std::string Status::ToString() const {
  if (ok()) return "OK";
  std::string s = file_;
  // Statuses built without an errno hold 0 here, and printing that would add a meaningless system
  // text.
  if (os_error_ != 0) {
    if (!s.empty()) s += ": ";
    // std::error_code's message is thread-safe, unlike strerror.
    s += std::error_code(os_error_, std::generic_category()).message();
  }
  if (!message_.empty()) {
    if (!s.empty()) s += ": ";
    s += message_;
  }
  return s;
}

}  // namespace orvan
