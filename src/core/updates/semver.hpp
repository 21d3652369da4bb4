// Semantic versions (major.minor.patch, optional pre-release and build parts)
// and their precedence, for deciding whether an offered version is newer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/result.hpp"

namespace orv::core {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers, empty for a release
  std::vector<std::string> build;        // build metadata; never affects precedence
};

// Parses a version strictly: no leading "v", no white space, no leading zeros
// in numbers or numeric pre-release identifiers, no empty identifiers.
Result<SemVer> parse_semver(std::string_view text);

// Precedence: negative when a < b, zero when equal, positive when a > b.
// Build metadata is ignored, so 1.0.0+a and 1.0.0+b are equal.
int compare_precedence(const SemVer& a, const SemVer& b);

}  // namespace orv::core
