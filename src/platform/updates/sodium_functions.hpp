// The libsodium functions the signature check calls, reached through one
// table. libsodium is linked in on both OSes (statically on Windows, so the
// program needs neither a DLL nor the Visual C++ runtime).
#pragma once

#include <sodium.h>

#include "core/util/result.hpp"

namespace orv::platform {

struct SodiumFunctions {
  decltype(&sodium_init) init = nullptr;
  decltype(&crypto_sign_verify_detached) sign_verify_detached = nullptr;
  decltype(&crypto_generichash_init) generichash_init = nullptr;
  decltype(&crypto_generichash_update) generichash_update = nullptr;
  decltype(&crypto_generichash_final) generichash_final = nullptr;
};

// The table, or why libsodium cannot be reached.
core::Result<SodiumFunctions> load_sodium_functions();

}  // namespace orv::platform
