// A call from another thread into the UI thread, awaited for a bounded time.
// Both hosts marshal their window and page operations this way; what differs
// is only how work reaches their UI thread (`post`).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/util/result.hpp"

namespace orv::host {

// How long a caller waits for the UI thread before it gives up.
inline constexpr std::chrono::milliseconds kUiCallLimit{10000};

// Places work on the UI thread; false when it cannot be placed (the loop has
// ended), and the work is then never run.
using PostToUi = std::function<bool(std::function<void()>)>;

// Runs `fn` on the UI thread through `post` and waits for its result, at most
// `limit`, and no longer than until `stopping` is set. No lock is held while
// waiting, so the UI thread may call back into whoever is waiting. Must not
// be called on the UI thread itself (run `fn` directly there).
template <typename T>
core::Result<T> call_and_wait(const PostToUi& post, std::function<core::Result<T>()> fn,
                              const std::atomic<bool>& stopping,
                              std::chrono::milliseconds limit = kUiCallLimit) {
  const auto ending = [] { return core::fail(std::string("the program is ending")); };
  if (stopping.load()) return ending();
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<core::Result<T>> result;
  };
  auto shared = std::make_shared<Shared>();
  const bool placed = post([shared, fn = std::move(fn)] {
    core::Result<T> result = fn();
    std::lock_guard lock(shared->mutex);
    shared->result.emplace(std::move(result));
    shared->done.notify_all();
  });
  if (!placed) return ending();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(shared->mutex);
  // Wake now and then: a program that is ending never runs the call.
  while (!shared->result) {
    if (stopping.load()) return ending();
    if (std::chrono::steady_clock::now() >= deadline) {
      return core::fail(std::string("the window did not answer in time"));
    }
    shared->done.wait_for(lock, std::chrono::milliseconds(100));
  }
  return std::move(*shared->result);
}

}  // namespace orv::host
