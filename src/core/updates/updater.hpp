// The updater: finds the release manifest, decides whether it offers a newer
// version, and downloads, verifies and runs that version's installer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/updates/update_log.hpp"
#include "core/util/json.hpp"
#include "core/util/result.hpp"
#include "platform/updates/http_client.hpp"

namespace orv::core {

struct UpdaterConfig {
  // Manifest addresses, tried in order until one gives a usable document.
  std::vector<std::string> endpoints;
  // The minisign public key file's text, base64-encoded.
  std::string public_key;
  std::string install_mode = "passive";
  std::string current_version;
  // False where the system's package manager installs and updates the
  // program: then nothing looks for, fetches or runs an installer, and the
  // till says how it is updated instead (UpdateService).
  bool installs_itself = true;
  // The platform names used in the address placeholders and the target lookup.
  std::string target = "windows";
  std::string arch = "x86_64";
  std::string bundle_type = "nsis";
  // Extra request headers for every request.
  HttpHeaders headers;
  // The largest installer the updater downloads; a bigger one (or a server
  // that sends without end) fails the install.
  std::uint64_t max_installer_bytes = std::uint64_t{512} * 1024 * 1024;
};

// The largest manifest the updater downloads: what the JSON reader reads at
// most, since a longer one could not be read anyway.
inline constexpr std::uint64_t kMaxManifestBytes = kMaxJsonTextBytes;

// A newer version that the manifest offers.
struct AvailableUpdate {
  std::string version;
  std::string current_version;
  std::optional<std::string> notes;
  std::string download_url;
  std::string signature;  // base64 of the installer's minisign signature file
};

class Updater {
 public:
  virtual ~Updater() = default;
  // No update (nullopt), a newer version, or the error text.
  virtual Result<std::optional<AvailableUpdate>> check() = 0;
  // Downloads the installer into a private folder, calls `on_downloaded`,
  // verifies the signature and only then starts the installer, without
  // waiting for it: success means it is running, and the program should now
  // end so that the installer can replace it. The folder is removed again on
  // every failure; a started installer keeps it, since it runs from there.
  virtual Status download_and_install(const AvailableUpdate& update,
                                      const std::function<void()>& on_downloaded) = 0;
};

// What the updater asks of the OS to keep and start an installer.
struct InstallerSteps {
  std::function<Result<std::string>()> create_download_dir;
  std::string file_name;
  // Starts the installer detached; returns once it runs or has failed to.
  std::function<Status(const std::string& path, std::string_view install_mode)> start;
};

// The OS's own steps (platform/system/installer.hpp).
InstallerSteps system_installer_steps();

// Fails with a text when the configuration cannot work: no endpoint, an
// endpoint that is not http(s), a public key that does not decode, or a
// running version that is not a semantic version.
Result<std::unique_ptr<Updater>> build_updater(const UpdaterConfig& config,
                                               std::shared_ptr<HttpClient> http, UpdateLog log,
                                               InstallerSteps steps);

inline constexpr std::string_view kNoPublicKeyText = "no update public key is set";
inline constexpr std::string_view kNoValidReleaseText =
    "Could not fetch a valid release JSON from the remote";

}  // namespace orv::core
