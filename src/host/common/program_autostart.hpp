// Start with the OS for the running program: the OS's own facility
// registering this executable, or, when that cannot be had, one that says so
// on every request.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "core/util/result.hpp"
#include "platform/device/autostart.hpp"
#include "platform/device/os_autostart.hpp"

namespace orv::host {

class NoAutostart final : public platform::Autostart {
 public:
  explicit NoAutostart(std::string why) : why_(std::move(why)) {}
  core::Status enable() override { return core::fail(why_); }
  core::Status disable() override { return core::fail(why_); }
  core::Result<bool> is_enabled() override { return core::fail(why_); }

 private:
  std::string why_;
};

inline std::unique_ptr<platform::Autostart> make_program_autostart() {
  auto executable = platform::current_executable_path();
  if (!executable) {
    return std::make_unique<NoAutostart>("start with the OS is not available: " +
                                         executable.error());
  }
  auto made = platform::make_os_autostart(*executable);
  if (!made) return std::make_unique<NoAutostart>("start with the OS is not available");
  return made;
}

}  // namespace orv::host
