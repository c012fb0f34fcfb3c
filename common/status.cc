#include "common/status.h"

#include <cstring>

namespace orvan {

std::string Status::ToString() const {
  if (ok()) return "OK";
  std::string s = file_;
  if (os_error_ != 0) {
    if (!s.empty()) s += ": ";
    s += std::strerror(os_error_);
  }
  if (!message_.empty()) {
    if (!s.empty()) s += ": ";
    s += message_;
  }
  return s;
}

}  // namespace orvan
