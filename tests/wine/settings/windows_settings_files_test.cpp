// The settings files on Windows: the roaming folder, wide-character paths and
// the replacing rename, run under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/settings/settings_store.hpp"
#include "platform/settings/settings_files.hpp"
#include "platform/windows/util/win_text.hpp"
#include "support/temp_folder.hpp"

namespace orv::platform {
namespace {

// Copies the value one UTF-16 unit at a time and turns everything from 128 up into '?', so the
// result equals the real value only when that is plain ASCII. An unset variable gives length 0 and
// so an empty string.
std::string environment_utf8(const wchar_t* name) {
  wchar_t buffer[1024] = {};
  const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
  std::string text;
  for (DWORD i = 0; i < length; ++i) text += static_cast<char>(buffer[i] < 128 ? buffer[i] : '?');
  return text;
}

TEST(WindowsSettingsFolder, IsTheApplicationsFolderInRoamingAppData) {
  auto folder = app_settings_dir();
  ASSERT_TRUE(folder.ok()) << folder.error();
  const std::string app_data = environment_utf8(L"APPDATA");
  ASSERT_FALSE(app_data.empty()) << "Wine sets APPDATA to the roaming folder";
  EXPECT_EQ(*folder, app_data + "\\com.orvane.till");
}

TEST(WindowsPaths, JoinAndSplitWithBackslashes) {
  EXPECT_EQ(join_path("C:\\Users\\till\\AppData\\Roaming\\com.orvane.till", "till-settings.json"),
            "C:\\Users\\till\\AppData\\Roaming\\com.orvane.till\\till-settings.json");
  // A drive root already ends in a backslash, so joining adds no second one.
  EXPECT_EQ(join_path("C:\\", "x"), "C:\\x");
  EXPECT_EQ(parent_folder("C:\\a\\b\\till-settings.json"), "C:\\a\\b");
  // The root keeps its backslash: "C:" alone would mean the current folder on that drive. A
  // forward slash also separates, and it stays as written in the part that is returned.
  EXPECT_EQ(parent_folder("C:\\till-settings.json"), "C:\\");
  EXPECT_EQ(parent_folder("C:/a/b.json"), "C:/a");
}

class WindowsSettingsFiles : public ::testing::Test {
 protected:
  // The order of these three members matters: folder is built from temp, and file from folder.
  // None of them creates the folder itself, so a test that writes without save_settings calls
  // create_folders first.
  testing::TempFolder temp;
  // The UTF-8 bytes put an accented letter and a Japanese character in the path, so it survives
  // only if it is converted properly to wide characters.
  std::string folder = join_path(temp.str(), "Kass\xC3\xA9 \xE6\x97\xA5\\com.orvane.till");
  std::string file = join_path(folder, "till-settings.json");
};

TEST_F(WindowsSettingsFiles, SavesIntoNewFoldersWithNonAsciiNamesAndReplacesTheFile) {
  core::LocalSettings settings;
  settings.autostart = false;
  // The folder does not exist yet, so this first save has to create it; the second one finds a
  // file in place and must replace it.
  ASSERT_TRUE(core::save_settings(file, settings).ok());
  settings.receipt = core::ReceiptPrinter{core::InstalledTarget{"Caf\xC3\xA9 printer"}, "", 48,
                                          core::DrawerPin::Pin2};
  ASSERT_TRUE(core::save_settings(file, settings).ok());
  EXPECT_EQ(core::load_settings(file), settings);
  auto bytes = read_file(file);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, core::settings_file_text(settings));
  // No temporary file may be left beside the settings once a save has succeeded.
  EXPECT_FALSE(read_file(file + ".tmp").ok());
}

TEST_F(WindowsSettingsFiles, ADamagedFileIsMovedOntoAnOlderBadFile) {
  ASSERT_TRUE(create_folders(folder).ok());
  ASSERT_TRUE(write_file_flushed(file + ".bad", "older").ok());
  ASSERT_TRUE(write_file_flushed(file, "{").ok());
  // A lone brace is not complete JSON, so loading falls back to the defaults. The damaged text is
  // moved, not copied: the settings name is free afterwards and the older .bad content is gone.
  EXPECT_EQ(core::load_settings(file), core::LocalSettings{});
  EXPECT_FALSE(read_file(file).ok());
  EXPECT_EQ(read_file(file + ".bad").value_or(""), "{");
}

TEST_F(WindowsSettingsFiles, AFileHeldOpenByAnotherProgramFailsTheSaveAndStaysAsItWas) {
  core::LocalSettings settings;
  ASSERT_TRUE(core::save_settings(file, settings).ok());
  const std::string before = read_file(file).value_or("");

  // Another program holding the file without sharing it blocks the rename.
  HANDLE held = CreateFileW(to_wide(file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // This takes the folder, not the file, and works on the till-settings.json inside it, the same
  // path that is held open above.
  auto written = core::update_settings(folder, [](core::LocalSettings& s) { s.autostart = false; });
  // The handle must be closed before the file is read back below, because its share mode of 0
  // refuses every other open.
  CloseHandle(held);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().rfind("Couldn't save the settings: ", 0), 0u) << written.error();
  // Only the fixed opening and the start of the error number are checked; the rest is left to the
  // system.
  EXPECT_NE(written.error().find("(error "), std::string::npos) << written.error();
  EXPECT_EQ(read_file(file).value_or(""), before);
}

TEST_F(WindowsSettingsFiles, OnlyARegularFileOnADiskIsRead) {
  ASSERT_TRUE(create_folders(folder).ok());
  // A pipe whose server never writes: reading it would wait for ever.
  const std::wstring pipe_name = L"\\\\.\\pipe\\orv-settings-test-" + std::to_wstring(GetCurrentProcessId());
  HANDLE pipe = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  // 2048 bytes is one more than the 2047 allowed in the loop, so this file is refused for its size
  // alone.
  ASSERT_TRUE(write_file_flushed(file, std::string(2048, ' ')).ok());
  const struct {
    const char* name;
    std::string path;
    ReadFailureKind kind;
    std::string text;
  } cases[] = {
      {"a named pipe", to_utf8(pipe_name), ReadFailureKind::NotAFile, "a device or a pipe, not a regular file"},
      {"a device", "NUL", ReadFailureKind::NotAFile, "a device or a pipe, not a regular file"},
      {"a folder", folder, ReadFailureKind::NotAFile, "a folder, not a regular file"},
      {"a file over the limit", file, ReadFailureKind::TooLarge, "larger than 2047 bytes"},
  };
  for (const auto& c : cases) {
    auto read = read_regular_file(c.path, 2047);
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_EQ(read.error().kind, c.kind) << c.name;
    EXPECT_EQ(read.error().text, c.text) << c.name;
  }
  CloseHandle(pipe);
  // The limit is inclusive: the same 2048-byte file is returned whole when the limit is 2048.
  EXPECT_EQ(read_regular_file(file, 2048).value_or(""), std::string(2048, ' '));
}

TEST_F(WindowsSettingsFiles, ASaveNeverWritesIntoAnotherFileThroughTheTemporaryName) {
  // A hard link at the temporary name shares its bytes with another file:
  // emptied and written in place, that file would change too. (Wine shows
  // no symbolic links to Windows programs; hard links it has.)
  ASSERT_TRUE(create_folders(folder).ok());
  const std::string victim = join_path(temp.str(), "victim.txt");
  ASSERT_TRUE(write_file_flushed(victim, "someone else's file").ok());
  // CreateHardLinkW takes the new name first and the existing file second, so the .tmp name
  // becomes another name for the victim's data.
  ASSERT_TRUE(CreateHardLinkW(to_wide(file + ".tmp").c_str(), to_wide(victim).c_str(), nullptr))
      << "error " << GetLastError();
  core::LocalSettings settings;
  settings.autostart = false;
  const auto saved = core::save_settings(file, settings);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(read_file(file).value_or(""), core::settings_file_text(settings));
  // The victim keeps its text only if the save drops the linked name and writes to a new file,
  // instead of opening the link and emptying it.
  EXPECT_EQ(read_file(victim).value_or(""), "someone else's file");
  EXPECT_EQ(GetFileAttributesW(to_wide(file + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(WindowsSettingsFiles, AFolderInPlaceOfTheSettingsFileIsSetAsideOntoAnOlderBadFile) {
  // Creating a folder below the settings path makes that path a folder too, and one that is not
  // empty.
  ASSERT_TRUE(create_folders(join_path(file, "inside")).ok());
  ASSERT_TRUE(write_file_flushed(file + ".bad", "older").ok());
  EXPECT_EQ(core::load_settings(file), core::LocalSettings{});
  EXPECT_EQ(GetFileAttributesW(to_wide(file).c_str()), INVALID_FILE_ATTRIBUTES);
  // Finding the inner folder under the .bad name shows that the whole tree was moved there, in
  // place of the older plain file.
  const DWORD bad = GetFileAttributesW(to_wide(join_path(file + ".bad", "inside")).c_str());
  ASSERT_NE(bad, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(bad & FILE_ATTRIBUTE_DIRECTORY);
  core::LocalSettings settings;
  // With the folder out of the way the name is free, so an ordinary save works again.
  ASSERT_TRUE(core::save_settings(file, settings).ok());
  EXPECT_EQ(read_file(file).value_or(""), core::settings_file_text(settings));
}

TEST_F(WindowsSettingsFiles, MissingFilesAreErrorsWithTheSystemText) {
  auto missing = read_file(join_path(temp.str(), "absent.json"));
  ASSERT_FALSE(missing.ok());
  // Error 2 is the system's "file not found": the temporary folder exists and only the file is
  // absent.
  EXPECT_NE(missing.error().find("(error 2)"), std::string::npos) << missing.error();
}

}  // namespace
}  // namespace orv::platform
