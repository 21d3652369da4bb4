// What the portable UTS #46 processing costs against ICU's, in the same run,
// on the same inputs: typical international host names (a few labels, some
// Punycode to produce) and longer mixed-script ones. Prints the time of each
// and the ratio portable / ICU.
#include <unicode/uidna.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/url/uts46.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The literal is split after \xBC because a hex escape takes every hex digit that follows, so the
// c of "cher" would otherwise join it.
const std::vector<std::string> kHosts = {
    "b\xC3\xBC" "cher.example", "fa\xC3\x9F.de", "\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A.example",
    "\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88",
    "www.\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84",
    "\xEF\xBC\xB7\xEF\xBC\xB7\xEF\xBC\xB7.shop-\xC3\xA9t\xC3\xA9.fr",
    "xn--bcher-kva.caf\xC3\xA9.example",
    "\xE0\xA4\x95\xE0\xA5\x8D\xE2\x80\x8D\xE0\xA4\xB7.\xED\x95\x9C\xEA\xB5\xAD.kr"};

// Times `rounds` passes over kHosts. `convert` must return something that tests as a bool and has
// size() behind ->, as std::optional<std::string> does.
double seconds_for(int rounds, const auto& convert) {
  std::size_t sink = 0;
  const auto start = Clock::now();
  for (int round = 0; round < rounds; ++round) {
    for (const auto& host : kHosts) {
      auto result = convert(host);
      // A rejected host adds 1, so failures are timed along with the rest and are not reported.
      sink += result ? result->size() : 1;
    }
  }
  const std::chrono::duration<double> elapsed = Clock::now() - start;
  if (sink == 0) std::puts("");  // keeps the work from being optimised away
  return elapsed.count();
}

}  // namespace

int main() {
  UErrorCode status = U_ZERO_ERROR;
  // Opened once, outside the timed loops, and shared by every ICU conversion. Nontransitional
  // processing keeps the sharp s, so the second host becomes xn--fa-hia.de and not fass.de.
  UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                    UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                &status);
  if (U_FAILURE(status)) return 1;
  auto icu = [idna](const std::string& host) -> std::optional<std::string> {
    char out[512];
    UErrorCode error = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length = uidna_nameToASCII_UTF8(idna, host.data(), static_cast<int32_t>(host.size()),
                                                  out, sizeof out, &info, &error);
    // ICU reports call failures, such as a result too long for `out`, in `error`, but an invalid
    // name only in info.errors, so both need checking.
    if (U_FAILURE(error) || info.errors != 0) return std::nullopt;
    return std::string(out, static_cast<std::size_t>(length));
  };
  auto portable = [](const std::string& host) { return orv::core::idna::uts46_to_ascii(host); };

  constexpr int kRounds = 20000;
  // 2,000 passes each, with the times thrown away, so that first-use costs stay out of the
  // measured runs.
  seconds_for(kRounds / 10, icu);  // warm-up
  seconds_for(kRounds / 10, portable);
  const double icu_seconds = seconds_for(kRounds, icu);
  const double portable_seconds = seconds_for(kRounds, portable);
  // 20,000 rounds of 8 hosts make 160,000 conversions, so a run of 0.16 s prints as 1.00 us.
  const double conversions = static_cast<double>(kRounds) * static_cast<double>(kHosts.size());
  std::printf("ICU:      %.2f us a host\n", icu_seconds / conversions * 1e6);
  std::printf("portable: %.2f us a host\n", portable_seconds / conversions * 1e6);
  std::printf("ratio portable / ICU: %.2f\n", portable_seconds / icu_seconds);
  uidna_close(idna);
  return 0;
}
