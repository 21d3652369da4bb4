// Parsing of keys and signatures. Verification against signatures made by the
// real minisign tool is in the integration tests.
#include "core/updates/minisign.hpp"

#include <gtest/gtest.h>

namespace orv::core {
namespace {

// A key pair made once with `minisign -G -W`.
constexpr const char* kKeyFile =
    "untrusted comment: minisign public key E753D95C3F05C625\n"
    "RWQlxgU/XNlT56htGq2QhZflzgZ6zdwSOyuP9c9tvi/RYifOmGR62lvd\n";
// base64 of kKeyFile: the form the build setting takes.
constexpr const char* kKeySetting =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRTc1M0Q5NUMzRjA1QzYyNQpSV1FseGdVL1hO"
    "bFQ1Nmh0R3EyUWhaZmx6Z1o2emR3U095dVA5Yzl0dmkvUllpZk9tR1I2Mmx2ZAo=";
// `minisign -S -t "trusted text"` over the three bytes "hi\n".
constexpr const char* kSignatureFile =
    "untrusted comment: signature from minisign secret key\n"
    "RUQlxgU/XNlT56ZLkfu9V0nXzcgyES2NTTL/"
    "ZreyAZ2jdxgyTZbmPpizPxY0FAbhv637Nz2txwUyoUcJTb79mpt0eQYmUzjoIAw=\n"
    "trusted comment: trusted text\n"
    "b8EauMt5+ozrNn2s9VH8+6ROUwkK2EN/6qTZtn3lhYmI3OLZk6xATxVlbl16aR+Zbjt7DEXRmFz8u87eDSH4DA==\n";

// Three spellings of one key must give the same key id: base64 of the whole key file, the key file
// as it is, and its second line alone.
TEST(MinisignKey, ReadsTheSettingTheKeyFileAndTheBareKeyLine) {
  std::string setting(kKeySetting);
  // The literal is split over two source lines. The file has 113 bytes, which base64 turns into 38
  // groups of four, 152 characters, so a character lost in editing shows up here.
  ASSERT_EQ(setting.size(), 152u);
  for (std::string text :
       {setting, std::string(kKeyFile),
        std::string("RWQlxgU/XNlT56htGq2QhZflzgZ6zdwSOyuP9c9tvi/RYifOmGR62lvd")}) {
    // A text that begins with "untrusted" is a plain key file and goes straight to the file
    // parser. The other two forms are what a setting may hold, so they go through the decoder for
    // settings.
    auto key = text.rfind("untrusted", 0) == 0 ? parse_minisign_public_key(text)
                                               : decode_configured_public_key(text);
    ASSERT_TRUE(key.ok()) << text << ": " << key.error();
    EXPECT_EQ(key_id_text(key->key_id), "E753D95C3F05C625");
  }
}

TEST(MinisignKey, RefusesBrokenSettings) {
  struct Case {
    std::string text, error;
  };
  // A setting of spaces counts as unset, just like an empty one. A key line cut short is still
  // taken for a key line and gets the length error, while the signature line is not and gets the
  // error about the two lines a key file must hold.
  const std::vector<Case> cases = {
      {"", "no update public key is set"},
      {"   ", "no update public key is set"},
      {"not base64!", "the update public key is not valid base64: invalid base64 text"},
      // base64 of a file without the comment line
      {"UldRbHhnVS9YTmxUNTZodEdxMlFoWmZsemdaNnpkd1NPeXVQOWM5dHZpL1JZaWZPbUdSNjJsdmQK",
       "the public key file must hold a comment line and a key line"},
      // key line cut short
      {"RWQlxgU/XNlT56htGq2QhZflzgZ6zdwSOyuP9c9tvi/RYifOmGR6",
       "the public key has the wrong length"},
      // a signature line where the key should be
      {"RUQlxgU/XNlT56ZLkfu9V0nXzcgyES2NTTL/ZreyAZ2jdxgyTZbmPpizPxY0FAbhv637Nz2txwUyoUcJTb79mpt0"
       "eQYmUzjoIAw=",
       "the public key file must hold a comment line and a key line"},
  };
  for (const auto& c : cases) {
    auto key = decode_configured_public_key(c.text);
    ASSERT_FALSE(key.ok()) << c.text;
    EXPECT_EQ(key.error(), c.error) << c.text;
  }
}

TEST(MinisignSignatureFile, ReadsAlgorithmKeyIdAndTrustedComment) {
  auto sig = parse_minisign_signature(kSignatureFile);
  ASSERT_TRUE(sig.ok()) << sig.error();
  EXPECT_TRUE(sig->prehashed);
  EXPECT_EQ(key_id_text(sig->key_id), "E753D95C3F05C625");
  EXPECT_EQ(sig->trusted_comment, "trusted text");

  // Rebuilds the file with Windows line ends by putting a carriage return before each newline. The
  // trusted comment must come out without it: the global signature covers that text, so one stray
  // character would make verification fail.
  std::string crlf;
  for (char c : std::string(kSignatureFile)) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  auto with_crlf = parse_minisign_signature(crlf);
  ASSERT_TRUE(with_crlf.ok()) << with_crlf.error();
  EXPECT_EQ(with_crlf->trusted_comment, "trusted text");
}

TEST(MinisignSignatureFile, RefusesDamagedFiles) {
  const std::string good(kSignatureFile);
  // Changes the first occurrence in a copy of the good file. from must occur in it, because
  // std::string::replace throws when find returns npos.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string out = good;
    out.replace(out.find(from), from.size(), to);
    return out;
  };
  struct Case {
    std::string text, error;
  };
  // Each case damages one thing, so the error belongs to that part. Cutting at "b8Eau" drops the
  // fourth line. Taking one letter out of a base64 line leaves a length that is no multiple of
  // four. The search for "trusted comment: trusted" skips the first line, where "signature"
  // follows the colon.
  const std::vector<Case> cases = {
      {"", "the signature is incomplete"},
      {good.substr(0, good.rfind("b8Eau")), "the signature is incomplete"},
      {replace("untrusted comment:", "comment:"),
       "the signature does not start with an untrusted comment"},
      {replace("RUQlxgU/XNlT56ZL", "RUQlxgU/XNlT56Z"), "the signature line is not valid"},
      // "Ez" instead of "ED"
      {replace("RUQlxgU", "RXolxgU"), "the signature uses an unsupported algorithm"},
      {replace("trusted comment: trusted", "trusted-comment: trusted"),
       "the signature has no trusted comment"},
      {replace("b8Eau", "b8Ea"), "the signature's global signature is not valid"},
  };
  for (const auto& c : cases) {
    auto sig = parse_minisign_signature(c.text);
    ASSERT_FALSE(sig.ok()) << c.text;
    EXPECT_EQ(sig.error(), c.error) << c.text;
  }
}

TEST(MinisignVerify, ChecksContentKeyAndTrustedComment) {
  auto key = decode_configured_public_key(kKeySetting);
  auto sig = parse_minisign_signature(kSignatureFile);
  // Both results are dereferenced below, so the test stops here if either failed to parse.
  ASSERT_TRUE(key.ok() && sig.ok());
  EXPECT_TRUE(verify_minisign(*key, *sig, "hi\n").ok());

  auto wrong_content = verify_minisign(*key, *sig, "hi!\n");
  ASSERT_FALSE(wrong_content.ok());
  EXPECT_EQ(wrong_content.error(), "the installer's signature does not match its content");

  auto altered = *sig;
  // The signature over the content still fits "hi\n"; only the comment differs. The refusal
  // therefore shows that the comment is checked through the global signature.
  altered.trusted_comment = "trusted text 2";
  auto comment = verify_minisign(*key, altered, "hi\n");
  ASSERT_FALSE(comment.ok());
  EXPECT_EQ(comment.error(), "the signature's trusted comment does not match its global signature");

  auto other_key = *key;
  // Only the id changes, not the key itself, so the refusal comes from comparing ids. Flipping the
  // lowest bit of byte 0 turns the final 5 of the printed id into 4, which shows that the first
  // byte is printed last.
  other_key.key_id[0] ^= 1;
  auto id = verify_minisign(other_key, *sig, "hi\n");
  ASSERT_FALSE(id.ok());
  EXPECT_EQ(id.error(),
            "the installer was signed with another key (key id E753D95C3F05C625, expected "
            "E753D95C3F05C624)");
}

}  // namespace
}  // namespace orv::core
