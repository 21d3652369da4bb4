#include "core/printing/print_locks.hpp"

#include <optional>
#include <utility>

namespace orv::core {
namespace {

// A reply must not take the printer's worker down with it: the worker still
// has the printer's queue to serve or to hand back.
void deliver(const PrintLocks::Done& done, const PrintReply& reply) noexcept {
  try {
    done(reply);
  } catch (...) {
  }
}

}  // namespace

PrintLocks::PrintLocks() : table_(std::make_shared<Table>()) {}

bool printer_unreachable(const PrintReply& reply) {
  return !reply.ok && (reply.error == "offline" || reply.error == "timeout");
}

void PrintLocks::submit(const std::string& key, Work work, Done done,
                        const BlockingSpawner& spawn) {
  bool start_worker = false;
  {
    std::lock_guard<std::mutex> guard(table_->lock);
    auto [entry, added] = table_->printers.try_emplace(key);
    entry->second.push_back(Waiting{std::move(work), std::move(done)});
    start_worker = added;
  }
  if (!start_worker) return;  // the printer's worker takes it in turn
  spawn_or_report(
      spawn, [table = table_, key] { serve(table, key); },
      [table = table_, key](const std::string& why) { abandon(table, key, why); });
}

std::size_t PrintLocks::size() const {
  std::lock_guard<std::mutex> guard(table_->lock);
  return table_->printers.size();
}

void PrintLocks::serve(const std::shared_ptr<Table>& table, const std::string& key) {
  Waiting job;
  {
    std::lock_guard<std::mutex> guard(table->lock);
    auto entry = table->printers.find(key);
    if (entry == table->printers.end()) return;
    if (entry->second.empty()) {
      table->printers.erase(entry);
      return;
    }
    job = std::move(entry->second.front());
    entry->second.pop_front();
  }
  for (;;) {
    const PrintReply reply = reply_or_io(run_catching(job.work));
    std::deque<Waiting> behind;
    std::optional<Waiting> next;
    {
      std::lock_guard<std::mutex> guard(table->lock);
      auto entry = table->printers.find(key);
      if (printer_unreachable(reply)) behind.swap(entry->second);
      if (entry->second.empty()) {
        // Nothing runs or waits any more: the printer leaves the table before
        // the last reply goes out, so a caller never finds it lingering.
        table->printers.erase(entry);
      } else {
        next = std::move(entry->second.front());
        entry->second.pop_front();
      }
    }
    deliver(job.done, reply);
    for (auto& waiting : behind) deliver(waiting.done, reply);
    if (!next) return;
    job = std::move(*next);
  }
}

void PrintLocks::abandon(const std::shared_ptr<Table>& table, const std::string& key,
                         const std::string& why) {
  std::deque<Waiting> dropped;
  {
    std::lock_guard<std::mutex> guard(table->lock);
    auto entry = table->printers.find(key);
    if (entry == table->printers.end()) return;
    dropped.swap(entry->second);
    table->printers.erase(entry);
  }
  for (auto& waiting : dropped) deliver(waiting.done, reply_failure("io", why));
}

}  // namespace orv::core
