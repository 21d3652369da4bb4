/*
 * Checks for updates and installs them, either on a command or from a background loop that waits
 * until the till is idle. Both routes go through the same check() and install(), and an atomic
 * flag lets one install run at a time. Each check or install builds its own updater, so no result
 * carries over between them. The loop is a chain of delayed tasks in which each cycle schedules
 * the next.
 */
#include "core/updates/update_service.hpp"

#include <exception>

namespace orv::core {

Json to_json(const UpdateInfo& info) {
  Json out = Json::object();
  out["current"] = info.current;
  // Absent values are written as null, so these members are present in every reply.
  out["available"] = info.available ? Json(*info.available) : Json(nullptr);
  out["notes"] = info.available && info.notes ? Json(*info.notes) : Json(nullptr);
  if (info.updated_by_system) out["updatedBy"] = "system";
  return out;
}

// Ticks are milliseconds. With the last input at 4294966296 and the time now at 59000, the
// difference wraps to 60000, which gives 60 s.
std::uint32_t idle_seconds(std::uint32_t now_tick, std::uint32_t last_input_tick) {
  // Unsigned subtraction is modulo 2^32: right across one wrap of the tick count.
  return static_cast<std::uint32_t>(now_tick - last_input_tick) / 1000u;
}

std::shared_ptr<UpdateService> UpdateService::create(UpdateServiceParts parts) {
  // An empty log becomes a no-op, so the other methods call it without testing.
  if (!parts.log) parts.log = [](log::Level, const std::string&) {};
  // The constructor is private, which rules out std::make_shared. Shared ownership is required
  // because schedule_cycle calls weak_from_this().
  return std::shared_ptr<UpdateService>(new UpdateService(std::move(parts)));
}

Result<UpdateInfo> UpdateService::check() {
  UpdateInfo info{parts_.current_version, std::nullopt, std::nullopt};
  if (parts_.updated_by_system) {
    info.updated_by_system = true;
    return info;
  }
  if (!parts_.build_updater) return fail(std::string("no updater is configured"));
  auto updater = parts_.build_updater();
  if (!updater) return fail(updater.error());
  auto found = (*updater)->check();
  if (!found) return fail(found.error());
  if (*found) {
    info.available = (*found)->version;
    info.notes = (*found)->notes;
  }
  return info;
}

Status UpdateService::install_claimed() {
  if (parts_.updated_by_system) return fail(std::string(kUpdatedBySystemText));
  if (!parts_.build_updater) return fail(std::string("no updater is configured"));
  auto updater = parts_.build_updater();
  if (!updater) return fail(updater.error());
  // Looks again instead of taking a version from an earlier check(), so what gets installed is
  // what is on offer now.
  auto found = (*updater)->check();
  if (!found) return fail(found.error());
  if (!*found) return fail(std::string(kAlreadyLatestText));
  // Refers into found, which has to outlive the download_and_install call.
  const AvailableUpdate& update = **found;
  parts_.log(log::Level::Info,
             "installing update " + parts_.current_version + " -> " + update.version);
  return (*updater)->download_and_install(
      update, [this] { parts_.log(log::Level::Info, "update downloaded"); });
}

Status UpdateService::install() {
  // The exchange tests and claims the flag in one step, so of two simultaneous callers just one
  // proceeds. The refused caller returns without clearing a flag it does not own.
  if (installing_.exchange(true)) return fail(std::string(kAlreadyInstallingText));
  Status outcome;
  // Exceptions become a failed Status so that control reaches the code that releases the flag; one
  // escaping here would block later installs.
  try {
    outcome = install_claimed();
  } catch (const std::exception& e) {
    outcome = fail("the update could not be installed: " + std::string(e.what()));
  } catch (...) {
    outcome = fail(std::string("the update could not be installed"));
  }
  if (!outcome) {
    // A failed install never blocks the next one.
    installing_.store(false);
    return outcome;
  }
  // The flag stays set: the program is about to end, and the installer
  // brings the new version up.
  if (parts_.end_program) parts_.end_program();
  return success();
}

bool till_is_idle(platform::IdleSource* idle, bool first_check) {
  if (idle == nullptr) return false;
  // The last input first, then the time now, so "input just now" reads as 0 s.
  std::uint32_t last = idle->last_input_tick();
  // Read the other way round, an input between the two calls could make last exceed now, and the
  // wrapped difference would pass for weeks of idleness.
  std::uint32_t now = idle->tick_count();
  std::uint32_t needed = first_check ? kIdleSecondsFirstCheck : kIdleSecondsLaterChecks;
  return idle_seconds(now, last) >= needed;
}

void UpdateService::run_cycle(bool first_check) {
  auto info = check();
  if (!info) {
    parts_.log(log::Level::Warn, "update check failed: " + info.error());
    return;
  }
  if (!info->available) return;
  const std::string& version = *info->available;
  // The found version is not remembered; the next cycle checks afresh and tests idleness again.
  if (!till_is_idle(parts_.idle, first_check)) {
    parts_.log(log::Level::Info,
               "version " + version + " available; waiting for the till to be idle");
    return;
  }
  parts_.log(log::Level::Info,
             "version " + version + " available and the till is idle: installing");
  if (auto installed = install(); !installed) {
    parts_.log(log::Level::Warn, "update install failed: " + installed.error());
  }
}

void UpdateService::schedule_cycle(std::chrono::milliseconds delay, bool first_check) {
  if (!parts_.scheduler) return;
  // The waiting task holds a weak pointer so that it does not keep the service alive. Once the
  // service is gone, the task returns and the chain ends.
  std::weak_ptr<UpdateService> weak = weak_from_this();
  parts_.scheduler->run_after(delay, [weak, first_check] {
    auto self = weak.lock();
    if (!self) return;
    try {
      self->run_cycle(first_check);
    } catch (...) {
      // The loop never stops; the cycle's own failures are logged inside.
      self->parts_.log(log::Level::Warn, "update check failed: unexpected error");
    }
    // The pause counts from the end of this cycle.
    self->schedule_cycle(kCheckPause, false);
  });
}

void UpdateService::start_background_loop() {
  if (parts_.updated_by_system) {
    parts_.log(log::Level::Info,
               "this till is updated through the system's package manager: it does not look "
               "for or install updates itself");
    return;
  }
  // The updater's settings are fixed when the program is built, so a build
  // whose updater cannot be made now never gets one.
  if (parts_.build_updater) {
    // This updater is built just to learn whether it can be, and is then dropped.
    if (auto updater = parts_.build_updater(); !updater) {
      parts_.log(log::Level::Warn, "updates are off in this build: " + updater.error());
      return;
    }
  }
  schedule_cycle(kFirstCheckDelay, true);
}

Result<Json> update_check_command(UpdateService& service) {
  auto info = service.check();
  if (!info) return fail(info.error());
  return to_json(*info);
}

Result<Json> update_install_command(UpdateService& service) {
  auto installed = service.install();
  if (!installed) return fail(installed.error());
  return Json(nullptr);
}

}  // namespace orv::core
