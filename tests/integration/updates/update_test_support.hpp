// Helpers for the updater's integration tests: a temporary folder, files,
// base64, and key pairs and signatures made by the real minisign tool.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace orv::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orv-update-test.XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) path_ = buffer.data();
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string base64(const std::string& data) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(data[i]) << 16) |
                 (static_cast<unsigned char>(data[i + 1]) << 8) |
                 static_cast<unsigned char>(data[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i + 1 == data.size()) {
    unsigned v = static_cast<unsigned char>(data[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == data.size()) {
    unsigned v = (static_cast<unsigned char>(data[i]) << 16) |
                 (static_cast<unsigned char>(data[i + 1]) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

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

  static std::optional<MinisignKeys> make(const TempDir& dir, const std::string& name) {
    MinisignKeys keys{dir.file(name + ".pub"), dir.file(name + ".key")};
    if (!run_quietly("minisign -G -W -p " + shell_quote(keys.public_path) + " -s " +
                     shell_quote(keys.secret_path))) {
      return std::nullopt;
    }
    return keys;
  }

  // The public key as the build setting carries it: the key file, base64-encoded.
  std::string setting() const { return base64(read_file(public_path)); }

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
    return read_file(signature_path);
  }
};

}  // namespace orv::test
