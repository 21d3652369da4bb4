#include "core/util/runtime.hpp"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/util/log.hpp"

namespace orv::core {

namespace {

constexpr std::chrono::milliseconds kDefaultIdleRetire{10'000};

// Runs one piece of work; what it throws is logged, never let loose on a
// pool thread (where it would end the program).
void run_guarded(std::function<void()>& work, std::string_view kind) noexcept {
  try {
    work();
  } catch (const std::exception& e) {
    log::warn(log::kLib, std::string(kind) + " failed: " + e.what());
  } catch (...) {
    log::warn(log::kLib, std::string(kind) + " failed with an unknown error");
  }
}

}  // namespace

// Shared by the Runtime and each of its threads, so that a thread which
// cannot be joined (a shutdown started from that very thread) still finds
// everything alive until it ends.
struct RuntimeState : std::enable_shared_from_this<RuntimeState> {
  RuntimeState(std::size_t blocking_cap, std::chrono::milliseconds retire_after)
      : cap(blocking_cap == 0 ? 1 : blocking_cap), idle_retire(retire_after) {}

  // Task pool and timers.
  asio::io_context io;
  std::mutex task_mutex;  // guards everything down to task_threads
  bool accepting = true;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard{
      asio::make_work_guard(io)};
  std::unordered_set<std::shared_ptr<asio::steady_timer>> timers;
  std::vector<std::thread> task_threads;
  std::size_t tasks_running = 0;  // task threads not yet past their loop
  std::condition_variable task_thread_ended;

  // Blocking pool.
  std::mutex blocking_mutex;  // guards everything below
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
  bool blocking_accepting = true;
  const std::size_t cap;
  const std::chrono::milliseconds idle_retire;
  std::size_t idle = 0;
  std::unordered_map<std::thread::id, std::thread> workers;
  std::vector<std::thread> retired;  // ended on their own, not yet joined
  std::size_t workers_running = 0;   // worker threads not yet past their loop
  std::condition_variable worker_ended;

  // Serialises shutdowns started from outside the pools.
  std::mutex shutdown_mutex;

  void start_task_threads(std::size_t count);
  void spawn(std::function<void()> task);
  void run_after(std::chrono::milliseconds delay, std::function<void()> task);
  void spawn_blocking(std::function<void()> job);
  void worker_loop();
  void stop_accepting();
  // No deadline: wait for as long as the work takes.
  bool shutdown(std::optional<std::chrono::steady_clock::time_point> deadline);
};

namespace {
// The runtime whose pool the current thread belongs to, if any.
thread_local const RuntimeState* t_pool_owner = nullptr;

void join_or_detach(std::thread& thread) {
  if (!thread.joinable()) return;
  if (thread.get_id() == std::this_thread::get_id()) {
    thread.detach();  // it holds the state alive and ends by itself
  } else {
    thread.join();
  }
}
}  // namespace

void RuntimeState::start_task_threads(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    task_threads.emplace_back([self = shared_from_this()] {
      t_pool_owner = self.get();
      for (;;) {
        try {
          self->io.run();
          break;
        } catch (...) {
          // Handlers catch their own failures; keep serving regardless.
        }
      }
      std::lock_guard<std::mutex> lock(self->task_mutex);
      --self->tasks_running;
      self->task_thread_ended.notify_all();
    });
    ++tasks_running;
  }
}

void RuntimeState::spawn(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(task_mutex);
  if (!accepting || !task) return;
  asio::post(io, [task = std::move(task)]() mutable { run_guarded(task, "background task"); });
}

void RuntimeState::run_after(std::chrono::milliseconds delay, std::function<void()> task) {
  std::lock_guard<std::mutex> lock(task_mutex);
  if (!accepting || !task) return;
  auto timer = std::make_shared<asio::steady_timer>(io, delay);
  timers.insert(timer);
  timer->async_wait([this, timer, task = std::move(task)](const std::error_code& ec) mutable {
    {
      std::lock_guard<std::mutex> inner(task_mutex);
      timers.erase(timer);
    }
    if (!ec) run_guarded(task, "delayed task");
  });
}

void RuntimeState::spawn_blocking(std::function<void()> job) {
  std::vector<std::thread> to_join;
  bool wake_idle = false;
  {
    std::lock_guard<std::mutex> lock(blocking_mutex);
    to_join.swap(retired);
    if (!blocking_accepting || !job) {
      // fall through to join the retired threads
    } else {
      queue.push_back(std::move(job));
      // Every queued job gets a thread of its own: wake an idle one, or start
      // one while under the cap.
      if (queue.size() > idle && workers.size() < cap) {
        try {
          std::thread worker([self = shared_from_this()] { self->worker_loop(); });
          const auto id = worker.get_id();
          workers.emplace(id, std::move(worker));
          ++workers_running;
        } catch (const std::exception& e) {
          log::warn(log::kLib, std::string("cannot start a worker thread: ") + e.what());
        }
      } else {
        wake_idle = true;
      }
    }
  }
  // Woken after the lock is let go, so the idle thread does not wake only to
  // wait for the lock this thread still holds.
  if (wake_idle) wake.notify_one();
  for (auto& thread : to_join) join_or_detach(thread);
}

void RuntimeState::worker_loop() {
  t_pool_owner = this;
  std::unique_lock<std::mutex> lock(blocking_mutex);
  for (;;) {
    if (!queue.empty()) {
      std::function<void()> job = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      run_guarded(job, "blocking job");
      job = nullptr;  // release what the job holds before taking the lock
      lock.lock();
      continue;
    }
    if (!blocking_accepting) break;
    ++idle;
    const bool woken = wake.wait_for(lock, idle_retire,
                                     [this] { return !queue.empty() || !blocking_accepting; });
    --idle;
    if (!woken) break;  // idle for too long: retire
  }
  // Hand this thread's handle to whoever joins next; a shutdown that has
  // already taken the handles joins it itself.
  auto self = workers.find(std::this_thread::get_id());
  if (self != workers.end()) {
    retired.push_back(std::move(self->second));
    workers.erase(self);
  }
  --workers_running;
  worker_ended.notify_all();
}

void RuntimeState::stop_accepting() {
  {
    std::lock_guard<std::mutex> lock(task_mutex);
    accepting = false;
    // Delayed tasks not yet due are dropped; their handlers end at once.
    for (const auto& timer : timers) timer->cancel();
    guard.reset();
  }
}

namespace {

// Waits on `ended` until no more than `own` threads run (the calling thread
// itself, when it is one of them), or until the deadline when there is one;
// true when the others ended.
bool wait_for_others(std::unique_lock<std::mutex>& lock, std::condition_variable& ended,
                     const std::size_t& running, std::size_t own,
                     const std::optional<std::chrono::steady_clock::time_point>& deadline) {
  const auto done = [&] { return running <= own; };
  if (!deadline) {
    ended.wait(lock, done);
    return true;
  }
  return ended.wait_until(lock, *deadline, done);
}

// Joins threads that have all ended (or are about to); leaves the others to
// end by themselves (each keeps the state alive).
void join_or_leave(std::vector<std::thread>& threads, bool all_ended) {
  for (auto& thread : threads) {
    if (all_ended) {
      join_or_detach(thread);
    } else if (thread.joinable()) {
      thread.detach();
    }
  }
  threads.clear();
}

}  // namespace

bool RuntimeState::shutdown(std::optional<std::chrono::steady_clock::time_point> deadline) {
  stop_accepting();
  if (t_pool_owner == this) {
    // Called from one of our own threads, which cannot wait for itself: the
    // owner's destructor (on another thread) finishes the job.
    std::lock_guard<std::mutex> lock(blocking_mutex);
    blocking_accepting = false;
    wake.notify_all();
    return false;
  }
  std::lock_guard<std::mutex> serial(shutdown_mutex);
  // Tasks first: queued tasks still run and may hand jobs to the blocking
  // pool, which accepts them until the task pool is empty (or the time is up).
  std::vector<std::thread> tasks;
  bool tasks_ended = false;
  {
    std::unique_lock<std::mutex> lock(task_mutex);
    const auto me = std::this_thread::get_id();
    const std::size_t own = std::any_of(task_threads.begin(), task_threads.end(),
                                        [&](const std::thread& t) { return t.get_id() == me; });
    tasks_ended = wait_for_others(lock, task_thread_ended, tasks_running, own, deadline);
    tasks.swap(task_threads);
  }
  join_or_leave(tasks, tasks_ended);

  // Workers drain the queue and end; a worker that ends moves its handle
  // from `workers` to `retired`.
  std::vector<std::thread> threads;
  bool workers_ended = false;
  {
    std::unique_lock<std::mutex> lock(blocking_mutex);
    blocking_accepting = false;
    wake.notify_all();
    const std::size_t own = workers.count(std::this_thread::get_id());
    workers_ended = wait_for_others(lock, worker_ended, workers_running, own, deadline);
    for (auto& [id, thread] : workers) threads.push_back(std::move(thread));
    workers.clear();
    for (auto& thread : retired) threads.push_back(std::move(thread));
    retired.clear();
  }
  join_or_leave(threads, workers_ended);
  return tasks_ended && workers_ended;
}

struct Runtime::Impl {
  std::shared_ptr<RuntimeState> state;
};

Runtime::Runtime(std::size_t task_threads, std::size_t blocking_cap)
    : Runtime(task_threads, blocking_cap, kDefaultIdleRetire) {}

Runtime::Runtime(std::size_t task_threads, std::size_t blocking_cap,
                 std::chrono::milliseconds blocking_idle_retire)
    : impl_(std::make_unique<Impl>()) {
  impl_->state = std::make_shared<RuntimeState>(blocking_cap, blocking_idle_retire);
  std::lock_guard<std::mutex> lock(impl_->state->task_mutex);
  impl_->state->start_task_threads(task_threads == 0 ? 1 : task_threads);
}

Runtime::~Runtime() {
  if (t_pool_owner == impl_->state.get()) {
    // Destroyed from one of its own threads: wait for every other thread,
    // let this one end by itself (it keeps the state alive).
    impl_->state->stop_accepting();
    t_pool_owner = nullptr;
  }
  impl_->state->shutdown(std::nullopt);
}

void Runtime::spawn(std::function<void()> task) { impl_->state->spawn(std::move(task)); }

void Runtime::run_after(std::chrono::milliseconds delay, std::function<void()> task) {
  impl_->state->run_after(delay, std::move(task));
}

void Runtime::spawn_blocking(std::function<void()> job) {
  impl_->state->spawn_blocking(std::move(job));
}

void Runtime::shutdown() { impl_->state->shutdown(std::nullopt); }

bool Runtime::shutdown_within(std::chrono::milliseconds limit) {
  return impl_->state->shutdown(std::chrono::steady_clock::now() + limit);
}

std::size_t Runtime::blocking_threads() const {
  std::lock_guard<std::mutex> lock(impl_->state->blocking_mutex);
  return impl_->state->workers.size();
}

}  // namespace orv::core
