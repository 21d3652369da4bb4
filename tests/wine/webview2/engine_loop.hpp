// How the stand-in engine answers: as the real engine does, never inside the
// call that asked. A completion handler or an event the engine raises by
// itself is queued here and delivered by the UI thread's message loop: the
// host's own loop or a test's pump. Like the engine's, the deliveries are
// messages posted to a window of the engine's own on that thread (so they
// come before a quit message posted after them); one that waits first comes
// from a timer of that window.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "support/message_pump_windows.hpp"

namespace orv::testing {

class EngineLoop {
 public:
  // Queues `work` on the calling (UI) thread, to run from its message loop
  // (after `delay`, when one is given).
  static void later(std::function<void()> work,
                    std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
    Queue& queue = this_thread();
    if (queue.window == nullptr) return;
    const UINT_PTR id = ++queue.last_id;
    queue.waiting[id] = std::move(work);
    if (delay.count() <= 0) {
      PostMessageW(queue.window, kDeliver, id, 0);
    } else {
      SetTimer(queue.window, id, static_cast<UINT>(delay.count()), nullptr);
    }
  }

  // How many deliveries wait on this thread.
  static std::size_t pending() { return this_thread().waiting.size(); }

  // Runs this thread's messages until nothing of the engine waits (or
  // `limit` passed); gives whether it all ran. Work queued by delivered work
  // is delivered too.
  static bool settle(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    return pump_messages_until([] { return pending() == 0; }, limit);
  }

  // Drops what waits, undelivered (between tests).
  static void forget() {
    Queue& queue = this_thread();
    for (const auto& [id, work] : queue.waiting) KillTimer(queue.window, id);
    queue.waiting.clear();
  }

 private:
  static constexpr UINT kDeliver = WM_APP + 0x2A;

  struct Queue {
    HWND window = nullptr;
    UINT_PTR last_id = 0;
    std::map<UINT_PTR, std::function<void()>> waiting;
  };

  static Queue& this_thread() {
    thread_local Queue queue = [] {
      Queue made;
      WNDCLASSW window_class{};
      window_class.lpfnWndProc = &EngineLoop::procedure;
      window_class.hInstance = GetModuleHandleW(nullptr);
      window_class.lpszClassName = L"OrvFakeEngineLoop";
      RegisterClassW(&window_class);  // fails harmlessly once registered
      made.window = CreateWindowExW(0, L"OrvFakeEngineLoop", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                    nullptr, GetModuleHandleW(nullptr), nullptr);
      return made;
    }();
    return queue;
  }

  static void deliver(UINT_PTR id) {
    Queue& queue = this_thread();
    auto found = queue.waiting.find(id);
    if (found == queue.waiting.end()) return;
    auto work = std::move(found->second);
    queue.waiting.erase(found);
    work();
  }

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
    if (message == kDeliver) {
      deliver(static_cast<UINT_PTR>(w_param));
      return 0;
    }
    if (message == WM_TIMER) {
      KillTimer(window, w_param);
      deliver(static_cast<UINT_PTR>(w_param));
      return 0;
    }
    return DefWindowProcW(window, message, w_param, l_param);
  }
};

}  // namespace orv::testing
