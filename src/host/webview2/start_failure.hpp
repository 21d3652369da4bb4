// A start that cannot go on, told to the person at the till in plain words.
// The failure itself (the standard error stream, the log, status 101) is the
// program's end (core/app/program.hpp, fail_start).
#pragma once

#include <string>

namespace orv::host {

// The environment variable that leaves the message box out (the failure is
// still logged and written to standard error). Only the tests set it: they
// run without anybody to answer the box.
inline constexpr char kNoDialogsVariable[] = "ORV_TILL_NO_DIALOGS";

// The WebView2 runtime is missing or failed to start; `error` is the
// engine's, which goes to the log.
void tell_runtime_missing(const std::string& error);

// Any other failed start (no window, no folders).
void tell_start_failed(const std::string& error);

// The program is asked to end: closes the message box that the calling
// thread shows (the two calls above show it and wait for an answer), if it
// shows one, and no such box is shown from then on (the failure is still
// logged), so that the end never waits for somebody to answer one.
void end_start_failure_boxes();

}  // namespace orv::host
