// The end of the program (its window closed): the single-instance lock goes
// first, so a start during the end gets a window of its own, and background
// work that overruns is waited for a few seconds at most.
#include <QLockFile>
#include <QTimer>
#include <QWebEngineView>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

#include "host/qt/qt_host.hpp"
#include "host/qt/single_instance.hpp"

namespace orv::host {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 30s;

// Shut until opened; shared with the background job, which may outlive the test's scope.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

struct Job {
  Gate release;
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
};

HostConfig end_test_config(const char* app_id) {
  HostConfig config;
  config.product_name = "Orvane Till";
  config.app_id = app_id;
  config.version = "0.1.0";
  config.local_origin = "orvtill://localhost";
  config.site_url = "http://127.0.0.1:1/";
  config.start_page_files.insert("index.html", "<!doctype html><title>t</title><p>start</p>");
  config.single_instance = true;
  return config;
}

// Runs the host: its window, one background job that waits for `job`'s
// gate, and the window closed as a user would once the job runs.
orv::core::Result<int> run_and_close_window(QtHost& host, const std::shared_ptr<Job>& job) {
  return host.run([&host, job]() -> orv::core::Status {
    orv::core::WindowSpec window;
    window.label = "main";
    window.url = "orvtill://localhost/index.html";
    window.title = "Orvane Till";
    window.fullscreen = false;
    if (auto made = host.create_window(window); !made) return made;
    host.spawn_blocking([job] {
      job->started = true;
      job->release.wait(kPatience);
      job->finished = true;
    });
    auto* timer = new QTimer(host.view());
    QObject::connect(timer, &QTimer::timeout, host.view(), [&host, job] {
      if (job->started) host.view()->close();
    });
    timer->start(50);
    return orv::core::success();
  });
}

TEST(HostEnd, AStartDuringTheEndTakesTheLockWhileBackgroundWorkStillRuns) {
  const char* app_id = "com.orvane.till.end-lock";
  auto job = std::make_shared<Job>();
  std::atomic<bool> lock_taken{false};
  std::atomic<bool> job_was_running{false};
  std::atomic<bool> stop_watching{false};
  const auto base = single_instance_base(QString::fromUtf8(app_id));
  ASSERT_TRUE(base.ok()) << base.error();
  const QString path = *base + ".lock";
  // Plays the next start: it takes the lock as soon as it is free, and only
  // then lets the background job end.
  std::thread next_start([&] {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!stop_watching && std::chrono::steady_clock::now() < deadline) {
      if (job->started) {
        QLockFile lock(path);
        lock.setStaleLockTime(0);
        if (lock.tryLock(0)) {
          job_was_running = !job->finished;
          lock_taken = true;
          lock.unlock();
          break;
        }
      }
      std::this_thread::sleep_for(20ms);
    }
    job->release.open();
  });

  {
    QtHost host(end_test_config(app_id));
    auto ran = run_and_close_window(host, job);
    stop_watching = true;
    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_EQ(*ran, 0);
  }
  next_start.join();
  EXPECT_TRUE(lock_taken.load()) << "the lock was never free while the program ended";
  EXPECT_TRUE(job_was_running.load()) << "the lock went only after the background work";
}

TEST(HostEnd, BackgroundWorkThatOverrunsTheEndIsLeftRunning) {
  auto job = std::make_shared<Job>();
  // Only in case the end waits for ever: then the job is let go late.
  std::thread safety([job] { job->release.wait(kPatience); job->release.open(); });

  auto host = std::make_unique<QtHost>(end_test_config("com.orvane.till.end-overrun"));
  auto ran = run_and_close_window(*host, job);
  const bool job_was_running = !job->finished;
  ASSERT_TRUE(ran.ok()) << ran.error();
  EXPECT_TRUE(job_was_running) << "the end waited for the background work to finish";
  EXPECT_TRUE(host->background_work_left());

  // The job still holds what it uses; once it ends the host can go.
  job->release.open();
  safety.join();
  host.reset();
  EXPECT_TRUE(job->finished.load());
}

}  // namespace
}  // namespace orv::host
