// Helpers for the updater's integration tests: key pairs and signatures made
// by the real minisign tool, on top of the shared folder and base64 helpers.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <optional>
#include <string>

#include "support/base64.hpp"
#include "support/temp_folder.hpp"

namespace orv::testing {

using orv::testing::base64;

inline std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

inline bool run_quietly(const std::string& command) {
  int status = std::system((command + " </dev/null >/dev/null 2>&1").c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool minisign_available() {
  return run_quietly("minisign -v");
}

// A fresh minisign key pair without a password.
struct MinisignKeys {
  std::string public_path;
  std::string secret_path;

  static std::optional<MinisignKeys> make(const TempFolder& dir, const std::string& name) {
    MinisignKeys keys{dir.file(name + ".pub"), dir.file(name + ".key")};
    if (!run_quietly("minisign -G -W -p " + shell_quote(keys.public_path) + " -s " +
                     shell_quote(keys.secret_path))) {
      return std::nullopt;
    }
    return keys;
  }

  // The public key as the build setting carries it: the key file, base64-encoded.
  std::string setting() const { return base64(read_bytes(public_path)); }

  // The signature file's text for `path`; `legacy` signs the file itself
  // instead of its hash.
  std::optional<std::string> sign(const std::string& path, const std::string& trusted_comment,
                                  bool legacy = false) const {
    std::string signature_path = path + ".minisig";
    if (!run_quietly(std::string("minisign -S") + (legacy ? " -l" : "") + " -s " +
                     shell_quote(secret_path) + " -m " + shell_quote(path) + " -x " +
                     shell_quote(signature_path) + " -t " + shell_quote(trusted_comment))) {
      return std::nullopt;
    }
    return read_bytes(signature_path);
  }
};

}  // namespace orv::testing
