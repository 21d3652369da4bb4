/*
 * Reads the version and installer name out of a trusted comment and decides whether that version
 * may be installed. The comment must name the offered version and rank above the running one.
 * Nothing here verifies a signature, so the caller has to do that before relying on the answer.
 */
#include "core/updates/signed_release.hpp"

namespace orv::core {
namespace {

constexpr std::string_view kProductPrefix = "Orvane Till ";
constexpr std::string_view kFileSeparator = ", file:";

}  // namespace

Result<SignedRelease> parse_signed_release(std::string_view trusted_comment) {
  if (trusted_comment.substr(0, kProductPrefix.size()) != kProductPrefix) {
    return fail(std::string("it does not start with the product name"));
  }
  std::string_view rest = trusted_comment.substr(kProductPrefix.size());
  // A semantic version holds no comma, so the first separator ends it.
  std::size_t separator = rest.find(kFileSeparator);
  if (separator == rest.npos) return fail(std::string("it names no installer file"));
  std::string_view version_text = rest.substr(0, separator);
  // "Orvane Till 1.4.0, file:a.exe" gives the version text "1.4.0" and the file name "a.exe".
  std::string_view file_name = rest.substr(separator + kFileSeparator.size());
  if (file_name.empty()) return fail(std::string("it names no installer file"));
  auto version = parse_semver(version_text);
  if (!version) return fail("its version is not a semantic version: " + version.error());
  return SignedRelease{std::string(version_text), std::move(*version), std::string(file_name)};
}

Status check_signed_version(std::string_view trusted_comment, std::string_view offered_version,
                            const SemVer& current, std::string_view current_text) {
  auto signed_release = parse_signed_release(trusted_comment);
  if (!signed_release) {
    return fail("the installer's signature does not say which version it is (" +
                signed_release.error() + "), so it is not installed");
  }
  const std::string& version = signed_release->version_text;
  // Compared as text, so a difference in build metadata alone is refused too, although 1.4.0+a and
  // 1.4.0+b have equal precedence.
  if (version != offered_version) {
    return fail("the installer is signed as version " + version + ", not the offered version " +
                std::string(offered_version) + ", so it is not installed");
  }
  // Precedence ignores build metadata, so 1.4.0+b does not count as newer than 1.4.0+a.
  if (compare_precedence(signed_release->version, current) <= 0) {
    return fail("the installer is signed as version " + version +
                ", which is not newer than this till's version " + std::string(current_text) +
                ", so it is not installed");
  }
  return success();
}

}  // namespace orv::core
