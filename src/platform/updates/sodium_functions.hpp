// The libsodium functions the signature check calls, reached through one
// table: linked in on Linux; on Windows loaded from the libsodium.dll beside
// the program when first needed, so that a missing DLL (or the Visual C++
// runtime it needs) costs the till its updates, not its start.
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
