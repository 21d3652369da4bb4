#include "host/webview2/ui_queue.hpp"

#include <utility>

#include "platform/windows/util/win_text.hpp"

namespace orv::host {
namespace {

constexpr wchar_t kQueueWindowClass[] = L"OrvaneTillUiQueue";
// Sent when the queue goes from empty to not empty.
constexpr UINT kDrainMessage = WM_APP + 1;

}  // namespace

core::Result<std::unique_ptr<UiQueue>> UiQueue::create() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &UiQueue::window_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kQueueWindowClass;
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return core::fail("could not register the UI queue's window class: " +
                      platform::system_error_text(GetLastError()));
  }
  std::unique_ptr<UiQueue> queue(new UiQueue());
  queue->ui_thread_ = GetCurrentThreadId();
  // A message-only window: never shown, never enumerated, only messages.
  queue->window_ = CreateWindowExW(0, kQueueWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
  if (queue->window_ == nullptr) {
    return core::fail("could not create the UI queue's window: " +
                      platform::system_error_text(GetLastError()));
  }
  SetWindowLongPtrW(queue->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(queue.get()));
  return queue;
}

UiQueue::~UiQueue() {
  close();
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

bool UiQueue::post(std::function<void()> work) {
  if (!work) return false;
  std::lock_guard lock(mutex_);
  if (closed_.load()) return false;
  const bool was_empty = waiting_.empty();
  waiting_.push_back(std::move(work));
  // One message per batch: the drain takes everything waiting at that time.
  if (was_empty && !PostMessageW(window_, kDrainMessage, 0, 0)) {
    waiting_.pop_back();
    return false;
  }
  return true;
}

void UiQueue::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_.store(true);
    dropped.swap(waiting_);
  }
  // Destroyed outside the lock: what the work holds may post again.
}

void UiQueue::drain() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(waiting_);
  }
  // Work posted while the batch runs waits for the next message, behind it.
  for (auto& work : batch) {
    if (closed_.load()) return;
    work();
  }
}

LRESULT CALLBACK UiQueue::window_procedure(HWND window, UINT message, WPARAM w_param,
                                           LPARAM l_param) {
  if (message == kDrainMessage) {
    auto* queue = reinterpret_cast<UiQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (queue != nullptr) queue->drain();
    return 0;
  }
  return DefWindowProcW(window, message, w_param, l_param);
}

}  // namespace orv::host
