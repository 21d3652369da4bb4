// What the updater needs from the OS build's libraries: an HTTP client for
// the manifest and the installer, and the two primitives of minisign
// signatures (Ed25519 and BLAKE2b-512). The HTTP client is libcurl's on Linux,
// run in the download helper (posix/updates/, src/fetch_helper/), and
// WinHTTP's on Windows (windows/updates/); the
// primitives are libsodium's on both (sodium_signature_crypto.cpp beside this
// header), from Debian's package on Linux and the NuGet DLL on Windows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/util/result.hpp"
#include "platform/updates/http_client.hpp"

namespace orv::platform {

// A new HTTP client with the default limits; `read_address` reads addresses
// for a client that splits them itself (WinHTTP), where libcurl reads its own.
std::shared_ptr<core::HttpClient> make_os_http_client(core::HttpAddressReader read_address);

// Fails, saying why, when the cryptography library cannot be reached or
// could not start; nothing below works then.
core::Status signature_crypto_ready();

// Ed25519: whether `signature` is `key`'s over the message.
bool ed25519_verify(const std::array<std::uint8_t, 64>& signature, const std::uint8_t* message,
                    std::size_t size, const std::array<std::uint8_t, 32>& key);

// BLAKE2b with a 512-bit digest and no key, fed in pieces.
class Blake2b512 {
 public:
  Blake2b512();
  ~Blake2b512();
  Blake2b512(const Blake2b512&) = delete;
  Blake2b512& operator=(const Blake2b512&) = delete;

  void update(const std::uint8_t* data, std::size_t size);
  std::array<std::uint8_t, 64> digest();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace orv::platform
