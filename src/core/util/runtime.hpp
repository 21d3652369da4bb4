// The async runtime: a small pool of threads for tasks and timers, and a
// growable pool for blocking jobs (one job per thread up to a high cap, idle
// threads retire), so jobs waiting on one printer never starve another's.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace orv::core {

class Runtime {
 public:
  explicit Runtime(std::size_t task_threads = 2, std::size_t blocking_cap = 256);
  // As above, with the time after which an idle blocking thread retires.
  Runtime(std::size_t task_threads, std::size_t blocking_cap,
          std::chrono::milliseconds blocking_idle_retire);
  ~Runtime();  // orderly shutdown: stops accepting work, joins every thread
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs a task on the task pool.
  void spawn(std::function<void()> task);
  // Runs `task` on the task pool after `delay`, without blocking a thread.
  void run_after(std::chrono::milliseconds delay, std::function<void()> task);
  // Runs a blocking job on its own pool thread.
  void spawn_blocking(std::function<void()> job);
  // Stops taking new work and waits for running work to end.
  void shutdown();
  // The same, waiting at most `limit`: false when work was still running
  // then. Its threads are left to end by themselves; whatever that work uses
  // must stay alive (a program that ends now ends its process without
  // destroying it). Destroying the Runtime afterwards waits for them again.
  bool shutdown_within(std::chrono::milliseconds limit);

  // Blocking pool threads alive now (running a job or idle), for diagnostics
  // and tests.
  std::size_t blocking_threads() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orv::core
