/*
 * Checks a release manifest member by member and copies it into a ReleaseManifest, stopping at the
 * first fault, so a caller gets either a whole manifest or an error text. Version, notes and date
 * come from the top level; the installer's address and signature come from the first matching
 * platform entry, or from the top level when there is no platforms object. The string helpers give
 * missing and mistyped members their wording.
 */
#include "core/updates/manifest.hpp"

namespace orv::core {
namespace {

std::string not_set(std::string_view member) {
  return "the `" + std::string(member) + "` field was not set on the updater response";
}

std::string wrong_type(std::string_view member, std::string_view expected) {
  return "invalid type for `" + std::string(member) + "`: expected " + std::string(expected);
}

// A member that must be a string when present; null counts as absent.
Result<std::optional<std::string>> optional_string(const Json& object, std::string_view member) {
  auto it = object.find(std::string(member));
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return fail(wrong_type(member, "a string"));
  return std::optional<std::string>(it->get<std::string>());
}

// The outer result carries a type error, the inner optional says whether the member was there. An
// empty string counts as set.
Result<std::string> required_string(const Json& object, std::string_view member) {
  auto value = optional_string(object, member);
  if (!value) return fail(value.error());
  if (!*value) return fail(not_set(member));
  return std::move(**value);
}

std::string list_text(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += "\"" + names[i] + "\"";
  }
  return out + "]";
}

}  // namespace

std::vector<std::string> manifest_targets(std::string_view system, std::string_view arch,
                                          std::string_view bundle_type) {
  // "windows", "x86_64" and "nsis" give "windows-x86_64-nsis", then "windows-x86_64". The order
  // matters, since the first name found wins.
  std::string base = std::string(system) + "-" + std::string(arch);
  return {base + "-" + std::string(bundle_type), base};
}

Result<ReleaseManifest> read_release_manifest(const Json& document,
                                              const std::vector<std::string>& targets,
                                              const UpdateLog& log) {
  if (!document.is_object()) return fail(std::string("the updater response is not a JSON object"));
  ReleaseManifest out;

  auto version = required_string(document, "version");
  if (!version) return fail(version.error());
  // The limit is checked before parsing and counts bytes: 64 pass, 65 fail.
  if (version->size() > kMaxManifestVersionBytes) {
    return fail("invalid value for `version`: longer than " +
                std::to_string(kMaxManifestVersionBytes) + " characters");
  }
  auto parsed = parse_semver(*version);
  if (!parsed) return fail("invalid value for `version`: " + parsed.error());
  // The text is moved out only after parse_semver has read it, and is kept just as the manifest
  // spells it.
  out.version_text = std::move(*version);
  out.version = std::move(*parsed);

  auto notes = optional_string(document, "notes");
  if (!notes) return fail(notes.error());
  if (*notes && (*notes)->size() > kMaxManifestNotesBytes) {
    return fail("invalid value for `notes`: longer than " +
                std::to_string(kMaxManifestNotesBytes) + " bytes");
  }
  out.notes = std::move(*notes);

  auto pub_date = optional_string(document, "pub_date");
  if (!pub_date) return fail(pub_date.error());
  if (*pub_date) {
    auto when = parse_rfc3339(**pub_date);
    if (!when) return fail("invalid value for `pub_date`: " + when.error());
    out.pub_date = *when;
  }

  auto platforms = document.find("platforms");
  // Points into the document rather than copying, and stays on the top level when `platforms` is
  // absent or null.
  const Json* source = &document;
  if (platforms != document.end() && !platforms->is_null()) {
    if (!platforms->is_object()) return fail(wrong_type("platforms", "an object"));
    // From here null means that no target was found. An empty `platforms` object therefore fails,
    // even if the top level holds a `url`.
    source = nullptr;
    for (const auto& target : targets) {
      log(log::Level::Info, "Searching for updater target '" + target + "' in release data");
      auto entry = platforms->find(target);
      if (entry != platforms->end()) {
        // A match of the wrong type ends the search with an error; the less specific target is not
        // tried. The same holds for a matching entry without `url` or `signature`, which fails
        // below.
        if (!entry->is_object()) {
          return fail(wrong_type("platforms." + target, "an object with `url` and `signature`"));
        }
        source = &*entry;
        break;
      }
    }
    if (!source) {
      return fail("None of the fallback platforms `" + list_text(targets) +
                  "` were found in the response `platforms` object");
    }
  }

  auto url = required_string(*source, "url");
  if (!url) return fail(url.error());
  out.url = std::move(*url);
  auto signature = required_string(*source, "signature");
  if (!signature) return fail(signature.error());
  out.signature = std::move(*signature);
  return out;
}

}  // namespace orv::core
