// A SitePageHost whose tasks and blocking jobs run on the program's own
// runtime, so page calls use the same task and blocking pools (and the same
// thread cap) as in the program.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>

#include "core/util/runtime.hpp"
#include "support/site_page_host.hpp"

namespace orv::testing {

class RuntimeHost final : public SitePageHost {
 public:
  RuntimeHost() = default;
  // A smaller blocking pool, so a test can fill it with a few jobs.
  RuntimeHost(std::size_t task_threads, std::size_t blocking_cap)
      : runtime_(task_threads, blocking_cap) {}
  void spawn(std::function<void()> task) override { runtime_.spawn(std::move(task)); }
  void spawn_blocking(std::function<void()> job) override {
    runtime_.spawn_blocking(std::move(job));
  }
  core::Runtime& runtime() { return runtime_; }

 private:
  core::Runtime runtime_;
};

}  // namespace orv::testing
