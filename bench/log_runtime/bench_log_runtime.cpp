// What the log and the runtime cost over the plain work they wrap:
//   1. writing records to till.log through the log's file destination
//      (formatting, size check, rotation every 2 MiB, flush per record)
//      against appending the same finished lines to a file with a flush each;
//   2. spawn_blocking of short jobs against a std::thread started and joined
//      per job (the pool should reuse threads and be cheaper: ratio < 1);
//   3. 64 jobs that each wait 20 ms, run through the pool, against the same
//      sleep done once (ideal is 1: they all wait at the same time).
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/util/log_format.hpp"
#include "core/util/log_rotating_file.hpp"
#include "core/util/runtime.hpp"

namespace {

using namespace orv::core;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::filesystem::path fresh_folder(const char* name) {
  std::random_device random;
  auto dir = std::filesystem::temp_directory_path() /
             (std::string("orv-bench-") + name + "-" + std::to_string(random()));
  std::filesystem::create_directories(dir);
  return dir;
}

class Countdown {
 public:
  explicit Countdown(int n) : left_(n) {}
  void done() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--left_ == 0) zero_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    zero_.wait_for(lock, std::chrono::seconds(60), [&] { return left_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable zero_;
  int left_;
};

void bench_log_file() {
  constexpr int kRecords = 60'000;  // about 8 MiB: four rotations
  const std::string message(100, 'm');
  const auto when = std::chrono::system_clock::now();

  const auto plain_dir = fresh_folder("plain");
  auto start = Clock::now();
  {
    std::ofstream out(plain_dir / "till.log", std::ios::binary | std::ios::app);
    const std::string line = log::format_line(when, log::Level::Info, log::kBridge, message);
    for (int i = 0; i < kRecords; ++i) {
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
      out.flush();
    }
  }
  const double plain = seconds_since(start);

  const auto log_dir = fresh_folder("log");
  start = Clock::now();
  {
    log::RotatingFileOptions options;
    options.dir = log_dir;
    auto file = log::RotatingFile::open(options);
    if (!file) {
      std::printf("log file: %s\n", file.error().c_str());
      return;
    }
    for (int i = 0; i < kRecords; ++i) {
      (*file)->append(log::format_line(std::chrono::system_clock::now(), log::Level::Info,
                                       log::kBridge, message));
    }
  }
  const double logged = seconds_since(start);
  std::filesystem::remove_all(plain_dir);
  std::filesystem::remove_all(log_dir);
  std::printf("log to till.log vs plain flushed append: %.2fx (%d records)\n", logged / plain,
              kRecords);
}

void bench_blocking_pool() {
  constexpr int kJobs = 5'000;
  auto start = Clock::now();
  for (int i = 0; i < kJobs; ++i) std::thread([] {}).join();
  const double threads = seconds_since(start);

  Runtime runtime(2, 256);
  Countdown left(kJobs);
  start = Clock::now();
  for (int i = 0; i < kJobs; ++i) runtime.spawn_blocking([&] { left.done(); });
  left.wait();
  const double pooled = seconds_since(start);
  std::printf("spawn_blocking vs a thread per job: %.2fx (%d short jobs)\n", pooled / threads,
              kJobs);
}

void bench_parallel_waits() {
  constexpr int kJobs = 64;
  const auto wait = std::chrono::milliseconds(20);
  auto start = Clock::now();
  std::this_thread::sleep_for(wait);
  const double one = seconds_since(start);

  Runtime runtime(2, 256);
  Countdown left(kJobs);
  start = Clock::now();
  for (int i = 0; i < kJobs; ++i) {
    runtime.spawn_blocking([&] {
      std::this_thread::sleep_for(wait);
      left.done();
    });
  }
  left.wait();
  const double all = seconds_since(start);
  std::printf("%d waiting jobs vs one wait: %.2fx (ideal 1, one at a time %d)\n", kJobs,
              all / one, kJobs);
}

}  // namespace

int main() {
  bench_log_file();
  bench_blocking_pool();
  bench_parallel_waits();
  return 0;
}
