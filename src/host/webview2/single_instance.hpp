// One running instance per user on Windows. The running instance owns a
// named mutex in the session's Local namespace and listens with a
// message-only window of a fixed class; both names hold the application id
// and the user's SID, so other users' tills on the same PC are their own. A
// second start finds the mutex owned, finds the window, lets the running
// instance take the foreground, sends it the hand-over message and waits for
// its answer. An instance that is ending lets go of both first, so a start
// during its end becomes the running instance.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

#include "core/util/result.hpp"
#include "host/common/instance_claim.hpp"
#include "platform/windows/util/win_handle.hpp"

namespace orv::host {

struct InstanceNames {
  std::wstring mutex;         // "Local\{app id}.instance.{SID}"
  std::wstring window_class;  // "{app id}.instance.{SID}"
  std::wstring message;       // the registered hand-over message's name
  std::wstring end_request;   // the registered message that asks the till to end
};

// The names for `app_id` and the user this process runs as.
core::Result<InstanceNames> instance_names(const std::string& app_id);

class SingleInstance {
 public:
  explicit SingleInstance(InstanceNames names, std::chrono::milliseconds limit = kClaimLimit);
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  ~SingleInstance();

  // On the UI thread, whose message loop then answers later starts:
  // Running, and `on_second_start` runs there for each of them, and
  // `on_end_request` for each request to end. Otherwise this process should
  // end. Waits `limit` at most. An error when the lock or the listening
  // window cannot be made.
  core::Result<Claim> claim(std::function<void()> on_second_start,
                            std::function<void()> on_end_request = {});

  // Stops answering second starts and lets go of the lock; on the thread
  // that claimed it. Safe to call again.
  void release();

 private:
  core::Result<bool> try_lock();
  bool hand_over(ClaimDeadline deadline) const;
  core::Status listen();
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w_param,
                                           LPARAM l_param);

  InstanceNames names_;
  std::chrono::milliseconds limit_;
  UINT hand_over_message_ = 0;
  UINT end_request_message_ = 0;
  platform::OwnedHandle mutex_;
  bool owned_ = false;  // this process holds the lock
  HWND window_ = nullptr;
  std::function<void()> on_second_start_;
  std::function<void()> on_end_request_;
};

}  // namespace orv::host
