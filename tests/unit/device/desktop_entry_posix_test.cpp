/*
 * Checks the text of a Linux autostart entry without touching any file. desktop_exec_value encodes
 * a path for the Exec key, autostart_desktop_entry builds the whole entry around it, and
 * desktop_entry_runs tells whether an entry starts a given Exec value.
 */
#include "platform/posix/device/desktop_entry.hpp"

#include <gtest/gtest.h>

namespace orv::platform {
namespace {

TEST(DesktopExecValue, QuotesThePathAsOneArgument) {
  const struct {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/usr/bin/orvane-till", R"("/usr/bin/orvane-till")"},
      {"/opt/Orvane Till/orvane-till", R"("/opt/Orvane Till/orvane-till")"},
      // The argument escapes ", `, $ and \ with a backslash; the value then
      // doubles every backslash.
      {"/opt/a\"b/t", R"("/opt/a\\"b/t")"},
      {"/opt/$HOME/t", R"("/opt/\\$HOME/t")"},
      {"/opt/`x`/t", R"("/opt/\\`x\\`/t")"},
      {"/opt/a\\b/t", R"("/opt/a\\\\b/t")"},
      {"/opt/100%/t", R"("/opt/100%%/t")"},
      {"/opt/a;b&c|d/t", R"("/opt/a;b&c|d/t")"},
      {"/opt/line\nbreak/t", R"("/opt/line\nbreak/t")"},
  };
  // A backslash in the path ends up as four: quoting makes it two, and the value's own escaping
  // doubles both. A line break becomes a backslash and an n, and % is doubled because a single one
  // starts a field code.
  for (const auto& c : cases) EXPECT_EQ(desktop_exec_value(c.path), c.exec) << c.path;
}

TEST(AutostartDesktopEntry, IsAnApplicationEntryThatRunsThePath) {
  const std::string entry = autostart_desktop_entry("Orvane Till", "/opt/Orvane Till/orvane-till");
  EXPECT_EQ(entry,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Orvane Till\n"
            "Exec=\"/opt/Orvane Till/orvane-till\"\n"
            "TryExec=/opt/Orvane Till/orvane-till\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  // The second argument is the encoded Exec value, not the bare path.
  EXPECT_TRUE(desktop_entry_runs(entry, desktop_exec_value("/opt/Orvane Till/orvane-till")));
  EXPECT_FALSE(desktop_entry_runs(entry, desktop_exec_value("/opt/other/orvane-till")));
  // Hidden=true marks an entry as deleted, so it does not count even though its Exec line still
  // matches.
  EXPECT_FALSE(desktop_entry_runs(entry + "Hidden=true\n", desktop_exec_value("/opt/Orvane Till/orvane-till")));
}

}  // namespace
}  // namespace orv::platform
