// What pages may call through the host's invoke function: one grant, `till`,
// for the window `main`, on pages of the local origin and of the site origin,
// holding the allow permission of each command of the program's command
// table, so a command pages can reach is one the program handles and the
// other way round. Anything else is refused before the command handler sees
// it.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/url/url.hpp"

namespace orv::host {

// The commands the program offers to pages, exactly as pages name them: the
// names of the command table.
const std::vector<std::string>& till_commands();

// "allow-orv-" and the command name without "orv_", underscores as hyphens.
std::string allow_permission(std::string_view command);

// Tells whether a page URL, parsed once per call, is on one origin. A text that
// did not parse reaches the test as an empty URL, which is on no origin.
using OriginTest = std::function<bool(const orv::core::Url& url)>;

struct Grant {
  std::string id;
  std::string window;
  std::vector<OriginTest> origins;  // the page URL must pass one of them
  std::set<std::string> permissions;
};

class AccessList {
 public:
  explicit AccessList(std::vector<Grant> grants) : grants_(std::move(grants)) {}

  // The program's list: grant `till` for `main` on the two origins.
  static AccessList till(OriginTest is_local_origin, OriginTest is_site_origin);

  // Whether a page in `window` whose top-level URL is `page_url` may call
  // `command` (compared exactly, letter case included).
  bool allows(std::string_view window, const std::string& page_url,
              const std::string& command) const;
  // The same, for a page URL the caller has parsed already.
  bool allows(std::string_view window, const orv::core::Url& page,
              const std::string& command) const;

 private:
  std::vector<Grant> grants_;
};

// Same scheme, host and port (a port not written counts as the scheme's
// default) as `origin`; the host's own comparison when the program gives none.
bool same_scheme_host_port(const std::string& url, const std::string& origin);
bool same_scheme_host_port(const orv::core::Url& page, const orv::core::Url& origin);

}  // namespace orv::host
