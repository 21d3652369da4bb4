// What calls to misbehaving printers cost while they wait, and what stays
// behind once they end:
//   1. N calls at once (default 100) to a printer whose accept queue is full,
//      so every connect runs into its time limit: when the first and the last
//      call resolve, against one call alone in the same run (ratio), and the
//      most threads the process had meanwhile, against its threads at rest.
//   2. Process memory after 60,000 calls to 60,000 different unreachable
//      printers, against 60,000 calls to one unreachable printer (the same
//      work under one printer key), and the printer table's size afterwards.
// Runs only inside a network namespace holding 10.77.1.1-20 on lo:
// `cmake --build . --target bench_print_queue_run` (add ARGS by hand:
// bench_print_queue [calls]).
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "print_bench_support.hpp"
#include "support/base64.hpp"
#include "support/fake_printer.hpp"

namespace {

using namespace orv::bench;
using Clock = std::chrono::steady_clock;

// A field of /proc/self/status ("Threads", "VmRSS"), as a number.
long status_field(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
  }
  return -1;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string print_data() { return orv::testing::base64(std::vector<std::uint8_t>(512, 0x41)); }

void dead_printer(Bench& bench, int calls) {
  orv::testing::FullAcceptQueue dead(address(2), 9100);
  const std::string data = print_data();

  auto start = Clock::now();
  auto alone = bench.print(address(2), 9100, data);
  if (!alone->wait(std::chrono::seconds(60))) std::abort();
  const double one_call = seconds_since(start);
  const std::string reply = alone->value().dump();

  const long threads_at_rest = status_field("Threads");
  std::atomic<bool> sampling{true};
  std::atomic<long> peak{threads_at_rest};
  std::thread sampler([&] {
    while (sampling) {
      const long now = status_field("Threads");
      if (now > peak) peak = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });

  start = Clock::now();
  std::vector<std::shared_ptr<RecordingResponder>> replies;
  for (int i = 0; i < calls; ++i) replies.push_back(bench.print(address(2), 9100, data));
  // Watch the calls end: when the first and the last one answered.
  double first = -1;
  double last = 0;
  int same_reply = 0;
  for (;;) {
    std::size_t answered = 0;
    for (auto& responder : replies) answered += responder->answered() ? 1 : 0;
    if (answered > 0 && first < 0) first = seconds_since(start);
    if (answered == replies.size()) break;
    if (seconds_since(start) > 3600) std::abort();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  last = seconds_since(start);
  for (auto& responder : replies) same_reply += responder->value().dump() == reply ? 1 : 0;
  sampling = false;
  sampler.join();

  std::printf("dead printer, one call alone:         %8.2f s  %s\n", one_call, reply.c_str());
  std::printf("dead printer, first of %3d calls:     %8.2f s\n", calls, first);
  std::printf("dead printer, last of %3d calls:      %8.2f s  (%d with the same reply)\n", calls,
              last, same_reply);
  std::printf("ratio last of %3d / one alone:        %8.2f\n", calls, last / one_call);
  std::printf("threads at rest / at the peak:        %8ld / %ld\n", threads_at_rest, peak.load());
}

// 60,000 calls to unreachable printers in batches, so the queue of calls in
// flight stays small; returns the growth of the resident set in KiB.
long unreachable_calls(Bench& bench, bool distinct) {
  const std::string data = print_data();
  const long before = status_field("VmRSS");
  constexpr int kCalls = 60'000;
  constexpr int kBatch = 500;
  for (int done = 0; done < kCalls; done += kBatch) {
    std::vector<std::shared_ptr<RecordingResponder>> replies;
    for (int i = done; i < done + kBatch; ++i) {
      // Nothing in the namespace routes 10.78.x.x: each call fails at once.
      const int n = distinct ? i : 0;
      const std::string host =
          "10.78." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
      replies.push_back(bench.print(host, 9100, data));
    }
    for (auto& responder : replies) {
      if (!responder->wait(std::chrono::seconds(120))) std::abort();
    }
  }
  // Let the pool's last jobs let go of what they hold.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return status_field("VmRSS") - before;
}

}  // namespace

int main(int argc, char** argv) {
  if (!inside_own_namespace()) {
    std::fprintf(stderr, "bench_print_queue runs only inside its own network namespace; use the "
                         "bench_print_queue_run target\n");
    return 1;
  }
  const int calls = argc > 1 ? std::atoi(argv[1]) : 100;
  Bench bench;
  dead_printer(bench, calls);

  const long same = unreachable_calls(bench, false);
  const std::size_t after_same = bench.locks.size();
  const long distinct = unreachable_calls(bench, true);
  std::printf("60,000 calls to one printer:          %+8.1f MB resident (table %zu)\n",
              same / 1024.0, after_same);
  std::printf("60,000 calls to 60,000 printers:      %+8.1f MB resident (table %zu)\n",
              distinct / 1024.0, bench.locks.size());
  return 0;
}
