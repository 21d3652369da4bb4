/*
 * Collects the parts of the update service and hands them to UpdateService::create. The build's
 * settings go into an UpdaterConfig, which is captured in a callback that builds the real updater
 * when the service calls it. The Runtime overload wraps the runtime in a RuntimeScheduler and
 * passes on to the Scheduler overload, where the assembly is done. The host is captured by
 * reference, so it must still exist when the end_program callback runs.
 */
#include "core/updates/update_wiring.hpp"

#include "core/updates/http_address.hpp"
#include "orv_build_settings.hpp"
#include "platform/system/installer.hpp"
#include "platform/updates/update_transport.hpp"

namespace orv::core {

void RuntimeScheduler::run_after(std::chrono::milliseconds delay, std::function<void()> task) {
  Runtime* runtime = &runtime_;
  // Captures the runtime's address instead of `this`, so a pending timer does not need the
  // scheduler object to live on. The lambda is mutable because the task is moved out when the
  // timer fires.
  runtime_.run_after(delay, [runtime, task = std::move(task)]() mutable {
    runtime->spawn_blocking(std::move(task));
  });
}

UpdaterConfig updater_config_from_build() {
  UpdaterConfig config;
  config.endpoints = {std::string(build::kUpdateEndpoint)};
  config.public_key = std::string(build::kUpdatePubkey);
  config.install_mode = std::string(build::kInstallMode);
  config.current_version = std::string(build::kVersion);
  if (auto target = platform::self_update_target()) {
    config.target = target->system;
    config.arch = target->arch;
    config.bundle_type = target->bundle_type;
  } else {
    config.installs_itself = false;
  }
  return config;
}

std::shared_ptr<UpdateService> make_update_service(Host& host, Runtime& runtime,
                                                   platform::IdleSource* idle) {
  return make_update_service(host, std::make_shared<RuntimeScheduler>(runtime), idle);
}

std::shared_ptr<UpdateService> make_update_service(Host& host, std::shared_ptr<Scheduler> scheduler,
                                                   platform::IdleSource* idle,
                                                   UpdaterConfig config) {
  UpdateServiceParts parts;
  parts.current_version = host.version();
  parts.log = program_update_log();
  // The host's version replaces the one in the settings, so the service and the updater work with
  // the same running version.
  config.current_version = parts.current_version;
  parts.updated_by_system = !config.installs_itself;
  parts.build_updater = [log = parts.log, config = std::move(config)]() {
    return build_updater(config, platform::make_os_http_client(read_http_address), log,
                         system_installer_steps());
  };
  // The started installer replaces the program once it has ended, and
  // brings the new version up itself.
  parts.end_program = [&host] { host.exit(0); };
  parts.idle = idle;
  parts.scheduler = std::move(scheduler);
  return UpdateService::create(std::move(parts));
}

}  // namespace orv::core
