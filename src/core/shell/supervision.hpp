// Watches the till window's web view and sends it back to the start page when
// a till page fails to load, its renderer exits or stops answering; restarts
// the whole program when the browser process exits.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/host/host.hpp"
#include "core/shell/navigation_policy.hpp"
#include "core/url/reference_urls.hpp"
#include "core/url/url.hpp"

namespace orv::core {

// Process failed kinds as the web view reports them.
inline constexpr int kBrowserProcessExited = 0;
inline constexpr int kRenderProcessExited = 1;
inline constexpr int kRenderProcessUnresponsive = 2;
// Web error status of a navigation that was cancelled or replaced.
inline constexpr int kWebErrorOperationCanceled = 14;

// A process that has run this long without its browser exiting had a steady
// run: its browser's exit starts the count of restarts in a row anew.
inline constexpr std::chrono::minutes kSteadyBrowserRun{10};

struct SupervisionTimings {
  // Waits before the program starts again after its web view's browser
  // process exited, by how many such restarts came in a row (the last value
  // for every one after that): a browser that keeps dying is not restarted
  // in a tight loop.
  std::vector<std::chrono::milliseconds> browser_restart_back_off{
      std::chrono::milliseconds(1'000), std::chrono::milliseconds(5'000),
      std::chrono::milliseconds(30'000), std::chrono::milliseconds(60'000)};
  std::chrono::milliseconds render_exit_wait{300};
  std::chrono::milliseconds probe_wait_before{10'000};
  std::chrono::milliseconds probe_wait_for_answer{20'000};
  // Waits before a till page that keeps failing to load goes back to the
  // start page: the first failure goes back at once, each further one in a
  // row waits the next value, the last value for every one after that. A
  // site that answers the start page's probe but fails its pages thus sends
  // the till round less and less often instead of every few seconds.
  std::vector<std::chrono::milliseconds> load_failure_back_off{
      std::chrono::milliseconds(0),      std::chrono::milliseconds(5'000),
      std::chrono::milliseconds(15'000), std::chrono::milliseconds(30'000),
      std::chrono::milliseconds(60'000), std::chrono::milliseconds(120'000)};
};

// How recoveries run: each on a new thread of its own, sleeping on that
// thread. Tests replace both to drive the timings.
struct SupervisionRuntime {
  std::function<void(std::function<void()>)> start_thread;
  std::function<void(std::chrono::milliseconds)> sleep;
  // A monotonic clock in whole milliseconds; the liveness clock counts from
  // its value when the supervisor starts.
  std::function<std::uint64_t()> monotonic_ms;
  // True once the program is ending: a recovery that wakes up then does
  // nothing more. Optional.
  std::function<bool()> stopping;
  // Ends waiting recoveries early and waits (bounded) for running ones to
  // finish, so none of them calls into a host that is going away. Optional.
  std::function<void()> stop;

  // Real threads (detached but counted), sleeps that the stop cuts short,
  // the steady clock.
  static SupervisionRuntime real();
};

class Supervisor {
 public:
  Supervisor(Host& host, LastTillLocation& last_location, ReferenceUrls urls,
             SupervisionRuntime runtime, SupervisionTimings timings = {});

  // Starts the liveness clock: its zero is this moment.
  void start_liveness_clock();
  // Whole milliseconds since the liveness clock started.
  std::uint64_t liveness_now() const;

  // The hook step: run by the host on the UI thread with the window's web view.
  void hook_step(EngineWebView& webview);

  void on_navigation_completed(bool is_success, int web_error_status);
  void on_process_failed(int kind);

  // Sends the window to the start page with `next` and `why` in its query.
  void show_start_page(const std::string& next, const std::string& why);
  // Finds where the till is and sends the window to the start page.
  void restart_till_page(const std::string& why);

  // orv_alive: the page answered.
  void alive();

  // The program is ending: no recovery calls the host after this returns.
  void shut_down();

  // The liveness probe's flag, for tests and for the process-failure handler.
  bool probe_running() const { return probe_running_.load(); }

 private:
  void recover_from_load_failure(int status);
  // The page the window shows now: none without a window, or when its
  // address cannot be had or read.
  std::optional<Url> current_page();
  // Whether the window shows a page of the till site now.
  bool on_site_page();
  // `t0`: when the hang being judged began; the script goes out 10 s after
  // it (at once when that is past), the verdict 20 s after the script. A page
  // that answers but is reported unresponsive again meanwhile is judged
  // again from that report.
  void run_liveness_probe(std::uint64_t t0);
  // Whether the window shows the start page (or another local page) now.
  bool showing_start_page();
  std::string choose_next();
  // Sleeps on the recovery's thread; false when the program is ending.
  bool wait(std::chrono::milliseconds delay);

  Host& host_;
  LastTillLocation& last_location_;
  const ReferenceUrls urls_;
  SupervisionRuntime runtime_;
  SupervisionTimings timings_;
  std::atomic<std::uint64_t> clock_zero_{0};
  std::atomic<std::uint64_t> last_answer_{0};
  std::atomic<bool> probe_running_{false};
  // The first unresponsive report since the page last answered orv_alive,
  // or kNoReport.
  static constexpr std::uint64_t kNoReport = UINT64_MAX;
  std::atomic<std::uint64_t> hang_reported_at_{kNoReport};
  // Load failures of till pages in a row, and a count of till pages that
  // loaded, which ends the row and any back-off still waiting.
  std::atomic<std::size_t> load_failures_in_a_row_{0};
  std::atomic<std::uint64_t> till_pages_loaded_{0};
};

// The start page URL with `next` and `why` as its query, form-encoded. `next`
// is kept only when it resolves, against the site URL, to a site page;
// "/device" stands in for anything else.
std::string start_page_url_with_reason(const ReferenceUrls& urls, const std::string& next,
                                       const std::string& why);

}  // namespace orv::core
