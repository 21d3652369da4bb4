// Proves that the cross-built test program really runs on Windows (or Wine):
// the tick counter moves, and a file whose name needs UTF-16 survives a round
// trip through the wide-character file API and std::filesystem.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

TEST(Win32Basics, TickCountAdvancesAcrossASleep) {
  const ULONGLONG before = GetTickCount64();
  // Wait until the counter moves, sleeping a little each round; a bounded
  // number of rounds keeps a stuck counter from hanging the run.
  ULONGLONG after = before;
  for (int round = 0; round < 200 && after == before; ++round) {
    Sleep(5);
    after = GetTickCount64();
  }
  EXPECT_GT(after, before);
  // GetTickCount is the low 32 bits of the same counter (unsigned
  // subtraction keeps this true across its 49-day wrap).
  const DWORD since = GetTickCount() - static_cast<DWORD>(before);
  EXPECT_GE(static_cast<ULONGLONG>(since), after - before);
}

class WidePathRoundTrip : public ::testing::TestWithParam<const wchar_t*> {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    dir_ = std::filesystem::path(temp) /
           (L"orv-wide-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount64()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::filesystem::path dir_;
};

TEST_P(WidePathRoundTrip, WrittenWithCreateFileWReadWithFilesystem) {
  const std::wstring name = GetParam();
  const std::filesystem::path file = dir_ / name;
  const std::string payload = "receipt \x1b\x40 bytes";

  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << "CreateFileW failed: " << GetLastError();
  DWORD written = 0;
  const BOOL wrote = WriteFile(handle, payload.data(), static_cast<DWORD>(payload.size()),
                               &written, nullptr);
  CloseHandle(handle);
  ASSERT_TRUE(wrote);
  ASSERT_EQ(written, payload.size());

  // The directory listing gives back exactly the UTF-16 name.
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((dir_ / L"*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  bool listed = false;
  do {
    listed = listed || name == found.cFileName;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  EXPECT_TRUE(listed);

  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in.good());
  const std::string read_back((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
  EXPECT_EQ(read_back, payload);
  EXPECT_EQ(std::filesystem::file_size(file), payload.size());
}

INSTANTIATE_TEST_SUITE_P(Names, WidePathRoundTrip,
                         ::testing::Values(L"till.log", L"Kasse \u00fc\u00df \u20ac.txt",
                                           L"\u65e5\u672c\u8a9e\u306e\u30ec\u30b7\u30fc\u30c8.bin",
                                           L"emoji \U0001F9FE.txt"));

}  // namespace
