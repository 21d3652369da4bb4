/*
 * Checks how device_name chooses the computer's name, with lookups passed in as functions so that
 * the real environment plays no part. COMPUTERNAME is tried first, then HOSTNAME, then the system
 * host name where a source for it is given, and last the fixed text "This computer". A candidate
 * that is blank or not valid UTF-8 is passed over, and an accepted one is returned untrimmed.
 */
#include "core/device/device_name.hpp"

#include <gtest/gtest.h>

#include <map>

namespace orv::core {
namespace {

using Environment = std::map<std::string, std::string, std::less<>>;

std::string name_with(const Environment& environment) {
  return device_name([&environment](std::string_view name) -> std::optional<std::string> {
    // The map's std::less<> lets find take the string_view directly, without building a
    // std::string.
    if (auto found = environment.find(name); found != environment.end()) return found->second;
    return std::nullopt;
  });
}

TEST(DeviceName, TakesComputerNameThenHostNameThenTheFixedText) {
  const struct {
    const char* name;
    Environment environment;
    const char* expected;
  } cases[] = {
      {"computer name", {{"COMPUTERNAME", "TILL-01"}, {"HOSTNAME", "till-host"}}, "TILL-01"},
      {"used exactly as read, white space included", {{"COMPUTERNAME", " TILL 01 "}}, " TILL 01 "},
      {"blank computer name falls through", {{"COMPUTERNAME", "   "}, {"HOSTNAME", "till-host"}}, "till-host"},
      {"empty computer name falls through", {{"COMPUTERNAME", ""}, {"HOSTNAME", "till-host"}}, "till-host"},
      {"Unicode white space counts as blank", {{"COMPUTERNAME", "\xC2\xA0\t\n"}, {"HOSTNAME", "h"}}, "h"},
      {"invalid UTF-8 falls through", {{"COMPUTERNAME", "TILL\xFF"}, {"HOSTNAME", "h"}}, "h"},
      {"host name alone", {{"HOSTNAME", "till-host"}}, "till-host"},
      {"neither set", {}, "This computer"},
      {"both blank", {{"COMPUTERNAME", " "}, {"HOSTNAME", "\t"}}, "This computer"},
      {"non-ASCII name", {{"COMPUTERNAME", "KASSE-M\xC3\x9CNCHEN"}}, "KASSE-M\xC3\x9CNCHEN"},
  };
  // For example, a no-break space, a tab and a line break in COMPUTERNAME count as blank, so
  // HOSTNAME's "h" is used, yet " TILL 01 " keeps its outer spaces because it is not blank.
  for (const auto& c : cases) EXPECT_EQ(name_with(c.environment), c.expected) << c.name;
}

// This overload adds the system host name as a last source; nullopt means the system gave none.
std::string name_with(const Environment& environment, std::optional<std::string> host_name) {
  return device_name(
      [&environment](std::string_view name) -> std::optional<std::string> {
        if (auto found = environment.find(name); found != environment.end()) return found->second;
        return std::nullopt;
      },
      [&host_name] { return host_name; });
}

TEST(DeviceName, SystemHostNameComesAfterBothVariables) {
  const struct {
    const char* name;
    Environment environment;
    std::optional<std::string> host_name;
    const char* expected;
  } cases[] = {
      {"no variables: the host name", {}, "till-pc", "till-pc"},
      {"blank variables: the host name", {{"COMPUTERNAME", " "}, {"HOSTNAME", ""}}, "till-pc", "till-pc"},
      {"computer name wins", {{"COMPUTERNAME", "TILL-01"}}, "till-pc", "TILL-01"},
      {"HOSTNAME wins", {{"HOSTNAME", "from-shell"}}, "till-pc", "from-shell"},
      {"no host name either", {}, std::nullopt, "This computer"},
      {"empty host name", {}, "", "This computer"},
      {"blank host name", {}, " \t", "This computer"},
      {"host name not UTF-8", {}, "till\xFF", "This computer"},
      {"host name used as read", {}, "kasse-m\xC3\xBCnchen", "kasse-m\xC3\xBCnchen"},
  };
  // The host name passes the same checks as the variables: " \t" and "till\xFF" both end in "This
  // computer".
  for (const auto& c : cases) EXPECT_EQ(name_with(c.environment, c.host_name), c.expected) << c.name;
}

// The lookup answers nothing, which forces device_name through both variables. Comparing the whole
// list also shows that neither is asked for twice.
TEST(DeviceName, AsksForTheVariablesInOrder) {
  std::vector<std::string> asked;
  device_name([&asked](std::string_view name) -> std::optional<std::string> {
    asked.emplace_back(name);
    return std::nullopt;
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"COMPUTERNAME", "HOSTNAME"}));
}

}  // namespace
}  // namespace orv::core
