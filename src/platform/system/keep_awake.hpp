// Keeps the PC and its display awake for as long as the program runs. The
// request is made once and never withdrawn. Windows: the execution state of
// the calling thread (call it from the UI thread, which lives as long as the
// program). Linux: an inhibition held by the desktop session for the life of
// the process.
#pragma once

#include "core/util/result.hpp"

namespace orv::platform {

// Fails with a text saying why the OS refused, or that nobody could be asked.
core::Status keep_awake();

}  // namespace orv::platform
