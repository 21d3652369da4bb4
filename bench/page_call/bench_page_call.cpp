// What a page call costs on the host's side, from the gate to the reply, for
// `orv_alive` (the call a till makes most): the access list, the argument
// reader, the bridge's caller check and the reply. The unit it is measured in,
// in the same run, is one parse of the page's URL, which each call needs at
// least once (ratio: the call's cost in URL parses).
// Run it under `valgrind --tool=callgrind` for instruction counts that do
// not move with the machine's load.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/bridge/command_bridge.hpp"
#include "core/printing/print_locks.hpp"
#include "core/url/reference_urls.hpp"
#include "host/common/access_list.hpp"
#include "host/common/page_call_gate.hpp"
#include "support/fake_host.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using orv::core::Json;

constexpr const char* kPage = "https://till.orvane.example/device";

orv::host::IncomingCall alive_call() {
  orv::host::IncomingCall call;
  call.window_label = "main";
  call.page_url = kPage;
  call.command = "orv_alive";
  call.args_text = "{}";
  return call;
}

const orv::core::Url& as_url(const orv::core::Url& url) { return url; }
orv::core::Url as_url(const std::string& text) { return orv::core::parse_reference_url(text); }

template <typename Step>
double nanos_per_call(int calls, Step&& step) {
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i) step();
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 200000;
  const orv::core::ReferenceUrls urls =
      orv::core::make_reference_urls("https://till.orvane.example/", "orvtill://localhost");
  orv::testing::FakeHost host;
  host.set_url("main", kPage);
  orv::core::PrintLocks locks;
  orv::core::Bridge bridge{host, {}, locks, urls};
  bridge.commands.bind(orv::core::Command::Alive,
                       orv::core::returning([](const auto&, const auto&) { return Json(); }));
  // The program's own origin tests, given the page as the host's access list
  // hands it over.
  const orv::host::AccessList access = orv::host::AccessList::till(
      [&urls](const auto& url) { return orv::core::is_local_origin(as_url(url), urls.local_origin); },
      [&urls](const auto& url) { return orv::core::is_site_origin(as_url(url), urls.site); });

  int answered = 0;
  const orv::host::PageAnswerSink count = [&answered](bool ok, const Json&) { answered += ok; };
  const orv::host::CommandHandler till = [&bridge](orv::core::PageCall call) {
    return orv::core::dispatch_command(bridge, std::move(call));
  };

  std::size_t parsed_ok = 0;
  const double parse_ns = nanos_per_call(calls, [&] { parsed_ok += orv::core::parse_url(kPage).ok(); });
  const double till_ns = nanos_per_call(calls, [&] { deliver_page_call(access, till, alive_call(), count); });
  if (answered != calls || parsed_ok != static_cast<std::size_t>(calls)) {
    std::fprintf(stderr, "only %d of %d calls were answered\n", answered, calls);
    return 1;
  }
  std::printf("orv_alive through the gate and the bridge: %.0f ns per call\n", till_ns);
  std::printf("one parse of the page's URL:               %.0f ns\n", parse_ns);
  std::printf("ratio (call in URL parses): %.2f\n", till_ns / parse_ns);
  return 0;
}
