#include "platform/windows/system/shell_opener.hpp"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/windows/util/win_text.hpp"

namespace orv::platform {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

bool is_web_address(const std::string& url) {
  // Control characters and spaces have no place in an address the engine
  // hands over (it escapes them); the shell would split or cut at them.
  const bool clean = std::none_of(url.begin(), url.end(), [](char c) {
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
  });
  const std::string_view rest =
      starts_with_ignoring_case(url, "https://")  ? std::string_view(url).substr(8)
      : starts_with_ignoring_case(url, "http://") ? std::string_view(url).substr(7)
                                                  : std::string_view();
  return clean && !rest.empty() && rest.front() != '/';
}

core::Status ShellOpener::open_url(const std::string& url) {
  if (!is_web_address(url)) return core::fail("not a web address: " + url);
  // ShellExecuteW gives a number above 32 on success, else an error code.
  const auto outcome = reinterpret_cast<std::intptr_t>(
      ShellExecuteW(nullptr, L"open", to_wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (outcome > 32) return core::success();
  // Codes 26 to 32 are the shell's own (SE_ERR_*), not system error codes.
  return core::fail("could not open " + url + " (ShellExecute code " + std::to_string(outcome) +
                    ")");
}

}  // namespace orv::platform
