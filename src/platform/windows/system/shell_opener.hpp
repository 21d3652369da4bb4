// Opening a web address with the user's default browser on Windows.
#pragma once

#include <string>

#include "core/util/result.hpp"
#include "platform/system/opener.hpp"

namespace orv::platform {

// Only http and https addresses are opened: the shell would run a program or
// open a local file handed to it the same way, which a page must never reach.
bool is_web_address(const std::string& url);

class ShellOpener final : public Opener {
 public:
  // ShellExecuteW's "open" verb; fails with the shell's reason.
  core::Status open_url(const std::string& url) override;
};

}  // namespace orv::platform
