// One queue per printer key, so jobs for one printer never overlap while jobs
// for different printers run side by side, and one status probe per printer
// key, shared by every status call that comes while it runs.
//
// A printer with work has one worker on the blocking pool that runs its jobs
// one at a time, in the order they were submitted; a job waiting its turn
// holds no thread, only its place in the queue. The table holds a printer
// only while a job for it runs or waits, so it shrinks back to empty when
// printing stops, however many printers were used.
//
// A job that finds its printer offline or not answering in time hands that
// same reply at once to every job queued behind it, rather than letting each
// wait out its own connect limit: a call to a printer that cannot be reached
// waits for at most the job ahead of it and its own.
//
// Threads: a printer holds at most two, its worker and its probe. A printer
// that answered lately gets them when it needs them. Every other printer
// (never used yet, or unreachable the last time) takes a seat from a small
// shared set first and waits for one, holding no thread, while all are
// taken; its work then runs on that seat's thread. However many printers are
// dead, they hold at most that many threads together: with 64 seats and 64
// remembered printers of two threads each, printing never holds more than
// 192 threads, and the blocking pool (256) keeps room for the printers that
// work and for everything else.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/printing/blocking_work.hpp"
#include "core/printing/print_reply.hpp"

namespace orv::core {

class PrintLocks {
 public:
  using Work = std::function<PrintReply()>;  // contacts the printer; runs on the worker
  using Done = std::function<void(PrintReply)>;

  // Threads that printers not known to answer may hold together.
  static constexpr std::size_t kDefaultSharedSeats = 64;
  // Printers remembered as answering, the most recent first.
  static constexpr std::size_t kRememberedPrinters = 64;

  explicit PrintLocks(std::size_t shared_seats = kDefaultSharedSeats);

  // Queues `work` for the printer `key` and starts that printer's worker
  // through `spawn` when it has none. `done` gets the reply exactly once:
  // the work's own, the reply of a job ahead that found the printer
  // unreachable, or an `io` failure when the work could not run. Jobs for one
  // key run in the order of their submit calls.
  void submit(const std::string& key, Work work, Done done, const BlockingSpawner& spawn);

  // Runs `probe` for the printer `key`, or, when a probe for it has started
  // and not yet answered, waits for that one: `done` gets that probe's reply
  // (or an `io` failure when it could not run), exactly once.
  void probe(const std::string& key, Work probe, Done done, const BlockingSpawner& spawn);

  // Printers with a job running or waiting.
  std::size_t size() const;
  // Printers with a probe running or waiting for a seat.
  std::size_t probes() const;

 private:
  struct Waiting {
    Work work;
    Done done;
  };
  // A printer's worker or probe, ready to start once it may hold a thread.
  struct Start {
    std::function<void()> run;
    std::function<void(std::string)> failed;  // it will never run, and why
    BlockingSpawner spawn;
  };
  // Shared with the workers, which may outlive the table's owner.
  struct Table {
    explicit Table(std::size_t seat_count) : seats(seat_count) {}
    std::mutex lock;  // held only to look up, queue or take work, never around a job
    // A key is here while its worker is.
    std::unordered_map<std::string, std::deque<Waiting>> printers;
    std::unordered_map<std::string, std::vector<Done>> probing;  // callers waiting on a probe
    std::vector<std::string> answering;  // keys whose last contact got through, newest first
    const std::size_t seats;
    std::size_t seats_taken = 0;
    std::deque<Start> waiting_for_seat;
  };

  // Starts `start` on its own thread for a printer known to answer, else on
  // a shared seat (now, or when one comes free).
  static void launch(const std::shared_ptr<Table>& table, const std::string& key, Start start);
  // Runs `start`, which holds a seat, and then whatever waits for one, on
  // the same thread; frees the seat when nothing waits.
  static void seat(const std::shared_ptr<Table>& table, Start start);
  // The next start waiting for a seat, which keeps the seat; or none, and
  // the seat is freed. Caller holds the table lock.
  static bool take_waiting(Table& table, Start& next);
  // Remembers how the printer answered. Caller holds the table lock.
  static void note(Table& table, const std::string& key, const PrintReply& reply);

  static void serve(const std::shared_ptr<Table>& table, const std::string& key);
  static void abandon(const std::shared_ptr<Table>& table, const std::string& key,
                      const std::string& why);
  static void answer_probe(const std::shared_ptr<Table>& table, const std::string& key,
                           const PrintReply& reply, bool contacted);

  std::shared_ptr<Table> table_;
};

// True for the replies that say the printer cannot be reached now (offline or
// no answer in time): the jobs waiting behind such a reply get it too.
bool printer_unreachable(const PrintReply& reply);

}  // namespace orv::core
