// Fuzzes the decoding of base64 receipt data. Base64 that decodes is the one
// canonical text of its bytes (encoding them again gives it back), and
// accepted receipt data holds 1 to 262,144 bytes.
#include "core/printing/print_data.hpp"
#include "support/base64.hpp"
#include "support/fuzz_check.hpp"

using orv::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = orv::fuzz::text_of(data, size);
  if (const auto bytes = orv::core::decode_base64_strict(text)) {
    const std::string raw(bytes->begin(), bytes->end());
    check(orv::testing::base64(raw) == text);
  }
  const auto print = orv::core::decode_print_data(text);
  if (print) check(!print->empty() && print->size() <= orv::core::kMaxPrintBytes);
  return 0;
}
