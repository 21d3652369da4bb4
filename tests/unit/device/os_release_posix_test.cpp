/*
 * Checks how the system's name is taken from os-release text, and that the facts read on the
 * running system are those of a Linux machine.
 */
#include "platform/posix/device/os_release.hpp"

#include <gtest/gtest.h>

#include "platform/device/device_facts.hpp"

namespace orv::platform {
namespace {

TEST(OsRelease, ReadsThePrettyNameInEachQuotingStyle) {
  const struct {
    const char* name;
    const char* text;
    std::optional<std::string> expected;
  } cases[] = {
      {"double quotes", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"single quotes", "PRETTY_NAME='Fedora Linux 39'\n", "Fedora Linux 39"},
      {"bare word", "PRETTY_NAME=Arch\n", "Arch"},
      {"escapes in double quotes", "PRETTY_NAME=\"My \\\"Till\\\" OS \\$1\"\n", "My \"Till\" OS $1"},
      {"comments and blank lines skipped", "# comment\n\nPRETTY_NAME=\"X 1\"\r\n", "X 1"},
      {"name and version without a pretty name", "NAME=\"Ubuntu\"\nVERSION=\"24.04 LTS\"\n", "Ubuntu 24.04 LTS"},
      {"name alone", "NAME=Alpine\n", "Alpine"},
      {"empty pretty name falls back to the name", "PRETTY_NAME=\"\"\nNAME=Alpine\n", "Alpine"},
      {"nothing useful", "ID=debian\n", std::nullopt},
      {"empty file", "", std::nullopt},
  };
  // PRETTY_NAME wins when it is not empty; otherwise NAME is used, followed by VERSION if there is
  // one, as in "Ubuntu 24.04 LTS". ID alone is not enough and gives nullopt.
  for (const auto& c : cases) EXPECT_EQ(name_from_os_release(c.text), c.expected) << c.name;
}

TEST(DeviceFacts, ThisSystemIsLinuxWithAName) {
  EXPECT_EQ(platform_name(), "linux");
  const OsFacts facts = os_facts();
  // An unset windows member is what makes os_display_name use the system's own name.
  EXPECT_FALSE(facts.windows.has_value());
  // The actual text differs between machines, so only its presence is checked.
  EXPECT_FALSE(facts.name.empty());
}

}  // namespace
}  // namespace orv::platform
