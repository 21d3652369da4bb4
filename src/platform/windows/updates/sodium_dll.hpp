// libsodium.dll, loaded by its full path; the program's copy lies beside
// orvane-till.exe.
#pragma once

#include <string>

#include "platform/updates/sodium_functions.hpp"

namespace orv::platform {

// Loads the DLL at `path` and finds the functions. The DLL stays loaded for
// the rest of the run once it is found complete.
core::Result<SodiumFunctions> load_sodium_functions_from(const std::wstring& path);

}  // namespace orv::platform
