// The system's own words for an errno value, one place for every POSIX
// call site: strerror_r, which unlike strerror is safe on any thread.
#pragma once

#include <cstring>
#include <string>

namespace orv::platform {

inline std::string posix_error_text(int code) {
  char buffer[256] = {};
  // The GNU strerror_r returns the text (possibly a static one, not the
  // buffer), never an int.
  const char* text = ::strerror_r(code, buffer, sizeof buffer);
  return text ? std::string(text) : std::string();
}

}  // namespace orv::platform
