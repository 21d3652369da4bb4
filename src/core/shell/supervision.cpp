#include "core/shell/supervision.hpp"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "core/url/url.hpp"
#include "core/util/log.hpp"

namespace orv::core {

namespace {

std::string main_view_label() { return std::string(kMainWindow); }

// The recovery threads of a running program: counted so that the end of the
// program can wait for them, and woken early from their sleeps by it.
struct RecoveryThreads {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  bool stopping = false;
};

// The wait for the `in_a_row`-th event of a row (1 for the first): that step
// of the table, its last step for every one after it, none for no table.
std::chrono::milliseconds back_off_step(const std::vector<std::chrono::milliseconds>& steps,
                                        std::size_t in_a_row) {
  if (steps.empty()) return std::chrono::milliseconds(0);
  return steps[std::min(std::max<std::size_t>(in_a_row, 1), steps.size()) - 1];
}

}  // namespace

SupervisionRuntime SupervisionRuntime::real() {
  auto threads = std::make_shared<RecoveryThreads>();
  SupervisionRuntime runtime;
  runtime.start_thread = [threads](std::function<void()> work) {
    {
      std::lock_guard lock(threads->mutex);
      if (threads->stopping) return;
      ++threads->running;
    }
    std::thread([threads, work = std::move(work)] {
      work();
      std::lock_guard lock(threads->mutex);
      --threads->running;
      threads->changed.notify_all();
    }).detach();
  };
  runtime.sleep = [threads](std::chrono::milliseconds delay) {
    std::unique_lock lock(threads->mutex);
    threads->changed.wait_for(lock, delay, [&] { return threads->stopping; });
  };
  runtime.stopping = [threads] {
    std::lock_guard lock(threads->mutex);
    return threads->stopping;
  };
  runtime.stop = [threads] {
    std::unique_lock lock(threads->mutex);
    threads->stopping = true;
    threads->changed.notify_all();
    // A recovery in the middle of a host call finishes it; none starts another.
    threads->changed.wait_for(lock, std::chrono::seconds(5),
                              [&] { return threads->running == 0; });
  };
  runtime.monotonic_ms = [] {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  };
  return runtime;
}

Supervisor::Supervisor(Host& host, LastTillLocation& last_location, ReferenceUrls urls,
                       SupervisionRuntime runtime, SupervisionTimings timings)
    : host_(host),
      last_location_(last_location),
      urls_(std::move(urls)),
      runtime_(std::move(runtime)),
      timings_(timings) {
  clock_zero_ = runtime_.monotonic_ms();
}

void Supervisor::start_liveness_clock() { clock_zero_ = runtime_.monotonic_ms(); }

std::uint64_t Supervisor::liveness_now() const {
  return runtime_.monotonic_ms() - clock_zero_.load();
}

void Supervisor::shut_down() {
  if (runtime_.stop) runtime_.stop();
}

bool Supervisor::wait(std::chrono::milliseconds delay) {
  runtime_.sleep(delay);
  return !(runtime_.stopping && runtime_.stopping());
}

void Supervisor::hook_step(EngineWebView& webview) {
  auto warn = [](const std::string& error) {
    log::warn(log::kWebviewHooks, "could not set up WebView2 events: " + error);
  };
  if (auto done = webview.disable_default_context_menus(); !done) return warn(done.error());
  // A runtime without the setting keeps its accelerator keys; the events are
  // still registered.
  if (auto done = webview.disable_browser_accelerator_keys(); !done) return warn(done.error());
  if (auto done = webview.add_process_failed_handler([this](int kind) { on_process_failed(kind); });
      !done) {
    return warn(done.error());
  }
  if (auto done = webview.add_navigation_completed_handler(
          [this](bool is_success, int status) { on_navigation_completed(is_success, status); });
      !done) {
    return warn(done.error());
  }
}

void Supervisor::on_navigation_completed(bool is_success, int web_error_status) {
  if (is_success) {
    // A till page that loaded ends a row of load failures; the start page's
    // own loads between them do not.
    if (on_site_page()) {
      load_failures_in_a_row_ = 0;
      ++till_pages_loaded_;
    }
    return;
  }
  // A navigation that the navigation hook cancelled, or that another replaced.
  if (web_error_status == kWebErrorOperationCanceled) return;
  runtime_.start_thread([this, web_error_status] { recover_from_load_failure(web_error_status); });
}

std::optional<Url> Supervisor::current_page() {
  if (!host_.has_window(kMainWindow)) return std::nullopt;
  auto current = host_.current_url(WebViewRef{main_view_label()});
  if (!current) return std::nullopt;
  auto url = parse_url(*current);
  if (!url.ok()) return std::nullopt;
  return *url;
}

bool Supervisor::on_site_page() {
  auto page = current_page();
  return page && is_site_origin(*page, urls_.site);
}

bool Supervisor::showing_start_page() {
  auto page = current_page();
  return page && is_local_origin(*page, urls_.local_origin);
}

void Supervisor::recover_from_load_failure(int status) {
  if (runtime_.stopping && runtime_.stopping()) return;
  // The start page copes with an unreachable site by itself.
  if (showing_start_page()) return;
  log::warn(log::kShell,
            "the till page failed to load (WebView2 status " + std::to_string(status) + ")");
  const std::uint64_t loaded_before = till_pages_loaded_.load();
  const std::size_t in_a_row = ++load_failures_in_a_row_;
  const auto delay = back_off_step(timings_.load_failure_back_off, in_a_row);
  if (delay > std::chrono::milliseconds(0)) {
    const auto seconds = (delay.count() + 999) / 1000;
    log::info(log::kShell, "the till page failed to load " + std::to_string(in_a_row) +
                               " times in a row; back to the start page in " +
                               std::to_string(seconds) + " s");
    if (!wait(delay)) return;
    // A till page loaded meanwhile (the engine's own reload button), or the
    // start page came back another way: nothing is left to recover.
    if (till_pages_loaded_.load() != loaded_before || showing_start_page()) return;
  }
  show_start_page(last_location_.get(), "offline");
}

void Supervisor::on_process_failed(int kind) {
  log::warn(log::kWebviewHooks, "WebView2 process failed: kind " + std::to_string(kind));
  switch (kind) {
    case kBrowserProcessExited: {
      const bool steady = liveness_now() >= static_cast<std::uint64_t>(
                                                std::chrono::milliseconds(kSteadyBrowserRun).count());
      const int in_a_row = steady ? 1 : host_.browser_restarts_before() + 1;
      const auto delay =
          back_off_step(timings_.browser_restart_back_off, static_cast<std::size_t>(in_a_row));
      log::warn(log::kShell, "the web view's browser process exited (" + std::to_string(in_a_row) +
                                 " in a row); restarting the app in " +
                                 std::to_string(delay.count() / 1000) + " s");
      runtime_.start_thread([this, delay, in_a_row] {
        if (!wait(delay)) return;
        log::error(log::kShell, "the web view's browser process exited; restarting the app");
        host_.restart_after_browser_exit(in_a_row);
      });
      break;
    }
    case kRenderProcessExited:
      runtime_.start_thread([this] {
        if (!wait(timings_.render_exit_wait)) return;
        restart_till_page("crash");
      });
      break;
    case kRenderProcessUnresponsive: {
      // The report is kept while the page does not answer, so that a probe
      // that ends on an answer from before it still sees a new hang.
      std::uint64_t none = kNoReport;
      hang_reported_at_.compare_exchange_strong(none, liveness_now());
      // One probe at a time: a report while one is under way starts none.
      if (!probe_running_.exchange(true)) {
        runtime_.start_thread([this] { run_liveness_probe(liveness_now()); });
      }
      break;
    }
    default:
      // Frames, utilities, the GPU and the like recover by themselves.
      break;
  }
}

void Supervisor::run_liveness_probe(std::uint64_t t0) {
  for (;;) {
    const std::uint64_t script_due =
        t0 + static_cast<std::uint64_t>(timings_.probe_wait_before.count());
    const std::uint64_t now = liveness_now();
    if (script_due > now && !wait(std::chrono::milliseconds(script_due - now))) return;
    if (runtime_.stopping && runtime_.stopping()) return;
    if (host_.has_window(kMainWindow)) {
      // Only when the host's page-side IPC object exists; not awaited.
      (void)host_.run_script(
          WebViewRef{main_view_label()},
          "window.__ORV_IPC__&&window.__ORV_IPC__.invoke('orv_alive',{}).catch(function(){});");
    }
    if (!wait(timings_.probe_wait_for_answer)) return;
    if (last_answer_.load() <= t0) {
      hang_reported_at_ = kNoReport;  // the page is replaced
      restart_till_page("unresponsive");
      break;
    }
    log::info(log::kShell, "the till page was slow but answered");
    // Reported unresponsive again after its answer: the page hangs anew, and
    // that hang is judged from its first report, not left to the next one.
    const std::uint64_t again = hang_reported_at_.load();
    if (again == kNoReport) break;
    t0 = again;
  }
  probe_running_ = false;
}

void Supervisor::alive() {
  last_answer_.exchange(liveness_now());
  hang_reported_at_ = kNoReport;
}

std::string Supervisor::choose_next() {
  if (auto page = current_page()) {
    if (auto location = site_location(*page, urls_.site)) return *location;
  }
  return last_location_.get();
}

void Supervisor::restart_till_page(const std::string& why) { show_start_page(choose_next(), why); }

std::string start_page_url_with_reason(const ReferenceUrls& urls, const std::string& next,
                                       const std::string& why) {
  std::string kept = "/device";
  if (auto resolved = parse_url(next, &urls.site); resolved.ok()) {
    if (auto location = site_location(*resolved, urls.site)) kept = *location;
  }
  return start_page_url(urls.local_origin).href() + "?" +
         form_urlencode({{"next", kept}, {"why", why}});
}

void Supervisor::show_start_page(const std::string& next, const std::string& why) {
  if (!host_.has_window(kMainWindow)) return;
  std::string url = start_page_url_with_reason(urls_, next, why);
  log::info(log::kShell, "restarting the till page (" + why + ") -> " + url);
  if (auto done = host_.navigate(WebViewRef{main_view_label()}, url); !done) {
    log::warn(log::kShell, "could not restart the till page: " + done.error());
  }
}

}  // namespace orv::core
