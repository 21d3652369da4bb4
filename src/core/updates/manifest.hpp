// The release manifest that the update host serves: the offered version, its
// notes and publication time, and the installer's address and signature for
// this platform.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/updates/rfc3339.hpp"
#include "core/updates/semver.hpp"
#include "core/updates/update_log.hpp"
#include "core/util/json.hpp"
#include "core/util/result.hpp"

namespace orv::core {

// The longest version and release notes a manifest may give. Both are logged
// and shown in the menu; a version is a few characters, and notes are a few
// sentences, so anything longer is not a real release. The release command
// refuses the same.
inline constexpr std::size_t kMaxManifestVersionBytes = 64;
inline constexpr std::size_t kMaxManifestNotesBytes = 4096;

struct ReleaseManifest {
  std::string version_text;
  SemVer version;
  std::optional<std::string> notes;
  std::optional<DateTime> pub_date;
  std::string url;        // the installer's download address
  std::string signature;  // base64 of the installer's minisign signature file
};

// Reads a manifest document. `targets` are the names looked up in the
// `platforms` object, in order (e.g. "windows-x86_64-nsis", "windows-x86_64");
// each lookup is logged. Fails with a text naming the member at fault.
Result<ReleaseManifest> read_release_manifest(const Json& document,
                                              const std::vector<std::string>& targets,
                                              const UpdateLog& log);

// The target names to look up, most specific first: system-arch-kind, then
// system-arch.
std::vector<std::string> manifest_targets(std::string_view system, std::string_view arch,
                                          std::string_view bundle_type);

}  // namespace orv::core
