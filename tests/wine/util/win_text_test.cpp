// UTF-8 and UTF-16 at the edge of the Windows API, and the system's error
// texts as the program shows them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/util/win_text.hpp"

namespace orv::platform {
namespace {

struct Conversion {
  const char* name;
  std::string utf8;
  std::wstring wide;
};

class ValidText : public ::testing::TestWithParam<Conversion> {};

TEST_P(ValidText, ConvertsBothWays) {
  EXPECT_EQ(to_wide(GetParam().utf8), GetParam().wide) << GetParam().name;
  EXPECT_EQ(to_utf8(GetParam().wide), GetParam().utf8) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValidText,
    ::testing::Values(
        Conversion{"empty", "", L""}, Conversion{"ASCII", "Till 1", L"Till 1"},
        Conversion{"Latin and euro sign", "K\xC3\xB8" "benhavn \xE2\x82\xAC",
                   L"K\u00F8benhavn \u20AC"},
        // Outside the BMP: one code point, two UTF-16 units.
        Conversion{"surrogate pair", "\xF0\x9F\x98\x80", std::wstring{L'\xD83D', L'\xDE00'}},
        Conversion{"embedded NUL", std::string("a\0b", 3), std::wstring(L"a\0b", 3)}));

TEST(WinText, IllFormedUtf8BecomesReplacementCharacters) {
  // A lone continuation byte, a byte never used in UTF-8, a sequence cut
  // short: one U+FFFD each, and the text around them kept.
  EXPECT_EQ(to_wide("a\x80" "b"), L"a\uFFFDb");
  EXPECT_EQ(to_wide("a\xFF" "b"), L"a\uFFFDb");
  EXPECT_EQ(to_wide("a\xE2\x82" "b"), L"a\uFFFDb");
  EXPECT_EQ(to_wide("\xE2\x82"), L"\uFFFD");
}

TEST(WinText, UnpairedSurrogateBecomesAReplacementCharacter) {
  EXPECT_EQ(to_utf8(std::wstring{L'a', L'\xD800', L'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(to_utf8(std::wstring{L'\xDC00'}), "\xEF\xBF\xBD");
  EXPECT_EQ(to_utf8(std::wstring{L'x', L'\xD83D'}), "x\xEF\xBF\xBD");
}

TEST(WinText, WideTextSurvivesAFileNameRoundTrip) {
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::string name = to_utf8(temp) + "orv-\xC3\xA6\xC3\xB8\xC3\xA5-\xF0\x9F\x98\x80-" +
                           std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(to_wide(name).c_str(), nullptr)) << GetLastError();
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(to_wide(name).c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  EXPECT_EQ(to_utf8(temp) + to_utf8(found.cFileName), name);
  EXPECT_TRUE(RemoveDirectoryW(to_wide(name).c_str()));
}

TEST(SystemMessage, IsTrimmedOfTheLineBreakAndSpaces) {
  for (const DWORD code : {DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_FILE_NOT_FOUND},
                           DWORD{WSAECONNREFUSED}}) {
    const std::string message = system_message(code);
    ASSERT_FALSE(message.empty()) << code;
    for (const char end : {message.front(), message.back()}) {
      EXPECT_NE(end, ' ') << code;
      EXPECT_NE(end, '\r') << code;
      EXPECT_NE(end, '\n') << code;
      EXPECT_NE(end, '\t') << code;
    }
  }
}

TEST(SystemMessage, IsEmptyForACodeWithoutText) {
  EXPECT_EQ(system_message(0x7FFF'FFF0), "");
}

TEST(SystemErrorText, IsTheMessageAndTheNumber) {
  EXPECT_EQ(system_error_text(ERROR_ACCESS_DENIED),
            system_message(ERROR_ACCESS_DENIED) + " (error 5)");
  EXPECT_EQ(system_error_text(0x7FFF'FFF0), "Windows error (error 2147483632)");
}

// COM results are shown as Microsoft's documentation lists them: eight
// upper-case hexadecimal digits, also for the negative failure codes.
TEST(HresultText, IsTheMessageAndTheHexadecimalNumber) {
  const auto file_not_found = static_cast<std::int32_t>(0x80070002u);
  EXPECT_EQ(hresult_text(file_not_found),
            system_message(0x80070002u) + " (HRESULT 0x80070002)");
  EXPECT_NE(system_message(0x80070002u), "");
  EXPECT_EQ(hresult_text(0x7FFF'FFF0), "Windows error (HRESULT 0x7FFFFFF0)");
  EXPECT_EQ(hresult_text(0x0000'000A), system_message(10) + " (HRESULT 0x0000000A)");
}

}  // namespace
}  // namespace orv::platform
