/*
 * Turns a parsed URL record back into text and computes its origin, its effective port and the
 * pieces that scripts read. The Url methods only read the stored fields and change none of them.
 * pathname joins the path both for serialize and for the origin of a blob URL, which sends that
 * text through the parser again.
 */
#include "core/url/url.hpp"

namespace orv::core {

std::string_view url_failure_text(UrlFailure failure) {
  switch (failure) {
    case UrlFailure::relative_without_base:
      return "relative URL without a base";
    case UrlFailure::empty_host:
      return "empty host";
    case UrlFailure::invalid_credentials:
      return "invalid user name or password: no host follows them";
    case UrlFailure::invalid_port:
      return "invalid port number";
    case UrlFailure::invalid_domain_character:
      return "invalid domain character";
    case UrlFailure::invalid_international_domain:
      return "invalid international domain name";
    case UrlFailure::invalid_ipv4:
      return "invalid IPv4 address";
    case UrlFailure::invalid_ipv6:
      return "invalid IPv6 address";
  }
  // Reached only by a value outside the enumerators; with no default case, compilers can warn when
  // a new kind lacks its text.
  return "invalid URL";
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  // "file" ends up here too: it is special but has no default port.
  return std::nullopt;
}

Origin Origin::tuple(std::string scheme, UrlHost host, std::optional<std::uint16_t> port) {
  Origin origin;
  origin.opaque_ = false;
  origin.scheme_ = std::move(scheme);
  origin.host_ = std::move(host);
  origin.port_ = port;
  return origin;
}

std::string Origin::serialize() const {
  if (opaque_) return "null";
  std::string out = scheme_ + "://" + host_.serialize();
  if (port_) out += ":" + std::to_string(*port_);
  return out;
}

bool operator==(const Origin& a, const Origin& b) {
  if (a.opaque_ || b.opaque_) return false;
  // Ports compare as stored: an http tuple holding 80 differs from one holding none, so default
  // ports must be left out beforehand.
  return a.scheme_ == b.scheme_ && a.host_ == b.host_ && a.port_ == b.port_;
}

bool Url::is_special() const { return is_special_scheme(scheme_); }

std::optional<std::uint16_t> Url::port_or_default() const {
  return port_ ? port_ : default_port(scheme_);
}

std::string Url::serialize(bool exclude_fragment) const {
  std::string out = scheme_ + ":";
  if (host_) {
    out += "//";
    // A password without a user name still counts, giving ":pw@".
    if (includes_credentials()) {
      out += username_;
      if (!password_.empty()) out += ":" + password_;
      out += "@";
    }
    out += host_->serialize();
    if (port_) out += ":" + std::to_string(*port_);
  } else if (!opaque_path_ && path_.size() > 1 && path_[0].empty()) {
    // Without this a path starting with an empty segment would read as an
    // authority when parsed again.
    out += "/.";
  }
  // With no host, the path {"", "p"} joins to "//p", so scheme x gives "x:/.//p" in all.
  out += pathname();
  // A present but empty query keeps its "?" here, while search() returns "" for it; the fragment
  // and hash() differ likewise.
  if (query_) out += "?" + *query_;
  if (!exclude_fragment && fragment_) out += "#" + *fragment_;
  return out;
}

Origin Url::origin() const {
  if (scheme_ == "blob") {
    // A blob URL belongs to the origin of the http(s) URL it wraps.
    auto inner = parse_url(pathname());
    // The wrapped URL must itself be http or https, so a blob inside a blob is opaque and the
    // recursion ends after one level.
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
      return inner->origin();
    }
    return Origin::opaque();
  }
  if (scheme_ == "ftp" || scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" ||
      scheme_ == "wss") {
    return Origin::tuple(scheme_, host_.value_or(UrlHost{}), port_);
  }
  return Origin::opaque();
}

std::string Url::host() const {
  if (!host_) return "";
  std::string out = host_->serialize();
  if (port_) out += ":" + std::to_string(*port_);
  return out;
}

std::string Url::hostname() const { return host_ ? host_->serialize() : ""; }

std::string Url::port() const { return port_ ? std::to_string(*port_) : ""; }

std::string Url::pathname() const {
  if (opaque_path_) return path_.empty() ? "" : path_[0];
  std::string out;
  // The slash goes before each segment, so {"a", ""} gives "/a/" and an empty list gives "".
  for (const auto& segment : path_) {
    out += "/";
    out += segment;
  }
  return out;
}

std::string Url::search() const {
  if (!query_ || query_->empty()) return "";
  return "?" + *query_;
}

std::string Url::hash() const {
  if (!fragment_ || fragment_->empty()) return "";
  return "#" + *fragment_;
}

}  // namespace orv::core
