// Fuzzes RFC 3339 time parsing: every accepted time has its fields in range.
#include "core/updates/rfc3339.hpp"
#include "support/fuzz_check.hpp"

using orv::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto time = orv::core::parse_rfc3339(orv::fuzz::text_of(data, size));
  if (!time) return 0;
  check(time->month >= 1 && time->month <= 12);
  check(time->day >= 1 && time->day <= 31);
  check(time->hour >= 0 && time->hour <= 23);
  check(time->minute >= 0 && time->minute <= 59);
  // 60 is allowed because RFC 3339 has leap seconds.
  check(time->second >= 0 && time->second <= 60);
  check(time->nanosecond < 1000000000u);
  // Both bounds are exclusive: an offset of 23:59 is 1439 minutes and passes, while 24:00 is 1440
  // and stops the run, with either sign.
  check(time->offset_minutes > -24 * 60 && time->offset_minutes < 24 * 60);
  return 0;
}
