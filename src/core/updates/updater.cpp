/*
 * Finds a newer release, then fetches, verifies and starts its installer. build_updater checks the
 * settings and parses the key and the running version once, so ManifestUpdater starts out with
 * usable values. Its check() goes through the endpoints and returns an AvailableUpdate, which the
 * caller passes to download_and_install(). That method orders its steps so that cheap checks come
 * before the download and the file's signature is verified before the installer starts. The HTTP
 * client and the installer steps are passed in, so this code does no network access or process
 * start of its own.
 */
#include "core/updates/updater.hpp"

#include <filesystem>
#include <system_error>

#include "core/updates/endpoint.hpp"
#include "core/updates/manifest.hpp"
#include "core/updates/minisign.hpp"
#include "core/updates/semver.hpp"
#include "core/updates/signed_release.hpp"
#include "core/util/text.hpp"
#include "platform/system/installer.hpp"

namespace orv::core {
namespace {

// Header names are compared without regard to case, so a configured "accept" also counts as
// "Accept" and no second one is added.
bool has_header(const HttpHeaders& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (equals_ignoring_ascii_case(header.first, name)) return true;
  }
  return false;
}

// An http or https URL with something after the scheme's slashes.
bool is_http_url(std::string_view url) {
  auto starts = [&](std::string_view prefix) {
    return url.size() > prefix.size() && starts_with_ignoring_ascii_case(url, prefix);
  };
  return starts("http://") || starts("https://");
}

// Removes the download folder when the install attempt fails, however it
// fails; a started installer keeps it (`keep`).
class FolderRemover {
 public:
  explicit FolderRemover(std::string path) : path_(std::move(path)) {}
  void keep() { path_.clear(); }
  ~FolderRemover() {
    if (path_.empty()) return;
    // With the error code, a file system failure is not thrown out of the destructor. The path is
    // passed as char8_t text so that it is read as UTF-8 on Windows too, not in the local code
    // page.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(std::u8string(path_.begin(), path_.end())),
                                ignored);
  }
  FolderRemover(const FolderRemover&) = delete;
  FolderRemover& operator=(const FolderRemover&) = delete;

 private:
  std::string path_;
};

class ManifestUpdater : public Updater {
 public:
  ManifestUpdater(UpdaterConfig config, SemVer current, MinisignPublicKey key,
                  std::shared_ptr<HttpClient> http, UpdateLog log, InstallerSteps steps)
      : config_(std::move(config)),
        current_(std::move(current)),
        key_(key),
        http_(std::move(http)),
        log_(std::move(log)),
        steps_(std::move(steps)) {}

  // An endpoint that gives no answer, a status outside 200 to 299 or a body that is not JSON is
  // logged and the next one is tried. Status 204, a manifest that cannot be read and a manifest
  // with a readable version each end the search at that endpoint. If the list runs out, the result
  // is the error text and not "no update".
  Result<std::optional<AvailableUpdate>> check() override {
    EndpointValues values{config_.current_version, config_.target, config_.arch,
                          config_.bundle_type};
    // A copy, so that the default Accept header goes to the manifest requests alone; the installer
    // download sends the configured headers as they are.
    HttpHeaders headers = config_.headers;
    if (!has_header(headers, "Accept")) headers.emplace_back("Accept", "application/json");
    auto targets = manifest_targets(config_.target, config_.arch, config_.bundle_type);

    for (const auto& endpoint : config_.endpoints) {
      std::string url = fill_endpoint_placeholders(endpoint, values);
      auto response = http_->get(url, headers, kMaxManifestBytes);
      if (!response) {
        log_(log::Level::Warn, "update endpoint gave no usable answer: " + response.error());
        continue;
      }
      // This test must come before the one for 200 to 299, which would let 204 through to the JSON
      // reader with a body that holds no document.
      if (response->status == 204) {
        log_(log::Level::Info, "update endpoint returned 204 No Content");
        return std::optional<AvailableUpdate>{};
      }
      if (response->status < 200 || response->status > 299) {
        log_(log::Level::Warn, "update endpoint did not respond with a successful status code");
        continue;
      }
      auto document = parse_json_strict(response->body);
      if (!document) {
        log_(log::Level::Warn, "update endpoint did not return a JSON document");
        continue;
      }
      auto manifest = read_release_manifest(*document, targets, log_);
      // Once an endpoint returns JSON, an error in its manifest is the result of the whole check;
      // later endpoints are not asked.
      if (!manifest) return fail(manifest.error());
      // An equal version counts as no update as well: running 1.4.0 with 1.4.0 or 1.3.9 offered
      // gives nullopt, while 1.4.1 goes on.
      if (compare_precedence(manifest->version, current_) <= 0) {
        return std::optional<AvailableUpdate>{};
      }
      return std::optional<AvailableUpdate>(
          AvailableUpdate{manifest->version_text, config_.current_version, manifest->notes,
                          manifest->url, manifest->signature});
    }
    return fail(std::string(kNoValidReleaseText));
  }

  Status download_and_install(const AvailableUpdate& update,
                              const std::function<void()>& on_downloaded) override {
    // The signature is read before anything is fetched, so a bad one costs
    // no download.
    auto signature_text = decode_base64(update.signature);
    if (!signature_text) {
      return fail("the update's signature is not valid base64: " + signature_text.error());
    }
    auto signature = parse_minisign_signature(*signature_text);
    if (!signature) return fail("the update's signature is not valid: " + signature.error());
    // The manifest is not signed; the signature's trusted comment is. What
    // is installed is the version the comment names, so a manifest cannot
    // pass off an older release as a newer one. The comment is checked
    // against the key with the installer, after the download.
    if (auto vouched = check_signed_version(signature->trusted_comment, update.version, current_,
                                            config_.current_version);
        !vouched) {
      return vouched;
    }
    if (!is_http_url(update.download_url)) {
      return fail("the update's download address is not an http or https address: " +
                  update.download_url);
    }

    auto folder = steps_.create_download_dir();
    if (!folder) return fail(folder.error());
    // Created right after the folder, so each return below removes it until keep() is called.
    FolderRemover remover(*folder);
    std::string path = *folder + "/" + steps_.file_name;

    auto status =
        http_->download(update.download_url, config_.headers, path, config_.max_installer_bytes);
    // Two kinds of failure are told apart: no usable transfer gives an error, while a server's
    // refusal arrives as a status and would leave an error page where the installer should be.
    if (!status) return fail("could not download the installer: " + status.error());
    if (*status < 200 || *status > 299) {
      return fail("could not download the installer: the server answered with status " +
                  std::to_string(*status));
    }
    // Called before verification, so it reports the end of the transfer and does not mean that the
    // installer was accepted. It may be empty.
    if (on_downloaded) on_downloaded();

    // Must stay between the download and the start: it checks the stored file, at the same path
    // that is started next, against the configured key.
    if (auto verified = verify_minisign_file(key_, *signature, path); !verified) {
      return fail("the installer's signature could not be verified: " + verified.error());
    }
    auto started = steps_.start(path, config_.install_mode);
    if (!started) return started;
    // The installer runs from this folder now; it is the installer's to use.
    remover.keep();
    return success();
  }

 private:
  UpdaterConfig config_;
  SemVer current_;
  MinisignPublicKey key_;
  std::shared_ptr<HttpClient> http_;
  UpdateLog log_;
  InstallerSteps steps_;
};

}  // namespace

InstallerSteps system_installer_steps() {
  return InstallerSteps{platform::create_private_download_dir, platform::installer_file_name(),
                        platform::start_installer};
}

// Settings are checked in a fixed order and the first problem is returned, so with several faults
// the caller sees one text. All endpoints are checked up front, including those that check() might
// not reach.
Result<std::unique_ptr<Updater>> build_updater(const UpdaterConfig& config,
                                               std::shared_ptr<HttpClient> http, UpdateLog log,
                                               InstallerSteps steps) {
  if (config.endpoints.empty()) return fail(std::string("no update endpoint is set"));
  for (const auto& endpoint : config.endpoints) {
    if (!is_http_url(endpoint)) {
      return fail("the update endpoint is not an http or https address: " + endpoint);
    }
  }
  if (config.public_key.empty()) return fail(std::string(kNoPublicKeyText));
  auto key = decode_configured_public_key(config.public_key);
  if (!key) return fail("the update public key is not valid: " + key.error());
  auto current = parse_semver(config.current_version);
  if (!current) {
    return fail("the application version " + config.current_version +
                " is not a semantic version: " + current.error());
  }
  if (!http) return fail(std::string("no HTTP client for the updater"));
  if (!steps.create_download_dir || !steps.start || steps.file_name.empty()) {
    return fail(std::string("no way to store and start an installer"));
  }
  // The updater gets its own copy of the settings, so the caller's `config` need not outlive this
  // call.
  std::unique_ptr<Updater> updater = std::make_unique<ManifestUpdater>(
      config, std::move(*current), *key, std::move(http), std::move(log), std::move(steps));
  return updater;
}

}  // namespace orv::core
