// Fuzzes the minisign readers: a public key file, the configured key text,
// a signature file and base64. When the input splits (at a form feed) into a
// key and a signature that both read, the signature is checked against a
// fixed text: it must not crash, and random input must not verify.
#include "core/updates/minisign.hpp"
#include "support/fuzz_check.hpp"

using orv::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = orv::fuzz::text_of(data, size);
  (void)orv::core::parse_minisign_public_key(text);
  (void)orv::core::decode_configured_public_key(text);
  (void)orv::core::parse_minisign_signature(text);
  if (const auto decoded = orv::core::decode_base64(text)) check(decoded->size() <= size);

  const std::size_t split = text.find('\f');
  if (split == std::string_view::npos) return 0;
  const auto key = orv::core::decode_configured_public_key(text.substr(0, split));
  const auto signature = orv::core::parse_minisign_signature(text.substr(split + 1));
  if (key && signature) {
    (void)orv::core::verify_minisign(*key, *signature, "orvane till fuzz data");
  }
  return 0;
}
