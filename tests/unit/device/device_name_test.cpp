#include "core/device/device_name.hpp"

#include <gtest/gtest.h>

#include <map>

namespace orv::core {
namespace {

using Environment = std::map<std::string, std::string, std::less<>>;

std::string name_with(const Environment& environment) {
  return device_name([&environment](std::string_view name) -> std::optional<std::string> {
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
  for (const auto& c : cases) EXPECT_EQ(name_with(c.environment), c.expected) << c.name;
}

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
