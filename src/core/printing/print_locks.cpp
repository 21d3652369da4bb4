#include "core/printing/print_locks.hpp"

#include <algorithm>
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

PrintLocks::PrintLocks(std::size_t shared_seats)
    : table_(std::make_shared<Table>(std::max<std::size_t>(shared_seats, 1))) {}

bool printer_unreachable(const PrintReply& reply) {
  return !reply.ok && (reply.error == "offline" || reply.error == "timeout");
}

void PrintLocks::submit(const std::string& key, Work work, Done done,
                        const BlockingSpawner& spawn) {
  {
    std::lock_guard<std::mutex> guard(table_->lock);
    auto [entry, added] = table_->printers.try_emplace(key);
    entry->second.push_back(Waiting{std::move(work), std::move(done)});
    if (!added) return;  // the printer's worker takes it in turn
  }
  launch(table_, key,
         Start{[table = table_, key] { serve(table, key); },
               [table = table_, key](const std::string& why) { abandon(table, key, why); }, spawn});
}

void PrintLocks::probe(const std::string& key, Work probe, Done done,
                       const BlockingSpawner& spawn) {
  {
    std::lock_guard<std::mutex> guard(table_->lock);
    auto [entry, added] = table_->probing.try_emplace(key);
    entry->second.push_back(std::move(done));
    if (!added) return;  // the running probe answers this caller too
  }
  launch(table_, key,
         Start{[table = table_, key, probe = std::move(probe)] {
                 answer_probe(table, key, reply_or_io(run_catching(probe)), true);
               },
               [table = table_, key](const std::string& why) {
                 answer_probe(table, key, reply_failure("io", why), false);
               },
               spawn});
}

std::size_t PrintLocks::size() const {
  std::lock_guard<std::mutex> guard(table_->lock);
  return table_->printers.size();
}

std::size_t PrintLocks::probes() const {
  std::lock_guard<std::mutex> guard(table_->lock);
  return table_->probing.size();
}

void PrintLocks::launch(const std::shared_ptr<Table>& table, const std::string& key, Start start) {
  bool answers = false;
  {
    std::lock_guard<std::mutex> guard(table->lock);
    answers =
        std::find(table->answering.begin(), table->answering.end(), key) != table->answering.end();
    if (!answers) {
      if (table->seats_taken == table->seats) {
        table->waiting_for_seat.push_back(std::move(start));
        return;
      }
      ++table->seats_taken;
    }
  }
  // Started outside the lock: a spawner may run the work at once.
  if (answers) {
    spawn_or_report(start.spawn, std::move(start.run), std::move(start.failed));
  } else {
    seat(table, std::move(start));
  }
}

bool PrintLocks::take_waiting(Table& table, Start& next) {
  if (table.waiting_for_seat.empty()) {
    --table.seats_taken;
    return false;
  }
  next = std::move(table.waiting_for_seat.front());
  table.waiting_for_seat.pop_front();
  return true;
}

void PrintLocks::seat(const std::shared_ptr<Table>& table, Start start) {
  // A pool that refuses or drops work at once would otherwise make each
  // start waiting for the seat a call deeper: the one that failed at once
  // leaves its successor here, and this loop tries it.
  struct Handoff {
    std::mutex lock;
    bool inside_spawn = true;
    std::optional<Start> next;
  };
  std::optional<Start> current(std::move(start));
  while (current) {
    Start now = std::move(*current);
    current.reset();
    auto handoff = std::make_shared<Handoff>();
    spawn_or_report(
        now.spawn,
        [table, run = std::move(now.run)] {
          run();
          // The seat's thread goes on with whatever waited for a seat.
          for (;;) {
            Start next;
            {
              std::lock_guard<std::mutex> guard(table->lock);
              if (!take_waiting(*table, next)) return;
            }
            next.run();
          }
        },
        [table, handoff, failed = std::move(now.failed)](const std::string& why) {
          failed(why);
          // The seat never got its thread: it passes to the next in line.
          Start next;
          {
            std::lock_guard<std::mutex> guard(table->lock);
            if (!take_waiting(*table, next)) return;
          }
          {
            std::lock_guard<std::mutex> guard(handoff->lock);
            if (handoff->inside_spawn) {
              handoff->next = std::move(next);
              return;
            }
          }
          seat(table, std::move(next));
        });
    std::lock_guard<std::mutex> guard(handoff->lock);
    handoff->inside_spawn = false;
    current = std::move(handoff->next);
  }
}

void PrintLocks::note(Table& table, const std::string& key, const PrintReply& reply) {
  auto& keys = table.answering;
  const bool reached = reply.ok;
  if (!reached && !printer_unreachable(reply)) return;  // it answered something: no news
  keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
  if (!reached) return;
  keys.insert(keys.begin(), key);
  if (keys.size() > kRememberedPrinters) keys.pop_back();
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
      note(*table, key, reply);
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

void PrintLocks::answer_probe(const std::shared_ptr<Table>& table, const std::string& key,
                              const PrintReply& reply, bool contacted) {
  std::vector<Done> callers;
  {
    std::lock_guard<std::mutex> guard(table->lock);
    if (contacted) note(*table, key, reply);
    auto entry = table->probing.find(key);
    if (entry == table->probing.end()) return;
    callers.swap(entry->second);
    table->probing.erase(entry);
  }
  for (auto& done : callers) deliver(done, reply);
}

}  // namespace orv::core
