// Scripted print queues: queues with their states and device URIs, a
// default, a failure to give for each operation, and a record of the calls
// and of every job handed over.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/printing/print_queues.hpp"

namespace orv::testing {

class FakePrintQueues final : public platform::PrintQueues {
 public:
  struct Job {
    std::string queue;
    std::string title;
    std::vector<std::uint8_t> bytes;
    bool operator==(const Job&) const = default;
  };

  std::vector<platform::QueueListing> listing;
  std::map<std::string, platform::QueueState> states;
  // Operation ("list", "state", "submit") -> the failure it gives.
  std::map<std::string, platform::QueueError> failures;

  std::vector<std::string> calls;
  std::vector<Job> jobs;

  platform::QueueResult<std::vector<platform::QueueListing>> list_queues() override {
    calls.push_back("list");
    if (auto failure = failure_of("list")) return core::fail(*failure);
    return listing;
  }

  platform::QueueResult<platform::QueueState> queue_state(const std::string& name) override {
    calls.push_back("state " + name);
    if (auto failure = failure_of("state")) return core::fail(*failure);
    const auto found = states.find(name);
    if (found == states.end()) {
      return core::fail(platform::QueueError{platform::QueueError::Kind::NotFound, "Not found"});
    }
    return found->second;
  }

  platform::QueueResult<void> submit_raw(const std::string& name, const std::string& title,
                                         const std::uint8_t* data, std::size_t size) override {
    calls.push_back("submit " + name);
    if (auto failure = failure_of("submit")) return core::fail(*failure);
    jobs.push_back(Job{name, title, std::vector<std::uint8_t>(data, data + size)});
    return {};
  }

 private:
  std::optional<platform::QueueError> failure_of(const std::string& operation) const {
    const auto found = failures.find(operation);
    if (found == failures.end()) return std::nullopt;
    return found->second;
  }
};

}  // namespace orv::testing
