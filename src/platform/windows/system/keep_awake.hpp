// Keeps the PC and its display awake for as long as the program runs, through
// the execution state of the calling thread (call it from the UI thread,
// which lives as long as the program). The request is made once and never
// withdrawn. On Linux the host asks the desktop session (src/host/qt/).
#pragma once

#include "core/util/result.hpp"

namespace orv::platform {

// Fails with a text saying why Windows refused.
core::Status keep_awake();

}  // namespace orv::platform
