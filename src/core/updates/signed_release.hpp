// The version an installer's signature vouches for. The release command signs
// every installer with the trusted comment "Orvane Till {version},
// file:{installer name}", and the trusted comment is covered by the
// signature's global signature: once the signature verifies, that version is
// what the installer really is, whatever the (unsigned) manifest claims.
#pragma once

#include <string>
#include <string_view>

#include "core/updates/semver.hpp"
#include "core/util/result.hpp"

namespace orv::core {

struct SignedRelease {
  std::string version_text;
  SemVer version;
  std::string file_name;
};

// Reads a trusted comment in exactly the release command's form; anything
// else fails.
Result<SignedRelease> parse_signed_release(std::string_view trusted_comment);

// Fails, saying why the installer is not installed, unless the trusted
// comment names exactly the offered version and that version is newer than
// the running one: an older or equal release is never installed, whatever
// the manifest offers.
Status check_signed_version(std::string_view trusted_comment, std::string_view offered_version,
                            const SemVer& current, std::string_view current_text);

}  // namespace orv::core
