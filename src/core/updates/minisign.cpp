#include "core/updates/minisign.hpp"

#include <sodium.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace orv::core {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

bool sodium_ready() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = sodium_init() >= 0; });
  return ready;
}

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
  if (bytes->size() != 42) return fail(std::string("the public key has the wrong length"));
  if (bytes->compare(0, 2, "Ed") != 0) {
    return fail(std::string("the public key is not an Ed25519 minisign key"));
  }
  MinisignPublicKey key;
  for (std::size_t i = 0; i < 8; ++i) key.key_id[i] = static_cast<std::uint8_t>((*bytes)[2 + i]);
  for (std::size_t i = 0; i < 32; ++i) key.key[i] = static_cast<std::uint8_t>((*bytes)[10 + i]);
  return key;
}

Status check_key_id(const MinisignPublicKey& key, const MinisignSignature& signature) {
  if (key.key_id != signature.key_id) {
    return fail("the installer was signed with another key (key id " +
                key_id_text(signature.key_id) + ", expected " + key_id_text(key.key_id) + ")");
  }
  return success();
}

Status check_signatures(const MinisignPublicKey& key, const MinisignSignature& signature,
                        const unsigned char* message, std::size_t message_size) {
  if (crypto_sign_verify_detached(signature.signature.data(), message, message_size,
                                  key.key.data()) != 0) {
    return fail(std::string("the installer's signature does not match its content"));
  }
  std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0) {
    return fail(std::string("the signature's trusted comment does not match its global signature"));
  }
  return success();
}

}  // namespace

std::string key_id_text(const MinisignKeyId& id) {
  // minisign reads the id as a little-endian number.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = id.size(); i-- > 0;) {
    out += kHex[id[i] >> 4];
    out += kHex[id[i] & 0xF];
  }
  return out;
}

Result<std::string> decode_base64(std::string_view text) {
  if (!sodium_ready()) return fail(std::string("the cryptography library could not start"));
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return fail(std::string("invalid base64 text"));
  }
  out.resize(length);
  return out;
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text) {
  auto lines = split_lines(file_text);
  if (lines.size() < 2 || lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix) {
    return fail(std::string("the public key file must hold a comment line and a key line"));
  }
  return decode_key_line(lines[1]);
}

Result<MinisignPublicKey> decode_configured_public_key(std::string_view text) {
  text = trim_ascii(text);
  if (text.empty()) return fail(std::string("no update public key is set"));
  // A bare key line starts with the base64 of "Ed".
  if (text.substr(0, 2) == "RW") return decode_key_line(text);
  auto file_text = decode_base64(text);
  if (!file_text) return fail("the update public key is not valid base64: " + file_text.error());
  return parse_minisign_public_key(*file_text);
}

Result<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
  auto lines = split_lines(file_text);
  if (lines.size() < 4) return fail(std::string("the signature is incomplete"));
  if (lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix) {
    return fail(std::string("the signature does not start with an untrusted comment"));
  }
  auto sig = decode_base64(trim_ascii(lines[1]));
  if (!sig || sig->size() != 74) return fail(std::string("the signature line is not valid"));
  MinisignSignature out;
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
  if (!sodium_ready()) return fail(std::string("the cryptography library could not start"));
  if (auto id = check_key_id(key, signature); !id) return id;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  if (signature.prehashed) {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, bytes, data.size(), nullptr, 0);
    return check_signatures(key, signature, hash, sizeof hash);
  }
  return check_signatures(key, signature, bytes, data.size());
}

Status verify_minisign_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                            const std::string& path) {
  if (!sodium_ready()) return fail(std::string("the cryptography library could not start"));
  if (auto id = check_key_id(key, signature); !id) return id;
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("could not open the downloaded installer " + path);
  if (!signature.prehashed) {
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail("could not read the downloaded installer " + path);
    return check_signatures(key, signature, reinterpret_cast<const unsigned char*>(data.data()),
                            data.size());
  }
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    std::streamsize got = in.gcount();
    if (got > 0) {
      crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                                static_cast<unsigned long long>(got));
    }
  }
  if (in.bad()) return fail("could not read the downloaded installer " + path);
  unsigned char hash[crypto_generichash_BYTES_MAX];
  crypto_generichash_final(&state, hash, sizeof hash);
  return check_signatures(key, signature, hash, sizeof hash);
}

}  // namespace orv::core
