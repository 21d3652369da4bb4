// minisign public keys and signatures, verified with the OS build's
// cryptography library (platform/updates/update_transport.hpp).
//
// A public key is "Ed" + an 8-byte key id + a 32-byte Ed25519 key. A signature
// file holds an untrusted comment, the signature line ("Ed": Ed25519 over the
// file itself; "ED": Ed25519 over the file's BLAKE2b-512 hash) with the key id
// of the signer, a trusted comment and a global signature over the signature
// bytes followed by the trusted comment text. A file verifies only when the
// key ids match and both signatures hold.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/util/result.hpp"

namespace orv::core {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED"
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// The key id as minisign prints it (16 upper-case hex digits).
std::string key_id_text(const MinisignKeyId& id);

// A public key file's text: an "untrusted comment:" line, then the key line.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text);

// The configured verification key: the public key file's text, base64-encoded
// (152 characters); a bare key line is taken as well.
Result<MinisignPublicKey> decode_configured_public_key(std::string_view text);

// A signature file's text (four lines).
Result<MinisignSignature> parse_minisign_signature(std::string_view file_text);

// Standard base64 (RFC 4648, padded), the whole text.
Result<std::string> decode_base64(std::string_view text);

// Checks `data` against the signature and key.
Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                       std::string_view data);

// Same as verify_minisign for the contents of the file at `path`, read in
// pieces when the signature is prehashed.
Status verify_minisign_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                            const std::string& path);

}  // namespace orv::core
