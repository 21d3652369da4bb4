/*
 * Reads minisign public keys and signatures and checks an installer against them. Text is split
 * into lines, decoded from base64 and cut into fixed byte fields, with every length checked before
 * the fields are copied. Both verify functions then follow the same order: start the cryptography
 * library, compare key ids, build the signed message (the data itself or its BLAKE2b-512 digest),
 * and check the two signatures. The first step that fails gives the error text.
 */
#include "core/updates/minisign.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/util/base64.hpp"
#include "platform/updates/update_transport.hpp"

namespace orv::core {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
// Ends with a space, unlike the prefix above, because the text right after it is signed and must
// be cut out exactly.
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Splits into lines, dropping a carriage return before each line feed and a
// last empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == text.npos ? text.npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == text.npos) break;
    start = end + 1;
  }
  return lines;
}

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) {
    s.remove_prefix(1);
  }
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

Result<MinisignPublicKey> decode_key_line(std::string_view line) {
  auto bytes = decode_base64(trim_ascii(line));
  if (!bytes) return fail("the public key is not valid base64: " + bytes.error());
  // 2 bytes of algorithm, 8 of key id and 32 of key make 42, which is why the copies below start
  // at 2 and 10.
  if (bytes->size() != 42) return fail(std::string("the public key has the wrong length"));
  if (bytes->compare(0, 2, "Ed") != 0) {
    return fail(std::string("the public key is not an Ed25519 minisign key"));
  }
  MinisignPublicKey key;
  for (std::size_t i = 0; i < 8; ++i) key.key_id[i] = static_cast<std::uint8_t>((*bytes)[2 + i]);
  for (std::size_t i = 0; i < 32; ++i) key.key[i] = static_cast<std::uint8_t>((*bytes)[10 + i]);
  return key;
}

Status crypto_ready() {
  auto ready = platform::signature_crypto_ready();
  if (!ready) return fail("the cryptography library could not start: " + ready.error());
  return success();
}

// The id is only a label that gives a clearer error for a wrong key; the proof comes from
// check_signatures.
Status check_key_id(const MinisignPublicKey& key, const MinisignSignature& signature) {
  if (key.key_id != signature.key_id) {
    return fail("the installer was signed with another key (key id " +
                key_id_text(signature.key_id) + ", expected " + key_id_text(key.key_id) + ")");
  }
  return success();
}

Status check_signatures(const MinisignPublicKey& key, const MinisignSignature& signature,
                        const std::uint8_t* message, std::size_t message_size) {
  if (!platform::ed25519_verify(signature.signature, message, message_size, key.key)) {
    return fail(std::string("the installer's signature does not match its content"));
  }
  // The global signature covers the 64 signature bytes followed by the trusted comment, so a
  // comment changed or taken from another signature fails here even though the data itself
  // matched.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (!platform::ed25519_verify(signature.global_signature, global.data(), global.size(), key.key)) {
    return fail(std::string("the signature's trusted comment does not match its global signature"));
  }
  return success();
}

}  // namespace

std::string key_id_text(const MinisignKeyId& id) {
  // minisign reads the id as a little-endian number.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Runs from the last byte to the first: 01 02 03 04 05 06 07 08 is shown as 0807060504030201.
  // The index is unsigned, so it is tested before it is lowered.
  for (std::size_t i = id.size(); i-- > 0;) {
    out += kHex[id[i] >> 4];
    out += kHex[id[i] & 0xF];
  }
  return out;
}

// The string holds raw bytes, zeros included, so callers go by its size.
Result<std::string> decode_base64(std::string_view text) {
  auto bytes = decode_base64_strict(text);
  if (!bytes) return fail(std::string("invalid base64 text"));
  return std::string(bytes->begin(), bytes->end());
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text) {
  auto lines = split_lines(file_text);
  if (lines.size() < 2 || lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix) {
    return fail(std::string("the public key file must hold a comment line and a key line"));
  }
  return decode_key_line(lines[1]);
}

// Takes either a bare key line or a whole public key file encoded as base64. The two cannot be
// confused: a file has to start with "untrusted comment:", whose base64 begins with "dW".
Result<MinisignPublicKey> decode_configured_public_key(std::string_view text) {
  text = trim_ascii(text);
  if (text.empty()) return fail(std::string("no update public key is set"));
  // A bare key line starts with the base64 of "Ed".
  if (text.substr(0, 2) == "RW") return decode_key_line(text);
  auto file_text = decode_base64(text);
  if (!file_text) return fail("the update public key is not valid base64: " + file_text.error());
  return parse_minisign_public_key(*file_text);
}

// Expects the plain text of the signature file: untrusted comment, signature, trusted comment,
// global signature. A base64 copy, as the manifest carries it, has to be decoded first. Lines
// after the fourth are ignored.
Result<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
  auto lines = split_lines(file_text);
  if (lines.size() < 4) return fail(std::string("the signature is incomplete"));
  if (lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix) {
    return fail(std::string("the signature does not start with an untrusted comment"));
  }
  auto sig = decode_base64(trim_ascii(lines[1]));
  // 2 bytes of algorithm, 8 of key id and 64 of signature make 74.
  if (!sig || sig->size() != 74) return fail(std::string("the signature line is not valid"));
  MinisignSignature out;
  // The case of the second letter decides what was signed: "Ed" the data itself, "ED" its
  // BLAKE2b-512 digest.
  if (sig->compare(0, 2, "Ed") == 0) {
    out.prehashed = false;
  } else if (sig->compare(0, 2, "ED") == 0) {
    out.prehashed = true;
  } else {
    return fail(std::string("the signature uses an unsupported algorithm"));
  }
  for (std::size_t i = 0; i < 8; ++i) out.key_id[i] = static_cast<std::uint8_t>((*sig)[2 + i]);
  for (std::size_t i = 0; i < 64; ++i) {
    out.signature[i] = static_cast<std::uint8_t>((*sig)[10 + i]);
  }
  if (lines[2].substr(0, kTrustedPrefix.size()) != kTrustedPrefix) {
    return fail(std::string("the signature has no trusted comment"));
  }
  // Not trimmed, since a lost trailing space would make the global signature fail.
  out.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  auto global = decode_base64(trim_ascii(lines[3]));
  if (!global || global->size() != 64) {
    return fail(std::string("the signature's global signature is not valid"));
  }
  for (std::size_t i = 0; i < 64; ++i) {
    out.global_signature[i] = static_cast<std::uint8_t>((*global)[i]);
  }
  return out;
}

Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                       std::string_view data) {
  if (auto ready = crypto_ready(); !ready) return ready;
  if (auto id = check_key_id(key, signature); !id) return id;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  if (signature.prehashed) {
    platform::Blake2b512 hash;
    hash.update(bytes, data.size());
    const auto digest = hash.digest();
    return check_signatures(key, signature, digest.data(), digest.size());
  }
  return check_signatures(key, signature, bytes, data.size());
}

Status verify_minisign_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                            const std::string& path) {
  if (auto ready = crypto_ready(); !ready) return ready;
  if (auto id = check_key_id(key, signature); !id) return id;
  // The path is UTF-8; on Windows a narrow path would be read in the ANSI
  // code page and miss a folder with other letters in its name.
  std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())),
                   std::ios::binary);
  if (!in) return fail("could not open the downloaded installer " + path);
  // Ed25519 needs the whole message at once, so without a digest the full installer is held in
  // memory. The prehashed path below needs only its 64 KiB buffer.
  if (!signature.prehashed) {
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail("could not read the downloaded installer " + path);
    return check_signatures(key, signature, reinterpret_cast<const std::uint8_t*>(data.data()),
                            data.size());
  }
  platform::Blake2b512 hash;
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read usually comes up short and sets the fail state, yet its bytes still count: a
    // file of 100,000 bytes arrives as 65,536 and then 34,464.
    std::streamsize got = in.gcount();
    if (got > 0) {
      hash.update(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                  static_cast<std::size_t>(got));
    }
  }
  // Reaching the end also leaves the stream in a fail state, so only bad() tells a read error from
  // a normal end.
  if (in.bad()) return fail("could not read the downloaded installer " + path);
  const auto digest = hash.digest();
  return check_signatures(key, signature, digest.data(), digest.size());
}

}  // namespace orv::core
