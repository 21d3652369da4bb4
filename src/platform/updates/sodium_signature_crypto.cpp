// The minisign primitives from libsodium, through the table of its functions.
#include <mutex>

#include "platform/updates/sodium_functions.hpp"
#include "platform/updates/update_transport.hpp"

namespace orv::platform {
namespace {

// Loaded and started once, on first use.
const core::Result<SodiumFunctions>& sodium() {
  static std::once_flag once;
  static core::Result<SodiumFunctions> loaded = core::fail(std::string("not loaded"));
  std::call_once(once, [] {
    loaded = load_sodium_functions();
    if (loaded && loaded->init() < 0) loaded = core::fail(std::string("libsodium could not start"));
  });
  return loaded;
}

}  // namespace

core::Status signature_crypto_ready() {
  const auto& functions = sodium();
  if (!functions) return core::fail(functions.error());
  return core::success();
}

bool ed25519_verify(const std::array<std::uint8_t, 64>& signature, const std::uint8_t* message,
                    std::size_t size, const std::array<std::uint8_t, 32>& key) {
  const auto& functions = sodium();
  return functions &&
         functions->sign_verify_detached(signature.data(), message, size, key.data()) == 0;
}

struct Blake2b512::State {
  crypto_generichash_state hash;
};

// Without libsodium the state stays unused: signature_crypto_ready() has
// already failed the check, and no digest is made.
Blake2b512::Blake2b512() : state_(std::make_unique<State>()) {
  if (const auto& functions = sodium()) {
    functions->generichash_init(&state_->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
  }
}

Blake2b512::~Blake2b512() = default;

void Blake2b512::update(const std::uint8_t* data, std::size_t size) {
  if (const auto& functions = sodium()) {
    functions->generichash_update(&state_->hash, data, static_cast<unsigned long long>(size));
  }
}

std::array<std::uint8_t, 64> Blake2b512::digest() {
  static_assert(crypto_generichash_BYTES_MAX == 64);
  std::array<std::uint8_t, 64> out{};
  if (const auto& functions = sodium()) {
    functions->generichash_final(&state_->hash, out.data(), out.size());
  }
  return out;
}

}  // namespace orv::platform
