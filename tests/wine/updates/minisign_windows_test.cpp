// The updater's signature check on the libsodium linked into the Windows
// program, with keys and signatures the real minisign tool made for this run
// (run_windows_tests.sh hands their folder over in ORV_TEST_MINISIGN_DIR): a
// signed installer verifies, over its hash and as a whole; a changed byte, a
// changed trusted comment and another key's signature do not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/updates/minisign.hpp"
#include "platform/updates/update_transport.hpp"
#include "support/base64.hpp"
#include "support/temp_folder.hpp"

namespace orv::core {
namespace {

namespace fs = std::filesystem;

std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The minisign folder of this run: a Linux path, which Wine shows on drive Z.
std::optional<fs::path> fixtures() {
  const char* dir = std::getenv("ORV_TEST_MINISIGN_DIR");
  if (dir == nullptr || *dir == '\0') return std::nullopt;
  return fs::path(std::string("Z:") + dir);
}

// `text` with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

class MinisignOnWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    auto found = fixtures();
    if (!found) GTEST_SKIP() << "ORV_TEST_MINISIGN_DIR is not set (run_windows_tests.sh sets it)";
    dir = *found;
    auto ready = platform::signature_crypto_ready();
    ASSERT_TRUE(ready.ok()) << ready.error();
    auto parsed_key = decode_configured_public_key(testing::base64(read_file(dir / "till.pub")));
    ASSERT_TRUE(parsed_key.ok()) << parsed_key.error();
    key = *parsed_key;
    installer = read_file(dir / "installer.exe");
    ASSERT_EQ(installer.size(), 200000u);
  }

  MinisignSignature signature(const std::string& name) {
    auto parsed = parse_minisign_signature(read_file(dir / name));
    EXPECT_TRUE(parsed.ok()) << parsed.error();
    return parsed.ok() ? *parsed : MinisignSignature{};
  }

  fs::path dir;
  MinisignPublicKey key;
  std::string installer;
};

TEST_F(MinisignOnWindows, SignedInstallerVerifiesInMemoryAndFromAFile) {
  testing::TempFolder temp;
  // The download folder sits in the user's temporary folder, whose name may
  // hold letters outside the ANSI code page.
  const fs::path folder = temp.path() / fs::path(u8"Zoë-Łódź");
  fs::create_directory(folder);
  write_file(folder / "installer.exe", installer);
  for (const char* name : {"installer.exe.minisig", "legacy.minisig"}) {
    SCOPED_TRACE(name);
    const MinisignSignature sig = signature(name);
    EXPECT_EQ(sig.prehashed, std::string(name) == "installer.exe.minisig");
    auto in_memory = verify_minisign(key, sig, installer);
    EXPECT_TRUE(in_memory.ok()) << in_memory.error();
    auto from_file = verify_minisign_file(key, sig, utf8(folder / "installer.exe"));
    EXPECT_TRUE(from_file.ok()) << from_file.error();
  }
}

TEST_F(MinisignOnWindows, AnythingAlteredOrForeignIsRefused) {
  std::string flipped = installer;
  flipped[flipped.size() / 2] ^= 0x01;
  const std::string signature_text = read_file(dir / "installer.exe.minisig");
  const MinisignSignature other = signature("other.minisig");
  // The other key's signature under this key's id: only Ed25519 can tell.
  MinisignSignature other_under_our_id = other;
  other_under_our_id.key_id = key.key_id;
  auto other_key = decode_configured_public_key(testing::base64(read_file(dir / "other.pub")));
  ASSERT_TRUE(other_key.ok());

  struct Case {
    const char* name;
    std::string data;
    MinisignSignature sig;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a changed byte", flipped, signature("installer.exe.minisig"),
       "the installer's signature does not match its content"},
      {"a changed byte, whole-file signature", flipped, signature("legacy.minisig"),
       "the installer's signature does not match its content"},
      {"a changed trusted comment", installer,
       *parse_minisign_signature(replaced(signature_text, "timestamp:1 file:installer.exe",
                                          "timestamp:2 file:installer.exe")),
       "the signature's trusted comment does not match its global signature"},
      {"another key's signature", installer, other,
       "the installer was signed with another key (key id " + key_id_text(other.key_id) +
           ", expected " + key_id_text(key.key_id) + ")"},
      {"another key's signature under this key's id", installer, other_under_our_id,
       "the installer's signature does not match its content"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = verify_minisign(key, c.sig, c.data);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.error);
  }
  // The other key itself accepts its own signature: the refusals above are
  // about the key, not a broken signature file.
  auto own = verify_minisign(*other_key, other, installer);
  EXPECT_TRUE(own.ok()) << own.error();
}

}  // namespace
}  // namespace orv::core
