// Fuzzes the reader of the settings file. Settings it accepts are written in
// the file's fixed layout and read back unchanged.
#include "core/settings/local_settings.hpp"
#include "support/fuzz_check.hpp"

using orv::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto settings = orv::core::parse_settings_file_text(orv::fuzz::text_of(data, size));
  if (!settings) {
    check(!settings.error().empty());
    return 0;
  }
  const auto again = orv::core::parse_settings_file_text(orv::core::settings_file_text(*settings));
  check(again.ok());
  check(*again == *settings);
  return 0;
}
