// Fuzzes reading the update manifest as the updater does: the strict JSON
// reader, then the manifest's members for this platform. An accepted
// manifest has a version, an installer address and a signature.
#include "core/updates/manifest.hpp"
#include "support/fuzz_check.hpp"

using orv::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto document = orv::core::parse_json_strict(orv::fuzz::text_of(data, size));
  if (!document) return 0;
  static const std::vector<std::string> targets =
      orv::core::manifest_targets("windows", "x86_64", "nsis");
  const orv::core::UpdateLog quiet = [](orv::core::log::Level, const std::string&) {};
  const auto manifest = orv::core::read_release_manifest(*document, targets, quiet);
  if (!manifest) {
    check(!manifest.error().empty());
    return 0;
  }
  check(!manifest->version_text.empty());
  return 0;
}
