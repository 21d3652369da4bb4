#include <windows.h>

#include "platform/windows/system/last_input_idle.hpp"

namespace orv::platform {
namespace {

class LastInputIdleSource : public IdleSource {
 public:
  std::uint32_t last_input_tick() override {
    LASTINPUTINFO info{};
    info.cbSize = sizeof info;
    // Without a reading the till must count as busy: report input "now".
    if (!GetLastInputInfo(&info)) return GetTickCount();
    return info.dwTime;
  }

  std::uint32_t tick_count() override { return GetTickCount(); }
};

}  // namespace

std::unique_ptr<IdleSource> make_session_idle_source() {
  return std::make_unique<LastInputIdleSource>();
}

}  // namespace orv::platform
