/*
 * Lets one start per user hold a named mutex, while a later start finds that holder's message-only
 * window and sends it a registered message. A claim registers both messages, then passes try_lock
 * and hand_over, with the time limit, to claim_or_hand_over; just the start that comes out as
 * running stores its callbacks and opens the window. From then on the window procedure answers
 * other processes and runs the callbacks, until release closes the window and gives up the mutex.
 */
#include "host/webview2/single_instance.hpp"

#include <sddl.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/windows/util/win_text.hpp"

namespace orv::host {
namespace {

// The running instance's answer: anything else (a window that is not ours,
// one that is going away) did not take the start.
constexpr LRESULT kTakenOver = 0x4F525631;
// The answer to an end request: the till is ending.
constexpr LRESULT kEnding = 0x4F525632;
// The longest that one hand-over waits for an answer; hand_over shortens it when less of the
// claim's time is left.
constexpr auto kAnswerWait = std::chrono::milliseconds(2000);

core::Result<std::wstring> user_sid() {
  HANDLE opened = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) {
    return core::fail("could not read this process's user: " +
                      platform::system_error_text(GetLastError()));
  }
  const platform::OwnedHandle token(opened);
  DWORD size = 0;
  // This call has no buffer, so it fails and just reports the size needed, which varies with the
  // SID. The TOKEN_USER read below points to a SID inside the same buffer, so the buffer must
  // outlive the conversion to text.
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  auto buffer = std::make_unique<unsigned char[]>(size > 0 ? size : 1);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.get(), size, &size)) {
    return core::fail("could not read this process's user: " +
                      platform::system_error_text(GetLastError()));
  }
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &text)) {
    return core::fail("could not write the user's SID: " +
                      platform::system_error_text(GetLastError()));
  }
  // The system allocated the text with LocalAlloc; this frees it after the returned string has
  // made its copy.
  const core::UniqueHandle<void*, platform::FreeLocalMemory> sid_text(text);
  return std::wstring(text);
}

}  // namespace

core::Result<InstanceNames> instance_names(const std::string& app_id) {
  auto sid = user_sid();
  if (!sid) return core::fail(sid.error());
  // The kernel object namespace gives "\" a meaning of its own.
  std::wstring id = platform::to_wide(app_id);
  std::replace(id.begin(), id.end(), L'\\', L'_');
  const std::wstring base = id + L".instance." + *sid;
  return InstanceNames{L"Local\\" + base, base, id + L".second-start", id + L".end-request"};
}

SingleInstance::SingleInstance(InstanceNames names, std::chrono::milliseconds limit)
    : names_(std::move(names)), limit_(limit) {}

SingleInstance::~SingleInstance() {
  release();
}

core::Result<Claim> SingleInstance::claim(std::function<void()> on_second_start,
                                          std::function<void()> on_end_request) {
  hand_over_message_ = RegisterWindowMessageW(names_.message.c_str());
  if (hand_over_message_ == 0) {
    return core::fail("could not register the second-start message: " +
                      platform::system_error_text(GetLastError()));
  }
  end_request_message_ = RegisterWindowMessageW(names_.end_request.c_str());
  if (end_request_message_ == 0) {
    return core::fail("could not register the end-request message: " +
                      platform::system_error_text(GetLastError()));
  }
  // Both messages must be registered by now: hand_over sends the first, and the window procedure
  // compares what arrives with both.
  auto claimed =
      claim_or_hand_over([this] { return try_lock(); },
                         [this](ClaimDeadline deadline) { return hand_over(deadline); }, limit_);
  if (!claimed || *claimed != Claim::Running) return claimed;
  // Stored before listen, since the window procedure may call them once the window points to this
  // object.
  on_second_start_ = std::move(on_second_start);
  on_end_request_ = std::move(on_end_request);
  if (auto listening = listen(); !listening) {
    // Without its window this start could not be reached by later ones, so it gives the lock back
    // instead of holding it unheard.
    release();
    return core::fail(listening.error());
  }
  return Claim::Running;
}

// Tries once without waiting. The mutex handle is made on the first call and kept for further
// tries; CreateMutexW opens the existing object when another start made it, so ownership is asked
// for separately, by the wait. A lock held elsewhere gives false, not an error.
core::Result<bool> SingleInstance::try_lock() {
  if (!mutex_) {
    mutex_ =
        platform::OwnedHandle::unless(nullptr, CreateMutexW(nullptr, FALSE, names_.mutex.c_str()));
    if (!mutex_) {
      return core::fail("could not make the single-instance lock: " +
                        platform::system_error_text(GetLastError()));
    }
  }
  // A lock whose owner died without letting go is abandoned: this start
  // takes it over.
  const DWORD waited = WaitForSingleObject(mutex_.get(), 0);
  owned_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  if (waited == WAIT_FAILED) {
    return core::fail("could not take the single-instance lock: " +
                      platform::system_error_text(GetLastError()));
  }
  return owned_;
}

bool SingleInstance::hand_over(ClaimDeadline deadline) const {
  HWND running = FindWindowExW(HWND_MESSAGE, nullptr, names_.window_class.c_str(), nullptr);
  // The lock's holder may not have opened its window yet, or may have closed it already, so this
  // counts as not taken rather than as a failure.
  if (running == nullptr) return false;
  // Only the process in the foreground may hand the foreground on: this
  // start (just launched by the person) lets the running one bring its
  // window to the front.
  DWORD process = 0;
  GetWindowThreadProcessId(running, &process);
  if (process != 0) AllowSetForegroundWindow(process);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // With 5000 ms left the wait is 2000, with 300 left it is 300, and past the deadline it is 1, so
  // a negative rest never becomes a huge unsigned timeout.
  const auto wait = std::clamp(left, std::chrono::milliseconds(1), kAnswerWait);
  DWORD_PTR answer = 0;
  const LRESULT sent =
      SendMessageTimeoutW(running, hand_over_message_, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                          static_cast<UINT>(wait.count()), &answer);
  // A delivered message is not enough: a window that passes it to DefWindowProcW answers 0, which
  // does not count as taken over.
  return sent != 0 && static_cast<LRESULT>(answer) == kTakenOver;
}

// The window belongs to the calling thread, which must run a message loop for other processes'
// messages to be handled.
core::Status SingleInstance::listen() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &SingleInstance::window_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = names_.window_class.c_str();
  // The class may remain from an earlier listen in this process, since release destroys the window
  // but does not unregister the class.
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return core::fail("could not register the second-start window class: " +
                      platform::system_error_text(GetLastError()));
  }
  window_ = CreateWindowExW(0, names_.window_class.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window_ == nullptr) {
    return core::fail("could not listen for a second start: " +
                      platform::system_error_text(GetLastError()));
  }
  // Until this is set the window procedure finds no object and leaves messages, those of the
  // creation included, to DefWindowProcW.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return core::success();
}

LRESULT CALLBACK SingleInstance::window_procedure(HWND window, UINT message, WPARAM w_param,
                                                  LPARAM l_param) {
  auto* self = reinterpret_cast<SingleInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr && message == self->hand_over_message_) {
    // The second start may end as soon as it has the answer; what the
    // program does with the window happens after.
    if (InSendMessage()) ReplyMessage(kTakenOver);
    if (self->on_second_start_) self->on_second_start_();
    // After ReplyMessage this value no longer reaches the sender; it counts when the message came
    // from this same thread.
    return kTakenOver;
  }
  // With no end handler the message falls through to DefWindowProcW, so the sender is not told
  // that the till is ending.
  if (self != nullptr && message == self->end_request_message_ && self->on_end_request_) {
    // The installer waits for this process to end, not for the answer.
    if (InSendMessage()) ReplyMessage(kEnding);
    self->on_end_request_();
    return kEnding;
  }
  return DefWindowProcW(window, message, w_param, l_param);
}

// Must run on the thread that made the claim, because Windows lets just the owning thread release
// a mutex or destroy a window. The window goes first, so that no start finds it once the lock is
// free. A repeated call does nothing, which lets the destructor follow a failed listen.
void SingleInstance::release() {
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    window_ = nullptr;
  }
  if (mutex_) {
    if (owned_) ReleaseMutex(mutex_.get());
    owned_ = false;
    mutex_ = {};
  }
}

}  // namespace orv::host
