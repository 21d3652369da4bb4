// A start that cannot go on: the reason goes to the log and to the standard
// error stream, the person at the till is told in plain words, and the
// program ends with status 101.
#pragma once

#include <string>

namespace orv::host {

inline constexpr int kFailedStartStatus = 101;

// The environment variable that leaves the message box out (the failure is
// still logged and written to standard error). Only the tests set it: they
// run without anybody to answer the box.
inline constexpr char kNoDialogsVariable[] = "ORV_TILL_NO_DIALOGS";

// The WebView2 runtime is missing or failed to start; `error` is the
// engine's. Gives the exit status.
int fail_without_webview_runtime(const std::string& error);

// Any other failed start (no window, no folders). Gives the exit status.
int fail_start(const std::string& error);

}  // namespace orv::host
