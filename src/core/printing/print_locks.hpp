// One queue per printer key, so jobs for one printer never overlap while jobs
// for different printers run side by side.
//
// A printer with work has one worker on the blocking pool that runs its jobs
// one at a time, in the order they came; a job waiting its turn holds no
// thread, only its place in the queue. The table holds a printer only while
// a job for it runs or waits, so it shrinks back to empty when printing
// stops, however many printers were used.
//
// A job that finds its printer offline or not answering in time hands that
// same reply at once to every job queued behind it, rather than letting each
// wait out its own connect limit: a call to a printer that cannot be reached
// waits for at most the job ahead of it and its own.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/printing/blocking_work.hpp"
#include "core/printing/print_reply.hpp"

namespace orv::core {

class PrintLocks {
 public:
  using Work = std::function<PrintReply()>;  // contacts the printer; runs on the worker
  using Done = std::function<void(PrintReply)>;

  PrintLocks();

  // Queues `work` for the printer `key` and starts that printer's worker
  // through `spawn` when it has none. `done` gets the reply exactly once:
  // the work's own, the reply of a job ahead that found the printer
  // unreachable, or an `io` failure when the work could not run.
  void submit(const std::string& key, Work work, Done done, const BlockingSpawner& spawn);

  // Printers with a job running or waiting.
  std::size_t size() const;

 private:
  struct Waiting {
    Work work;
    Done done;
  };
  // Shared with the workers, which may outlive the table's owner.
  struct Table {
    std::mutex lock;  // held only to look up, queue or take jobs, never around a job
    std::unordered_map<std::string, std::deque<Waiting>> printers;  // a key is here while its worker is
  };

  static void serve(const std::shared_ptr<Table>& table, const std::string& key);
  static void abandon(const std::shared_ptr<Table>& table, const std::string& key,
                      const std::string& why);

  std::shared_ptr<Table> table_;
};

// True for the replies that say the printer cannot be reached now (offline or
// no answer in time): the jobs waiting behind such a reply get it too.
bool printer_unreachable(const PrintReply& reply);

}  // namespace orv::core
