// The minisign primitives from libsodium.
#include <sodium.h>

#include <mutex>

#include "platform/updates/update_transport.hpp"

namespace orv::platform {

bool signature_crypto_ready() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = sodium_init() >= 0; });
  return ready;
}

bool ed25519_verify(const std::array<std::uint8_t, 64>& signature, const std::uint8_t* message,
                    std::size_t size, const std::array<std::uint8_t, 32>& key) {
  return crypto_sign_verify_detached(signature.data(), message, size, key.data()) == 0;
}

struct Blake2b512::State {
  crypto_generichash_state hash;
};

Blake2b512::Blake2b512() : state_(std::make_unique<State>()) {
  crypto_generichash_init(&state_->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
}

Blake2b512::~Blake2b512() = default;

void Blake2b512::update(const std::uint8_t* data, std::size_t size) {
  crypto_generichash_update(&state_->hash, data, static_cast<unsigned long long>(size));
}

std::array<std::uint8_t, 64> Blake2b512::digest() {
  static_assert(crypto_generichash_BYTES_MAX == 64);
  std::array<std::uint8_t, 64> out{};
  crypto_generichash_final(&state_->hash, out.data(), out.size());
  return out;
}

}  // namespace orv::platform
