// Device facts and start with Windows on the real Win32 calls, run under
// Wine: the registry reader against values the test writes, the environment,
// and the Run key round trip.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/device/autostart.hpp"
#include "core/device/device_info.hpp"
#include "core/device/os_name.hpp"
#include "platform/device/device_facts.hpp"
#include "platform/device/os_autostart.hpp"
#include "platform/settings/settings_files.hpp"
#include "platform/windows/device/registry_reader.hpp"
#include "platform/windows/device/run_key_autostart.hpp"
#include "support/temp_folder.hpp"

namespace orv::platform {
namespace {

// Registry values written straight through the Win32 API are read back by the code under test, so
// each expectation rests on bytes the test chose. The TestKey tests pass their own key to the
// reader and to the Windows name builder. The other tests work on state outside that key: the
// process environment, where one test sets and clears two variables step by step, and the user's
// real Run key. There run_value looks at the registry directly, so what the autostart code writes
// is not checked by its own reader alone.
constexpr const wchar_t* kTestKey = L"Software\\OrvaneTillTests\\CurrentVersion";

// A registry key of the test's own under HKEY_CURRENT_USER, removed afterwards.
class TestKey : public ::testing::Test {
 protected:
  // Clearing before the test as well as after it removes what an aborted run left behind. The
  // result is ignored because the tree is normally absent here.
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\OrvaneTillTests"); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\OrvaneTillTests"); }

  // The size is in bytes and counts the terminator: "23H2" is (4 + 1) * 2 = 10 bytes. A failed
  // ASSERT leaves only this helper, and the calling test goes on.
  static void set_string(const wchar_t* name, const std::wstring& value, DWORD type = REG_SZ) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kTestKey, name, type, value.c_str(),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  static void set_dword(const wchar_t* name, DWORD value) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kTestKey, name, REG_DWORD, &value, sizeof value), ERROR_SUCCESS);
  }
  static std::optional<std::string> read(const wchar_t* name) {
    return read_registry_string(HKEY_CURRENT_USER, kTestKey, name);
  }
};

TEST_F(TestKey, ReadsStringValuesTrimmedAndRefusesEverythingElse) {
  set_string(L"Plain", L"23H2");
  set_string(L"Spaced", L"  Professional \t");
  // With its terminator this fills 128 wide characters, the longest value the reader must accept.
  // One more character has to give nothing, not a shortened text.
  set_string(L"Longest", std::wstring(127, L'x'));
  set_string(L"TooLong", std::wstring(128, L'x'));
  set_string(L"Expandable", L"%SystemRoot%", REG_EXPAND_SZ);
  set_string(L"Accented", L"\u00C9dition");
  set_dword(L"Number", 22631);

  EXPECT_EQ(read(L"Plain"), "23H2");
  EXPECT_EQ(read(L"Spaced"), "Professional");
  EXPECT_EQ(read(L"Longest"), std::string(127, 'x'));
  EXPECT_EQ(read(L"TooLong"), std::nullopt);
  // RRF_RT_REG_SZ lets an expandable string through, expanded.
  wchar_t expanded[MAX_PATH] = {};
  ASSERT_GT(ExpandEnvironmentStringsW(L"%SystemRoot%", expanded, MAX_PATH), 0u);
  std::string expanded_utf8;
  // Narrowing each character is right only while the expanded path is plain ASCII.
  for (const wchar_t* c = expanded; *c; ++c) expanded_utf8 += static_cast<char>(*c);
  EXPECT_EQ(read(L"Expandable"), expanded_utf8);
  // The literal is split because 'd' is a hex digit and would otherwise be taken into the \x89
  // escape.
  EXPECT_EQ(read(L"Accented"), "\xC3\x89" "dition");
  EXPECT_EQ(read(L"Number"), std::nullopt);
  EXPECT_EQ(read(L"Missing"), std::nullopt);
  // Here the key itself is absent, while "Missing" above is an absent value in an existing key.
  EXPECT_EQ(read_registry_string(HKEY_CURRENT_USER, L"Software\\OrvaneTillTests\\Absent", L"Plain"), std::nullopt);
}

TEST_F(TestKey, BuildsTheWindowsNameFromTheThreeValues) {
  set_string(L"CurrentBuild", L" 22631 ");
  set_string(L"EditionID", L"Professional");
  set_string(L"DisplayVersion", L"23H2");
  EXPECT_EQ(core::os_name(windows_version_values(HKEY_CURRENT_USER, kTestKey)),
            "Windows 11 Professional 23H2 (build 22631)");

  set_dword(L"CurrentBuild", 22631);  // not a string: no build number
  set_string(L"DisplayVersion", std::wstring(128, L'v'));  // too long: absent
  // EditionID still holds the value set above. Without a build number the name falls back to
  // Windows 10, and both the version and the build part drop out.
  EXPECT_EQ(core::os_name(windows_version_values(HKEY_CURRENT_USER, kTestKey)), "Windows 10 Professional");
}

TEST(WindowsDeviceFacts, ReadsThisPcsRegistryAndEnvironment) {
  // Wine's own registry names a Windows version with a build number.
  const std::string os = core::os_display_name();
  // rfind with position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(os.rfind("Windows 1", 0), 0u) << os;
  EXPECT_NE(os.find("(build "), std::string::npos) << os;
  EXPECT_EQ(platform_name(), "windows");

  // A blank computer name must count as none, which lets HOSTNAME answer. HOSTNAME stays set for
  // the broken-name check below, which needs the same fallback.
  ASSERT_TRUE(SetEnvironmentVariableW(L"COMPUTERNAME", L"  "));
  ASSERT_TRUE(SetEnvironmentVariableW(L"HOSTNAME", L"KASSE-\u00DC"));
  const core::Json info = core::info_command("0.1.0");
  EXPECT_EQ(info["deviceName"], "KASSE-\xC3\x9C");
  EXPECT_EQ(info["platform"], "windows");
  EXPECT_EQ(info["os"], os);

  // A name holding an unpaired surrogate is not valid Unicode.
  const wchar_t broken[] = {L'T', static_cast<wchar_t>(0xD800), L'X', 0};
  ASSERT_TRUE(SetEnvironmentVariableW(L"COMPUTERNAME", broken));
  EXPECT_EQ(environment_variable("COMPUTERNAME"), std::nullopt);
  EXPECT_EQ(core::info_command("0.1.0")["deviceName"], "KASSE-\xC3\x9C");

  ASSERT_TRUE(SetEnvironmentVariableW(L"COMPUTERNAME", L"TILL-01"));
  EXPECT_EQ(core::info_command("0.1.0")["deviceName"], "TILL-01");
  // A long value needs more than the first buffer.
  const std::wstring long_name(300, L'n');
  ASSERT_TRUE(SetEnvironmentVariableW(L"COMPUTERNAME", long_name.c_str()));
  EXPECT_EQ(environment_variable("COMPUTERNAME"), std::string(300, 'n'));

  // A null value deletes the variable. With both names gone, only the fixed fallback text is left.
  SetEnvironmentVariableW(L"COMPUTERNAME", nullptr);
  SetEnvironmentVariableW(L"HOSTNAME", nullptr);
  EXPECT_EQ(core::info_command("0.1.0")["deviceName"], "This computer");
}

// Gives nothing when the value is absent, is not a string or does not fit the buffer. RegGetValueW
// takes the buffer size in bytes, here 2048 for 1024 characters.
std::optional<std::wstring> run_value(const wchar_t* name) {
  wchar_t data[1024] = {};
  DWORD bytes = sizeof data;
  if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name, RRF_RT_REG_SZ, nullptr, data, &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(data);
}

TEST(RunKeyAutostart, EnableWritesTheQuotedPathAndDisableRemovesIt) {
  auto facility = make_os_autostart("C:\\Program Files\\Orvane Till\\orvane-till.exe");
  ASSERT_TRUE(facility->disable().ok());
  // The fallback is the opposite of the expected answer, so an error fails the check too. The same
  // holds for the other value_or calls.
  EXPECT_EQ(facility->is_enabled().value_or(true), false);

  ASSERT_TRUE(facility->enable().ok());
  EXPECT_EQ(run_value(L"Orvane Till"), std::wstring(L"\"C:\\Program Files\\Orvane Till\\orvane-till.exe\""));
  EXPECT_EQ(facility->is_enabled().value_or(false), true);
  // Being enabled depends on the path: an entry for another executable does not count.
  EXPECT_EQ(make_os_autostart("C:\\Other\\orvane-till.exe")->is_enabled().value_or(true), false);

  ASSERT_TRUE(facility->disable().ok());
  EXPECT_EQ(run_value(L"Orvane Till"), std::nullopt);
  EXPECT_EQ(facility->is_enabled().value_or(true), false);
  // Disabling again, with the value already gone, still has to succeed.
  EXPECT_TRUE(facility->disable().ok());
}

TEST(RunKeyAutostart, TheAutostartCommandDrivesTheRunKey) {
  testing::TempFolder temp;
  const core::SettingsFolder folder = join_path(temp.str(), "com.orvane.till");
  auto facility = make_os_autostart("C:\\Till\\orvane-till.exe");

  // With no choice given and a fresh settings folder the answer is true, although the Run value is
  // absent. That value must be absent when this test begins, as the test above leaves it.
  EXPECT_EQ(core::autostart_command(std::nullopt, *facility, folder).value_or(false), true);
  EXPECT_EQ(run_value(L"Orvane Till"), std::nullopt);  // reading asks nothing of Windows
  EXPECT_EQ(core::autostart_command(true, *facility, folder).value_or(false), true);
  EXPECT_EQ(run_value(L"Orvane Till"), std::wstring(L"\"C:\\Till\\orvane-till.exe\""));
  EXPECT_EQ(core::autostart_command(false, *facility, folder).value_or(true), false);
  EXPECT_EQ(run_value(L"Orvane Till"), std::nullopt);
}

TEST(CurrentExecutablePath, IsThisTestProgram) {
  auto path = current_executable_path();
  ASSERT_TRUE(path.ok()) << path.error();
  // Renaming the test executable means changing this text as well.
  EXPECT_NE(path->find("orv_windows_tests.exe"), std::string::npos) << *path;
}

}  // namespace
}  // namespace orv::platform
