// The till's update as the Windows program runs it, for the update round trip
// under Wine (where the program itself cannot open its web view): it holds
// the till's single instance under the program's own names, runs the update
// service's install routine on the Windows updater (WinHTTP, libsodium, the
// installer started in passive mode) against the manifest address given, and
// hands over as the till does: it ends, answering the installer's request to
// end if that comes while it is still on its way out.
//   orv_update_round_trip_helper.exe <manifest url> <public key, base64> <current version>
// Prints the update log's lines, then "installer started" (status 0) or
// "install failed: {error}" (status 1).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "core/updates/http_address.hpp"
#include "core/updates/update_service.hpp"
#include "core/updates/updater.hpp"
#include "host/webview2/single_instance.hpp"
#include "orv_build_settings.hpp"
#include "platform/updates/update_transport.hpp"

namespace {

// How long the till takes to end after starting the installer at most (it
// finishes a print under way and closes its web view): the installer must
// wait for it, or ask it to end.
constexpr auto kEndingTime = std::chrono::seconds(2);

void print_line(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    print_line("usage: orv_update_round_trip_helper.exe <manifest url> <public key> <version>");
    return 2;
  }
  auto names = orv::host::instance_names(std::string(orv::build::kAppId));
  if (!names) {
    print_line("no names: " + names.error());
    return 2;
  }
  orv::host::SingleInstance instance(*names);
  bool end_requested = false;
  auto claimed = instance.claim([] {}, [&] { end_requested = true; });
  if (!claimed || *claimed != orv::host::Claim::Running) {
    print_line("not the running instance");
    return 2;
  }

  orv::core::UpdaterConfig config;
  config.endpoints = {argv[1]};
  config.public_key = argv[2];
  config.current_version = argv[3];
  config.install_mode = "passive";
  orv::core::UpdateServiceParts parts;
  parts.current_version = argv[3];
  parts.log = [](orv::core::log::Level, const std::string& message) { print_line(message); };
  parts.build_updater = [config, log = parts.log] {
    return orv::core::build_updater(
        config, orv::platform::make_os_http_client(orv::core::read_http_address), log,
        orv::core::system_installer_steps());
  };
  bool ending = false;
  parts.end_program = [&ending] { ending = true; };
  auto service = orv::core::UpdateService::create(std::move(parts));

  auto installed = service->install();
  if (!installed) {
    print_line("install failed: " + installed.error());
    return 1;
  }
  print_line(ending ? "installer started" : "installer started, but the till was not ended");
  // The till's orderly end: its window and lock stay until its last work is
  // done, and a request to end cuts that short.
  const auto deadline = std::chrono::steady_clock::now() + kEndingTime;
  while (!end_requested && std::chrono::steady_clock::now() < deadline) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  instance.release();
  return ending ? 0 : 1;
}
