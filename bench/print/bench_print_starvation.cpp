// How long a receipt to a working printer takes while dead printers load the
// till, against the same receipt with nothing else going on, in one run:
//   1. 2,000 orv_status calls at once to one printer that never answers;
//   2. 1,000 orv_print calls at once to 1,000 printers that never answer.
// A dead printer is an address of the namespace's own (all of 10.79.x.x)
// whose port has a full accept queue, so every connect runs into its time
// limit. The working printer reads each job and closes.
// Runs only inside a network namespace holding 10.77.1.1-20 on lo, with
// 10.79.0.0/16 local: `cmake --build . --target bench_print_starvation_run`.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "print_bench_support.hpp"
#include "support/base64.hpp"
#include "support/fake_printer.hpp"

namespace {

using namespace orv::bench;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kDeadPort = 9105;
constexpr int kSamples = 15;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

const std::string& receipt_data() {
  static const std::string data = orv::testing::base64(std::vector<std::uint8_t>(512, 0x41));
  return data;
}

// The median time of kSamples receipts, one after the other, to the working
// printer.
double receipt_delay(Bench& bench) {
  std::vector<double> times;
  for (int i = 0; i < kSamples; ++i) {
    const auto start = Clock::now();
    auto reply = bench.print(address(1), 9100, receipt_data());
    if (!reply->wait(std::chrono::seconds(120)) || reply->value().dump() != R"({"ok":true})") {
      std::fprintf(stderr, "the working printer's receipt failed: %s\n",
                   reply->value().dump().c_str());
      std::abort();
    }
    times.push_back(seconds_since(start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Waits for every call of a load; returns when the last one answered.
double all_answered(const std::vector<std::shared_ptr<RecordingResponder>>& calls,
                    Clock::time_point start) {
  for (const auto& call : calls) {
    if (!call->wait(std::chrono::seconds(900))) std::abort();
  }
  return seconds_since(start);
}

std::string dead_address(int i) {
  return "10.79." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
}

// Starts `calls` calls of a load, measures the receipt while they wait, then
// waits for them to be answered.
void under_load(Bench& bench, const char* load, double unloaded, int calls,
                const std::function<std::shared_ptr<RecordingResponder>(int)>& call) {
  const auto start = Clock::now();
  std::vector<std::shared_ptr<RecordingResponder>> waiting;
  for (int i = 0; i < calls; ++i) waiting.push_back(call(i));
  const double loaded = receipt_delay(bench);
  const double answered = all_answered(waiting, start);
  std::printf("receipt, %-32s %8.2f ms  ratio %6.2f  (calls answered after %.1f s: %s)\n", load,
              loaded * 1000, loaded / unloaded, answered, waiting.back()->value().dump().c_str());
}

}  // namespace

int main() {
  if (!inside_own_namespace()) {
    std::fprintf(stderr,
                 "bench_print_starvation runs only inside its own network namespace; use "
                 "the bench_print_starvation_run target\n");
    return 1;
  }
  // Listening on every local address, so on all of 10.79.x.x as well.
  orv::testing::FullAcceptQueue dead("0.0.0.0", kDeadPort);
  orv::testing::FakePrinter working(orv::testing::FakePrinter::Behaviour::ReadAndClose, address(1),
                                    9100);
  Bench bench;

  const double unloaded = receipt_delay(bench);
  std::printf("receipt, nothing else going on:          %8.2f ms (median of %d)\n", unloaded * 1000,
              kSamples);

  under_load(bench, "2,000 status calls to one dead:", unloaded, 2000,
             [&](int) { return bench.status(dead_address(0), kDeadPort); });
  under_load(bench, "1,000 prints to 1,000 dead:", unloaded, 1000,
             [&](int i) { return bench.print(dead_address(i), kDeadPort, receipt_data()); });
  return 0;
}
