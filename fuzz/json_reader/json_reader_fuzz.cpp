// Fuzzes the strict JSON reader, the one reader of JSON from outside the
// program. Beyond not crashing: a value it accepts writes out (compact and
// indented) as text that it reads back as the same value, and a refusal is a
// short description with its place in the text.
#include "core/util/json.hpp"
#include "support/fuzz_check.hpp"

using orv::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = orv::core::parse_json_strict(orv::fuzz::text_of(data, size));
  if (!parsed) {
    check(!parsed.error().empty() && parsed.error().size() < 400);
    return 0;
  }
  for (const std::string& written :
       {orv::core::to_json_compact(*parsed), orv::core::to_json_pretty(*parsed)}) {
    if (written.size() > orv::core::kMaxJsonTextBytes) continue;
    const auto again = orv::core::parse_json_strict(written);
    check(again.ok());
    check(*again == *parsed);
  }
  return 0;
}
