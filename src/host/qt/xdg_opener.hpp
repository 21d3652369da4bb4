// The opener on Linux: `xdg-open URL`, started detached; its outcome is not
// examined (under the offscreen platform Qt's own opener does nothing).
#pragma once

#include "core/host/host.hpp"

namespace orv::host {

class XdgOpener : public orv::platform::Opener {
 public:
  orv::core::Status open_url(const std::string& url) override;
};

}  // namespace orv::host
