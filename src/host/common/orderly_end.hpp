// The background work a host runs for the program, and the order in which a
// host ends: both hosts end the same way, whatever their window is.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "core/util/log.hpp"
#include "core/util/runtime.hpp"

namespace orv::host {

// How long the end waits for background work.
inline constexpr std::chrono::milliseconds kBackgroundWorkLimit{3000};

// The async runtime with its blocking pool, and the end's bounded wait for it.
class BackgroundWork {
 public:
  BackgroundWork() : runtime_(std::make_unique<core::Runtime>()) {}

  core::Runtime& runtime() { return *runtime_; }
  void spawn(std::function<void()> task) { runtime_->spawn(std::move(task)); }
  void spawn_blocking(std::function<void()> job) { runtime_->spawn_blocking(std::move(job)); }

  // Takes no more work and waits `limit` at most for what runs. Background
  // work has its own time limits (a print gives up on a printer that never
  // answers); the end does not wait longer than this. False, logged once,
  // when work was still running.
  bool finish(std::chrono::milliseconds limit = kBackgroundWorkLimit) {
    if (runtime_->shutdown_within(limit)) {
      left_.store(false);
      return true;
    }
    if (!left_.exchange(true)) {
      core::log::warn(core::log::kLib,
                      "ending with background work still running (a print or an update)");
    }
    return false;
  }

  // True when work outlived the end's wait. It still uses the program's
  // objects, so the process must end without destroying them.
  bool work_left() const { return left_.load(); }

 private:
  std::unique_ptr<core::Runtime> runtime_;
  std::atomic<bool> left_{false};
};

// A host's end, in the one order both keep: first the single-instance lock
// (a start from now on becomes the running instance instead of handing over
// to a process that is going away), then the window and its engine, then the
// background work for a few seconds at most. Gives true when the work ended;
// what the work still uses must stay when it did not.
inline bool end_in_order(const std::function<void()>& release_instance,
                         const std::function<void()>& close_window, BackgroundWork& work) {
  release_instance();
  close_window();
  return work.finish();
}

}  // namespace orv::host
