// Work handed to the UI thread from any thread. The UI thread is the one that
// made the queue and runs the message loop: a message-only window of that
// thread is told to drain the queue, so the work runs between the window's
// other messages, in the order it was posted. Once the queue is closed (the
// loop has ended) work is dropped, never run against a window that is gone.
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "core/util/result.hpp"
#include "host/common/ui_call.hpp"

namespace orv::host {

class UiQueue {
 public:
  // Made on the UI thread. Fails with the system's words when its window
  // cannot be made.
  static core::Result<std::unique_ptr<UiQueue>> create();

  UiQueue(const UiQueue&) = delete;
  UiQueue& operator=(const UiQueue&) = delete;
  // On the UI thread: closes the queue and destroys its window.
  ~UiQueue();

  // Any thread. False when the queue is closed or the UI thread cannot be
  // told; the work is then dropped.
  bool post(std::function<void()> work);

  // Runs `fn` on the UI thread and gives its result: directly when called
  // there, else posted and awaited for `limit` at most (until the queue is
  // closed, at the latest).
  template <typename T>
  core::Result<T> call(std::function<core::Result<T>()> fn,
                       std::chrono::milliseconds limit = kUiCallLimit) {
    if (on_ui_thread()) return fn();
    return call_and_wait<T>([this](std::function<void()> work) { return post(std::move(work)); },
                            std::move(fn), closed_, limit);
  }

  bool on_ui_thread() const { return GetCurrentThreadId() == ui_thread_; }

  // Takes no more work and drops what is waiting. Safe from any thread and
  // more than once; the destructor does it too.
  void close();

 private:
  UiQueue() = default;
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w_param,
                                           LPARAM l_param);
  void drain();

  DWORD ui_thread_ = 0;
  HWND window_ = nullptr;
  std::atomic<bool> closed_{false};
  std::mutex mutex_;
  std::deque<std::function<void()>> waiting_;
};

}  // namespace orv::host
