// Starting a program again: the restart after an orderly end, and after an
// update's install.
#pragma once

#include <string>

#include "core/util/result.hpp"

namespace orv::host {

// Starts `executable` as a process of its own with no arguments (its quoted
// path is the whole command line), in the current folder, and does not wait
// for it. Fails with the system's words.
core::Status start_program(const std::wstring& executable);

// The running program started again, as above.
core::Status start_this_program_again();

}  // namespace orv::host
