// Opening a URL outside the program, with the user's default application.
#pragma once

#include <string>

#include "core/util/result.hpp"

namespace orv::platform {

// The outcome of the opened application is not examined.
class Opener {
 public:
  virtual ~Opener() = default;
  virtual core::Status open_url(const std::string& url) = 0;
};

}  // namespace orv::platform
