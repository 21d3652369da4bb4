// The update service: the check and install routines behind the two update
// commands, the process-wide installing flag, and the background loop that
// installs a newer version only while nobody is using the till.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/host/host.hpp"
#include "core/updates/update_log.hpp"
#include "core/updates/updater.hpp"
#include "core/util/json.hpp"
#include "core/util/result.hpp"

namespace orv::core {

inline constexpr std::chrono::seconds kFirstCheckDelay{20};
inline constexpr std::chrono::seconds kCheckPause{1800};
inline constexpr std::uint32_t kIdleSecondsFirstCheck = 60;
inline constexpr std::uint32_t kIdleSecondsLaterChecks = 600;

inline constexpr std::string_view kAlreadyInstallingText = "An update is already being installed";
inline constexpr std::string_view kAlreadyLatestText = "This is already the latest version";
inline constexpr std::string_view kUpdatedBySystemText =
    "This till is updated through the computer's own software updates";

// The reply of the update check: `current`, `available`, `notes`, in that order.
struct UpdateInfo {
  std::string current;
  std::optional<std::string> available;
  std::optional<std::string> notes;  // always empty when `available` is
  // The system's package manager updates this till, so it offers nothing
  // itself; the reply then says so with a fourth member, "updatedBy":
  // "system", for the menu to tell how this till is updated.
  bool updated_by_system = false;
};

Json to_json(const UpdateInfo& info);

// Runs a task after a delay without holding a thread while it waits.
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  virtual void run_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

// Whole seconds since the last input, in unsigned 32-bit arithmetic so that a
// tick count that wrapped around since that input still gives the right answer.
std::uint32_t idle_seconds(std::uint32_t now_tick, std::uint32_t last_input_tick);

// The rule by which the till counts as unused: no input for 60 s before the
// first check after a start, for 600 s (10 minutes) later on. False without
// an idle source.
bool till_is_idle(platform::IdleSource* idle, bool first_check);

struct UpdateServiceParts {
  std::string current_version;
  // Set where the system's package manager installs and updates the program:
  // the service then never builds an updater, so it never reads a manifest
  // nor fetches or runs an installer; a check says how the till is updated,
  // an install is refused, and no background loop runs.
  bool updated_by_system = false;
  // Builds a fresh updater for each check and install.
  std::function<Result<std::unique_ptr<Updater>>()> build_updater;
  // Ends the program in order once the installer runs; the installer
  // replaces the program and brings the new version up.
  std::function<void()> end_program;
  platform::IdleSource* idle = nullptr;
  std::shared_ptr<Scheduler> scheduler;
  UpdateLog log;
};

class UpdateService : public std::enable_shared_from_this<UpdateService> {
 public:
  static std::shared_ptr<UpdateService> create(UpdateServiceParts parts);

  // The check routine.
  Result<UpdateInfo> check();
  // The install routine: at most one install at a time. On success the
  // installer runs on its own and the program ends, the flag staying set
  // until it has gone; it never waits for the installer.
  Status install();
  bool installing() const { return installing_.load(); }

  // Starts the background loop: the first check 20 s from now, then a check
  // 1800 s after the end of each cycle, for as long as the scheduler runs.
  // A build whose updater cannot be built at all (no public key, no
  // endpoint) never could update, and a till that the system updates never
  // updates itself: either is said once, and no loop runs.
  void start_background_loop();
  // One cycle of the loop, without scheduling the next.
  void run_cycle(bool first_check);

 private:
  explicit UpdateService(UpdateServiceParts parts) : parts_(std::move(parts)) {}
  // The install routine's work once the flag is claimed.
  Status install_claimed();
  void schedule_cycle(std::chrono::milliseconds delay, bool first_check);

  UpdateServiceParts parts_;
  std::atomic<bool> installing_{false};
};

// The two commands' behaviour, as the command bridge calls it.
Result<Json> update_check_command(UpdateService& service);
Result<Json> update_install_command(UpdateService& service);

}  // namespace orv::core
