// Puts the update service together for the program: the build's updater
// settings, the OS build's HTTP client and signature check
// (platform/updates/update_transport.hpp, so only where the build has them),
// the OS's installer steps, the runtime's timers and the host's orderly end.
#pragma once

#include <memory>

#include "core/host/host.hpp"
#include "core/updates/update_service.hpp"
#include "core/util/runtime.hpp"

namespace orv::core {

// Waits with the runtime's timers and runs each cycle on its blocking pool,
// since a check or a download can take minutes and must not hold a task
// thread.
class RuntimeScheduler : public Scheduler {
 public:
  explicit RuntimeScheduler(Runtime& runtime) : runtime_(runtime) {}
  void run_after(std::chrono::milliseconds delay, std::function<void()> task) override;

 private:
  Runtime& runtime_;
};

// The manifest address, public key, install mode and version of this build,
// and the installer this OS updates with (none where the system's package
// manager updates the program).
UpdaterConfig updater_config_from_build();

// The service for this program. `idle` and `runtime` must outlive it; the
// background loop is not started here (start-up starts it).
std::shared_ptr<UpdateService> make_update_service(Host& host, Runtime& runtime,
                                                   platform::IdleSource* idle);
// The same with the loop's timers from elsewhere (for a host that keeps its
// runtime to itself), and optionally other updater settings than the build's.
std::shared_ptr<UpdateService> make_update_service(
    Host& host, std::shared_ptr<Scheduler> scheduler, platform::IdleSource* idle,
    UpdaterConfig config = updater_config_from_build());

}  // namespace orv::core
