// libsodium is linked in: the table holds its functions directly.
#include "platform/updates/sodium_functions.hpp"

namespace orv::platform {

core::Result<SodiumFunctions> load_sodium_functions() {
  SodiumFunctions functions;
  functions.init = &sodium_init;
  functions.sign_verify_detached = &crypto_sign_verify_detached;
  functions.generichash_init = &crypto_generichash_init;
  functions.generichash_update = &crypto_generichash_update;
  functions.generichash_final = &crypto_generichash_final;
  return functions;
}

}  // namespace orv::platform
