// Starting printer work on the pool reserved for blocking work, and turning
// whatever goes wrong on the way into a description instead of a lost reply.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "core/printing/print_reply.hpp"
#include "core/util/result.hpp"

namespace orv::core {

// Runs a job on the pool reserved for blocking work. It may drop the job
// without running it (shutting down) or throw when no thread can be started.
using BlockingSpawner = std::function<void(std::function<void()>)>;

// Starts `work` through `spawn`. Exactly one of the two happens: `work` runs,
// or `failed` hears why it never will (no spawner, the spawner threw, or it
// dropped the work unrun).
void spawn_or_report(const BlockingSpawner& spawn, std::function<void()> work,
                     std::function<void(std::string)> failed);

// Runs `body`; what it throws becomes the description of the failure.
template <typename T>
Result<T, std::string> run_catching(const std::function<T()>& body) {
  try {
    return body();
  } catch (const std::exception& error) {
    return fail(std::string("the job failed: ") + error.what());
  } catch (...) {
    return fail(std::string("the job failed"));
  }
}

// A job's reply, or an `io` failure with the description of its abnormal end.
PrintReply reply_or_io(Result<PrintReply, std::string> outcome);

}  // namespace orv::core
