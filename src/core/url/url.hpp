// A URL parser that follows the WHATWG URL Standard: the basic URL parser for
// special and non-special schemes, hosts (domains through UTS #46, IPv4 in
// every numeric form browsers accept, IPv6, opaque hosts), opaque paths,
// resolution against a base, serialisation, the component getters of the
// JavaScript URL API, origins, and the application/x-www-form-urlencoded
// serialiser. Parse failures are values, never exceptions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/url/url_host.hpp"
#include "core/util/result.hpp"

namespace orv::core {

// Why a text is not a URL. Each kind maps to one text (url_failure_text).
enum class UrlFailure {
  relative_without_base,
  empty_host,
  invalid_credentials,
  invalid_port,
  invalid_domain_character,
  invalid_international_domain,
  invalid_ipv4,
  invalid_ipv6,
};

std::string_view url_failure_text(UrlFailure failure);

// The origin of a URL: a tuple (scheme, host, port) for http, https, ws, wss
// and ftp, or opaque. An opaque origin equals no origin, itself included, so
// that two opaque pages are never treated as one site.
class Origin {
 public:
  static Origin opaque() { return Origin(); }
  static Origin tuple(std::string scheme, UrlHost host, std::optional<std::uint16_t> port);

  bool is_opaque() const { return opaque_; }
  const std::string& scheme() const { return scheme_; }
  const UrlHost& host() const { return host_; }
  // The port, or nothing when the URL used its scheme's default port.
  std::optional<std::uint16_t> port() const { return port_; }

  // scheme "://" host (":" port when not the default); "null" when opaque.
  std::string serialize() const;

  friend bool operator==(const Origin& a, const Origin& b);

 private:
  Origin() = default;
  bool opaque_ = true;
  std::string scheme_;
  UrlHost host_;
  std::optional<std::uint16_t> port_;
};

class Url {
 public:
  // --- the URL record ---
  const std::string& scheme() const { return scheme_; }
  bool is_special() const;
  const std::optional<UrlHost>& host_record() const { return host_; }
  // The port written in the URL; nothing when none was written or when it was
  // the scheme's default port (the parser drops a written default port).
  std::optional<std::uint16_t> port_number() const { return port_; }
  // The port written, else the scheme's default port, else nothing.
  std::optional<std::uint16_t> port_or_default() const;
  bool has_opaque_path() const { return opaque_path_; }
  const std::vector<std::string>& path_segments() const { return path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }
  bool includes_credentials() const { return !username_.empty() || !password_.empty(); }

  // --- serialisation ---
  std::string href() const { return serialize(false); }
  std::string href_without_fragment() const { return serialize(true); }
  std::string serialize(bool exclude_fragment) const;
  Origin origin() const;

  // --- the JavaScript URL API's getters ---
  std::string protocol() const { return scheme_ + ":"; }
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  std::string host() const;
  std::string hostname() const;
  std::string port() const;
  std::string pathname() const;
  std::string search() const;
  std::string hash() const;

  friend bool operator==(const Url& a, const Url& b) = default;

 private:
  friend class UrlParser;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<UrlHost> host_;
  std::optional<std::uint16_t> port_;
  bool opaque_path_ = false;
  // With an opaque path, the single element holds it whole.
  std::vector<std::string> path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// Parses `input` (UTF-8; invalid sequences count as U+FFFD), resolving it
// against `base` when one is given. Fails with a short description.
Result<Url> parse_url(std::string_view input, const Url* base = nullptr);

// The same, with the failure kind instead of its text.
Result<Url, UrlFailure> parse_url_detailed(std::string_view input, const Url* base = nullptr);

bool is_special_scheme(std::string_view scheme);
// 80 for http and ws, 443 for https and wss, 21 for ftp; nothing otherwise.
std::optional<std::uint16_t> default_port(std::string_view scheme);

// The application/x-www-form-urlencoded serialiser: name=value pairs joined
// by "&"; letters, digits and "*-._" stay, a space becomes "+", every other
// byte of the UTF-8 text becomes "%" and two upper-case hexadecimal digits.
std::string form_urlencode(const std::vector<std::pair<std::string, std::string>>& pairs);
// One name or value in that form.
std::string form_urlencode_component(std::string_view text);

// A URL's text as it was given, with the result of parsing it once: later
// checks handed the same text again use this parse instead of repeating it.
struct ParsedUrlText {
  std::string text;
  Result<Url> url;
};

}  // namespace orv::core
