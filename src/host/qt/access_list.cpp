/*
 * Decides whether a page may run a command, and refuses unless one grant matches on window,
 * permission and page origin together. The till's single grant is filled from the program's
 * command table, and each check turns the asked command into a permission id by the same function
 * that filled the grant. The origin tests are handed in by the caller; the last function compares
 * two URLs by origin.
 */
#include "host/qt/access_list.hpp"

#include <QUrl>

#include "core/bridge/command_table.hpp"

namespace orv::host {

const std::vector<std::string>& till_commands() {
  static const std::vector<std::string> commands = [] {
    std::vector<std::string> names;
    for (const auto name : orv::core::command_names()) names.emplace_back(name);
    return names;
  }();
  return commands;
}

// Both orv_test_print and test_print give allow-orv-test-print, so an id alone does not tell which
// name was asked for.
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
  // A permission covers exactly one command of the table: look the name up
  // there, so that "orv_test-print" or "ORV_PRINT" never maps onto one.
  if (orv::core::find_command(command) == nullptr) return false;
  const std::string permission = allow_permission(command);
  for (const auto& grant : grants_) {
    if (grant.window != window || !grant.permissions.contains(permission)) continue;
    for (const auto& origin : grant.origins) {
      // One passing test is enough; an empty one is skipped, so it never grants access.
      if (origin && origin(page_url)) return true;
    }
  }
  return false;
}

bool same_scheme_host_port(const std::string& url, const std::string& origin) {
  const QUrl page(QString::fromStdString(url), QUrl::StrictMode);
  const QUrl base(QString::fromStdString(origin), QUrl::StrictMode);
  if (!page.isValid() || !base.isValid() || page.host().isEmpty()) return false;
  auto default_port = [](const QString& scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    // Other schemes have no default: a missing port stays -1 and equals only another missing port,
    // while https without a port equals https with 443.
    return -1;
  };
  return page.scheme() == base.scheme() &&
         page.host().compare(base.host(), Qt::CaseInsensitive) == 0 &&
         page.port(default_port(page.scheme())) == base.port(default_port(base.scheme()));
}

}  // namespace orv::host
