/*
 * Decides whether a page may call a command. The command table supplies the names, each name
 * becomes a permission id, and a grant ties such ids to a window and to origin tests. A call
 * passes when its command is in the table and one grant matches window, permission and origin
 * together; otherwise the answer is no. The host comparison at the end can serve as such an origin
 * test.
 */
#include "host/common/access_list.hpp"

#include <algorithm>

#include "core/bridge/command_table.hpp"
#include "core/url/reference_urls.hpp"
#include "core/url/url.hpp"

namespace orv::host {

const std::vector<std::string>& till_commands() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<std::string> commands = [] {
    std::vector<std::string> names;
    for (const auto name : orv::core::command_names()) names.emplace_back(name);
    return names;
  }();
  return commands;
}

// Different names can give one id: "orv_a_b", "orv_a-b" and "a_b" all become "allow-orv-a-b". An
// id therefore does not prove which command was named, and allows() checks the table first.
std::string allow_permission(std::string_view command) {
  std::string_view rest = command;
  if (rest.starts_with("orv_")) rest.remove_prefix(4);
  std::string id = "allow-orv-";
  for (char c : rest) id.push_back(c == '_' ? '-' : c);
  return id;
}

AccessList AccessList::till(OriginTest is_local_origin, OriginTest is_site_origin) {
  Grant grant;
  grant.id = "till";
  grant.window = "main";
  grant.origins = {std::move(is_local_origin), std::move(is_site_origin)};
  for (const auto& command : till_commands()) grant.permissions.insert(allow_permission(command));
  return AccessList({std::move(grant)});
}

bool AccessList::allows(std::string_view window, const std::string& page_url,
                        const std::string& command) const {
  return allows(window, orv::core::parse_reference_url(page_url), command);
}

bool AccessList::allows(std::string_view window, const orv::core::Url& page,
                        const std::string& command) const {
  // A permission covers exactly one command of the table: look the name up
  // there, so that "orv_test-print" or "ORV_PRINT" never maps onto one.
  if (orv::core::find_command(command) == nullptr) return false;
  const std::string permission = allow_permission(command);
  for (const auto& grant : grants_) {
    if (grant.window != window || !grant.permissions.contains(permission)) continue;
    for (const auto& origin : grant.origins) {
      // An empty test is skipped, as calling an empty std::function throws; it lets no page
      // through.
      if (origin && origin(page)) return true;
    }
  }
  return false;
}

namespace {

// Hosts of schemes the URL parser does not know keep their letter case there.
bool same_host_ignoring_case(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

bool same_scheme_host_port(const std::string& url, const std::string& origin) {
  const auto page = orv::core::parse_url(url);
  const auto base = orv::core::parse_url(origin);
  // If either text does not parse, the answer is false.
  return page && base && same_scheme_host_port(*page, *base);
}

bool same_scheme_host_port(const orv::core::Url& page, const orv::core::Url& origin) {
  // Without this, two URLs of one scheme that both lack a host could count as the same origin.
  if (page.hostname().empty()) return false;
  // port_or_default() counts a port not written as the scheme's default one.
  return page.scheme() == origin.scheme() &&
         same_host_ignoring_case(page.hostname(), origin.hostname()) &&
         page.port_or_default() == origin.port_or_default();
}

}  // namespace orv::host
