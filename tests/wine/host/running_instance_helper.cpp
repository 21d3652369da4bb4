// A stand-in for a running till in the program's single-instance test and
// the installer's test: it claims the single instance under the program's
// own names and then either answers (`answer`: until one second start has
// been handed over to it, 60 s at most; `ends`: until it is asked to end, as
// the installer does, for the given number of seconds at most) or holds the
// lock without ever answering (`silent`, for the given number of seconds).
// It prints "running" once it holds the lock, "second start received" when
// one was handed over and "asked to end" when it ends on request.
//   orv_running_instance_helper.exe answer|ends|silent [seconds]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/webview2/single_instance.hpp"
#include "orv_build_settings.hpp"

int main(int argc, char** argv) {
  const bool ending = argc > 1 && std::strcmp(argv[1], "ends") == 0;
  const bool answering = ending || (argc > 1 && std::strcmp(argv[1], "answer") == 0);
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
  auto names = orv::host::instance_names(std::string(orv::build::kAppId));
  if (!names) {
    std::printf("no names: %s\n", names.error().c_str());
    return 2;
  }
  orv::host::SingleInstance instance(*names);
  int second_starts = 0;
  bool end_requested = false;
  auto claimed = instance.claim([&] { ++second_starts; },
                                [&] {
                                  if (ending) end_requested = true;
                                });
  if (!claimed || *claimed != orv::host::Claim::Running) {
    std::printf("not the running instance: %s\n",
                claimed ? "another one runs" : claimed.error().c_str());
    return 3;
  }
  std::printf("running\n");
  std::fflush(stdout);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline && second_starts == 0 && !end_requested) {
    if (answering) {
      MSG message{};
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    } else {
      Sleep(20);
    }
  }
  if (second_starts > 0) std::printf("second start received\n");
  if (end_requested) std::printf("asked to end\n");
  std::fflush(stdout);
  return 0;
}
