// Test helper: runs the calling thread's message loop until a condition holds
// or a time limit passes, as the UI thread would.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

namespace orv::testing {

// Gives whether `done` held before `limit` passed.
inline bool pump_messages_until(const std::function<bool()>& done,
                                std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

}  // namespace orv::testing
