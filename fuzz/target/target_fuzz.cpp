// Fuzzes reading a printer target from JSON text and the checks every print
// passes. A target read writes back to JSON that reads as the same target; a
// target that passes the checks names a private IPv4 address and a raw
// printing port, or a trimmed name of 1 to 256 characters.
#include <variant>

#include "core/printing/target.hpp"
#include "core/util/text.hpp"
#include "support/fuzz_check.hpp"

using orv::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto target = orv::core::parse_target(orv::fuzz::text_of(data, size));
  if (!target) return 0;
  const auto again = orv::core::target_from_json(orv::core::target_to_json(*target));
  check(again.ok() && *again == *target);
  (void)orv::core::lock_key(*target);
  (void)orv::core::target_label(*target);
  const auto destination = orv::core::check_target(*target);
  if (!destination) return 0;
  if (const auto* network = std::get_if<orv::core::NetworkDestination>(&*destination)) {
    const auto& o = network->address.octets;
    check(o[0] == 10 || (o[0] == 172 && o[1] >= 16 && o[1] <= 31) || (o[0] == 192 && o[1] == 168));
    check(network->port >= 9100 && network->port <= 9109);
  } else {
    const auto& name = std::get<orv::core::InstalledDestination>(*destination).name;
    check(!name.empty() && orv::core::code_point_count(name) <= 256);
    check(orv::core::trim_white_space(name) == name);
  }
  return 0;
}
