// Which page may call which command: the grant on the two origins, the names
// of the command table, and the origin comparison hosts use.
#include "host/common/access_list.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "core/bridge/command_table.hpp"
#include "core/url/reference_urls.hpp"

namespace orv::host {
namespace {

AccessList till_list() {
  return AccessList::till(
      [](const orv::core::Url& url) {
        return same_scheme_host_port(url, orv::core::parse_reference_url("orvtill://localhost"));
      },
      [](const orv::core::Url& url) {
        return same_scheme_host_port(url, orv::core::parse_reference_url("https://till.example"));
      });
}

TEST(AccessList, GrantsTheFifteenCommandsOnTheTwoOriginsOnly) {
  const AccessList list = till_list();
  // The number is written out on purpose as a literal: a command added to or taken from the list
  // fails here until the count is changed as well.
  EXPECT_EQ(till_commands().size(), 15u);
  for (const auto& command : till_commands()) {
    // The query plays no part in the grant, and neither do the written default port and the
    // fragment in the check after it: scheme, host and port decide.
    EXPECT_TRUE(list.allows("main", "orvtill://localhost/index.html?why=crash", command))
        << command;
    EXPECT_TRUE(list.allows("main", "https://till.example:443/till#x", command)) << command;
  }
  struct Case {
    const char* window;
    const char* url;
    const char* command;
  };
  // The first four rows spoil the command while window and page stay allowed; the other rows keep
  // a real command and spoil the window or the page. A row that passes therefore points at the one
  // part that was not checked.
  const Case refused[] = {
      {"main", "https://till.example/", "ORV_PRINT"},       // letter case counts
      {"main", "https://till.example/", "orv_test-print"},  // not a name of the table
      {"main", "https://till.example/", "plugin:opener|open_url"},
      {"main", "https://till.example/", "orv_"},
      {"other", "https://till.example/", "orv_print"},      // another window
      {"main", "http://till.example/", "orv_print"},        // another scheme
      {"main", "https://till.example:8443/", "orv_print"},  // another port
      {"main", "https://evil.example/", "orv_print"},
      {"main", "about:blank", "orv_alive"},
      {"main", "orvtill://other/index.html", "orv_alive"},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(list.allows(c.window, c.url, c.command))
        << c.window << " " << c.url << " " << c.command;
  }
}

// The access list and the bridge read one command table: every command the
// bridge handles is reachable from the till's pages under a permission of its
// own, and no name the bridge would not handle is.
TEST(AccessList, AgreesWithTheCommandTable) {
  const AccessList list = till_list();
  std::set<std::string> permissions;
  for (const auto name : orv::core::command_names()) {
    const std::string command(name);
    EXPECT_TRUE(list.allows("main", "orvtill://localhost/index.html", command)) << command;
    EXPECT_TRUE(list.allows("main", "https://till.example/till", command)) << command;
    // A set keeps equal names once, so two commands that shared a permission would leave it
    // smaller than the table and fail the size check after the loop.
    permissions.insert(allow_permission(command));
    std::string upper = command;
    // std::toupper is undefined for negative values, which a plain char can hold, hence the cast
    // to unsigned char first.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string hyphens = command;
    for (char& c : hyphens) c = c == '_' ? '-' : c;
    // For orv_print these are ORV_PRINT, orv-print, the name with a space after or before it,
    // orv_print_ and print. substr(4) drops the orv_ prefix and would throw for a name shorter
    // than four characters.
    for (const std::string& near_miss :
         {upper, hyphens, command + " ", " " + command, command + "_", command.substr(4)}) {
      // Table and access list are both asked, because a name only one of them took would mean that
      // the two had drifted apart.
      EXPECT_EQ(orv::core::find_command(near_miss), nullptr) << near_miss;
      EXPECT_FALSE(list.allows("main", "https://till.example/till", near_miss)) << near_miss;
    }
  }
  EXPECT_EQ(permissions.size(), orv::core::command_names().size());
  // The loop shows that each table name is granted; an entry in till_commands() beyond those would
  // show up as a different count.
  EXPECT_EQ(till_commands().size(), orv::core::command_names().size());
}

// The longer name has three underscores, which shows that each one becomes a hyphen and not just
// the one after orv.
TEST(AccessList, PermissionNames) {
  EXPECT_EQ(allow_permission("orv_print"), "allow-orv-print");
  EXPECT_EQ(allow_permission("orv_save_receipt_printer"), "allow-orv-save-receipt-printer");
}

TEST(SameSchemeHostPort, ComparesSchemeHostAndPortWithDefaultPorts) {
  struct Case {
    const char* url;
    const char* origin;
    bool same;
  };
  // The first eight rows are equal origins and the rest are not. The refused rows include a host
  // that merely begins with the expected one, and a user name before the @, where the host is what
  // follows it. Text that is no URL, or is empty, equals nothing, whichever side it stands on.
  const Case cases[] = {
      {"https://till.example/till?x#y", "https://till.example", true},
      {"https://till.example:443/", "https://till.example", true},  // written default port
      {"https://TILL.Example/", "https://till.example/", true},     // host letter case
      {"http://orvtill.localhost/index.html", "http://orvtill.localhost", true},
      {"http://orvtill.localhost:80/", "http://orvtill.localhost", true},
      {"orvtill://localhost/index.html", "orvtill://localhost", true},
      {"orvtill://LOCALHOST/", "orvtill://localhost", true},
      {"http://127.0.0.1:18123/till", "http://127.0.0.1:18123/", true},
      {"https://till.example.evil/", "https://till.example", false},
      {"https://user@evil.example/", "https://till.example", false},
      {"https://till.example:8443/", "https://till.example", false},
      {"http://till.example/", "https://till.example", false},
      {"http://127.0.0.1:18124/", "http://127.0.0.1:18123/", false},
      {"http://orvtill.localhost:8080/", "http://orvtill.localhost", false},
      {"orvtill://localhost:1/", "orvtill://localhost", false},
      {"orvtill:///index.html", "orvtill://localhost", false},  // no host
      {"about:blank", "orvtill://localhost", false},
      {"data:text/html,x", "orvtill://localhost", false},
      {"", "https://till.example", false},
      {"not a url", "https://till.example", false},
      {"https://till.example/", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_scheme_host_port(c.url, c.origin), c.same) << c.url << " vs " << c.origin;
  }
}

}  // namespace
}  // namespace orv::host
