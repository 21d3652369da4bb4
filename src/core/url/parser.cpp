// The basic URL parser: a state machine over the input's bytes. Multi-byte
// characters only ever pass through states that copy or percent-encode them,
// so working on UTF-8 bytes gives the same result as working on characters.
#include <cstddef>
#include <string>

#include "core/url/url_host.hpp"
#include "core/url/percent_encoding.hpp"
#include "core/url/url.hpp"
#include "core/util/text.hpp"

namespace orv::core {
namespace {

// Names what the character at the pointer is read as. The loop in UrlParser::run moves on by one
// after each turn, so a state that steps the pointer back hands the same character to the next
// state.
enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

// Lies outside the byte values 0 to 255 that UrlParser::at returns, so the end of input cannot be
// mistaken for a character.
constexpr int kEof = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char to_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// The percent-encoded forms count as dots too; otherwise "%2e%2e" would stay in the path as an
// ordinary segment.
bool is_single_dot(std::string_view s) {
  return s == "." || equals_ignoring_ascii_case(s, "%2e");
}

bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_ascii_case(s, ".%2e") ||
         equals_ignoring_ascii_case(s, "%2e.") || equals_ignoring_ascii_case(s, "%2e%2e");
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// The letter must be a whole segment: "C:" and "C:/x" match, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

// Leading and trailing C0 controls and spaces go, and so do all tabs and
// line breaks anywhere.
std::string preprocess(std::string_view raw) {
  std::size_t begin = 0;
  std::size_t end = raw.size();
  while (begin < end && static_cast<unsigned char>(raw[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(raw[end - 1]) <= 0x20) --end;
  std::string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    char c = raw[i];
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  // Runs after the removals, because taking out a tab can bring bytes together that were apart in
  // the raw text.
  return to_valid_utf8(out);
}

UrlFailure host_failure(UrlHostFailure failure) {
  switch (failure) {
    case UrlHostFailure::empty:
      return UrlFailure::empty_host;
    case UrlHostFailure::forbidden_code_point:
      return UrlFailure::invalid_domain_character;
    case UrlHostFailure::idna:
      return UrlFailure::invalid_international_domain;
    case UrlHostFailure::ipv4:
      return UrlFailure::invalid_ipv4;
    case UrlHostFailure::ipv6:
      return UrlFailure::invalid_ipv6;
  }
  // Reached only by a value that is none of the enumerators.
  return UrlFailure::empty_host;
}

}  // namespace

// Serves for a single run: run() moves the result out and does not reset the pointer. `base_` is
// not owned, may be null and must live until run() returns.
class UrlParser {
 public:
  UrlParser(std::string_view input, const Url* base) : input_(preprocess(input)), base_(base) {}

  Result<Url, UrlFailure> run();

 private:
  // Takes a signed index so that looking one past the end, or at -1, gives kEof. The cast to
  // unsigned char matters: as a signed char, byte 0xFF would equal kEof.
  int at(std::ptrdiff_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < input_.size()
               ? static_cast<unsigned char>(input_[static_cast<std::size_t>(i)])
               : kEof;
  }
  std::string_view from_pointer() const {
    auto here = static_cast<std::size_t>(pointer_);
    return here < input_.size() ? std::string_view(input_).substr(here) : std::string_view();
  }
  // Asked for every character, so kept rather than worked out each time.
  bool special() const { return special_; }
  // The scheme is set through here alone, which keeps `special_` in step with it.
  void set_scheme(std::string scheme) {
    url_.scheme_ = std::move(scheme);
    special_ = is_special_scheme(url_.scheme_);
  }

  // Drops the last segment, except a lone drive letter of a file URL, so ".." cannot climb above
  // "C:". An empty path stays empty.
  void shorten_path() {
    auto& path = url_.path_;
    if (url_.scheme_ == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) {
      return;
    }
    if (!path.empty()) path.pop_back();
  }

  // Dereferences `base_`, so it may be called only from the relative states, which no_scheme and
  // scheme enter with a base present.
  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
  }

  std::string input_;
  const Url* base_;
  Url url_;
  std::ptrdiff_t pointer_ = 0;
  bool special_ = false;
};

// Each turn looks at one character and may change the state, the pointer and `buffer`, which holds
// the piece being read. The pointer also takes the position just past the input, where states see
// kEof and finish their piece. Stepping back from there keeps the loop going for one more turn, so
// the next state sees the end as well. Failures return at once and the half-built URL is dropped.
Result<Url, UrlFailure> UrlParser::run() {
  State state = State::scheme_start;
  std::string buffer;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;

  for (;; ++pointer_) {
    const int c = at(pointer_);
    switch (state) {
      case State::scheme_start:
        if (is_alpha(c)) {
          buffer.push_back(to_lower(c));
          state = State::scheme;
        } else {
          state = State::no_scheme;
          --pointer_;
        }
        break;

      case State::scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(to_lower(c));
        } else if (c == ':') {
          set_scheme(std::move(buffer));
          // A moved-from string has an unspecified value, so it is emptied before the next state
          // collects into it.
          buffer.clear();
          if (url_.scheme_ == "file") {
            state = State::file;
          } else if (special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
            state = State::special_relative_or_authority;
          } else if (special()) {
            state = State::special_authority_slashes;
          } else if (at(pointer_ + 1) == '/') {
            state = State::path_or_authority;
            ++pointer_;
          } else {
            url_.opaque_path_ = true;
            // An opaque path is kept as exactly one segment, which the opaque_path state extends
            // through path_[0].
            url_.path_.assign(1, std::string());
            state = State::opaque_path;
          }
        } else {
          buffer.clear();
          state = State::no_scheme;
          // What was collected was not a scheme, so reading starts over; the loop's step brings
          // the pointer to 0. For "img/a.png" the '/' ends up here, and "img" is read again as a
          // path.
          pointer_ = -1;
        }
        break;

      case State::no_scheme:
        // A base with an opaque path has no segments to resolve against, so only a reference that
        // starts with '#' works with it.
        if (base_ == nullptr || (base_->opaque_path_ && c != '#')) {
          return fail(UrlFailure::relative_without_base);
        } else if (base_->opaque_path_ && c == '#') {
          set_scheme(base_->scheme_);
          url_.opaque_path_ = true;
          url_.path_ = base_->path_;
          url_.query_ = base_->query_;
          url_.fragment_ = std::string();
          state = State::fragment;
        } else if (base_->scheme_ != "file") {
          state = State::relative;
          --pointer_;
        } else {
          state = State::file;
          --pointer_;
        }
        break;

      case State::special_relative_or_authority:
        if (c == '/' && at(pointer_ + 1) == '/') {
          state = State::special_authority_ignore_slashes;
          ++pointer_;
        } else {
          state = State::relative;
          --pointer_;
        }
        break;

      case State::path_or_authority:
        if (c == '/') {
          state = State::authority;
        } else {
          state = State::path;
          --pointer_;
        }
        break;

      case State::relative:
        // The scheme has to be set before the backslash test, since special() depends on it.
        set_scheme(base_->scheme_);
        if (c == '/' || (special() && c == '\\')) {
          state = State::relative_slash;
        } else {
          copy_authority_from_base();
          url_.path_ = base_->path_;
          // The base's query survives only if the reference is empty or starts with '#'; the other
          // branches below replace or reset it.
          url_.query_ = base_->query_;
          if (c == '?') {
            url_.query_ = std::string();
            state = State::query;
          } else if (c == '#') {
            url_.fragment_ = std::string();
            state = State::fragment;
          } else if (c != kEof) {
            // Anything else replaces the base's last segment: "c" against a path of /a/b with
            // query q gives /a/c without a query.
            url_.query_.reset();
            shorten_path();
            state = State::path;
            --pointer_;
          }
        }
        break;

      case State::relative_slash:
        // Two slashes start a new authority. After one slash the base's authority is kept, but its
        // path is not, so the path is built from nothing.
        if (special() && (c == '/' || c == '\\')) {
          state = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state = State::authority;
        } else {
          copy_authority_from_base();
          state = State::path;
          --pointer_;
        }
        break;

      case State::special_authority_slashes:
        // Both branches lead to the same state, so a special URL with missing slashes is accepted:
        // "https:h" without an https base reads "h" as the authority.
        if (c == '/' && at(pointer_ + 1) == '/') {
          state = State::special_authority_ignore_slashes;
          ++pointer_;
        } else {
          state = State::special_authority_ignore_slashes;
          --pointer_;
        }
        break;

      case State::special_authority_ignore_slashes:
        // Any number of slashes and backslashes is skipped here; the end of input also moves on,
        // and the host state then reports the empty host.
        if (c != '/' && c != '\\') {
          state = State::authority;
          --pointer_;
        }
        break;

      case State::authority:
        if (c == '@') {
          // An earlier '@' turned out to belong to the credentials, so it is put back in encoded
          // form. For "a@b@h" the first '@' gives the user name "a", the second adds "%40b", and
          // "h" remains as the host.
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (char b : buffer) {
            // Only the first colon separates the user name from the password; later ones are part
            // of the password. The flag outlives this loop, so text before a further '@' goes on
            // in the right field.
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_percent_encoded(password_token_seen ? url_.password_ : url_.username_,
                                   static_cast<unsigned char>(b), EncodeSet::userinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return fail(UrlFailure::invalid_credentials);
          pointer_ -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::host;
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::host:
        // Colons inside brackets belong to an IPv6 address and do not start the port.
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return fail(UrlFailure::empty_host);
          auto parsed = parse_url_host(buffer, !special());
          if (!parsed.host) return fail(host_failure(parsed.failure));
          url_.host_ = std::move(parsed.host);
          buffer.clear();
          state = State::port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          // path_start must see the delimiter itself, or the end, to decide what follows.
          --pointer_;
          // An empty host is turned down here for special schemes; for other schemes the empty
          // text goes to parse_url_host.
          if (special() && buffer.empty()) return fail(UrlFailure::empty_host);
          auto parsed = parse_url_host(buffer, !special());
          if (!parsed.host) return fail(host_failure(parsed.failure));
          url_.host_ = std::move(parsed.host);
          buffer.clear();
          state = State::path_start;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::port:
        if (is_digit(c)) {
          buffer.push_back(static_cast<char>(c));
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (char d : buffer) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              // Tested after each digit, so the value never exceeds 655359 and cannot overflow,
              // however many digits there are; leading zeros do no harm.
              if (port > 65535) return fail(UrlFailure::invalid_port);
            }
            auto fallback = default_port(url_.scheme_);
            // The scheme's default port is not stored, so an address that spells it out and one
            // that omits it give the same URL.
            if (fallback && *fallback == port) {
              url_.port_.reset();
            } else {
              url_.port_ = static_cast<std::uint16_t>(port);
            }
            buffer.clear();
          }
          state = State::path_start;
          --pointer_;
        } else {
          return fail(UrlFailure::invalid_port);
        }
        break;

      case State::file:
        set_scheme("file");
        // A file URL has a host even when none is written; it starts as the default one and may be
        // replaced by the base's or a parsed one.
        url_.host_ = UrlHost{};
        if (c == '/' || c == '\\') {
          state = State::file_slash;
        } else if (base_ != nullptr && base_->scheme_ == "file") {
          url_.host_ = base_->host_;
          url_.path_ = base_->path_;
          url_.query_ = base_->query_;
          if (c == '?') {
            url_.query_ = std::string();
            state = State::query;
          } else if (c == '#') {
            url_.fragment_ = std::string();
            state = State::fragment;
          } else if (c != kEof) {
            url_.query_.reset();
            // A drive letter in the reference replaces the whole base path. "D|/x" against a path
            // of C:/a/b clears it and gives D:/x, while "x" drops only "b".
            if (!starts_with_windows_drive_letter(from_pointer())) {
              shorten_path();
            } else {
              url_.path_.clear();
            }
            state = State::path;
            --pointer_;
          }
        } else {
          state = State::path;
          --pointer_;
        }
        break;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state = State::file_host;
        } else {
          if (base_ != nullptr && base_->scheme_ == "file") {
            url_.host_ = base_->host_;
            // A reference such as "/x" stays on the base's drive: against C:/a it gives C:/x. One
            // that brings its own drive letter does not take the base's.
            if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path_.empty() &&
                is_normalized_windows_drive_letter(base_->path_[0])) {
              url_.path_.push_back(base_->path_[0]);
            }
          }
          state = State::path;
          --pointer_;
        }
        break;

      case State::file_host:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          // The delimiter is left for the next state, which needs it to end the drive letter
          // segment or to start the path, query or fragment.
          --pointer_;
          if (is_windows_drive_letter(buffer)) {
            // The drive letter stays in the buffer and becomes the first
            // path segment.
            state = State::path;
          } else if (buffer.empty()) {
            url_.host_ = UrlHost{};
            state = State::path_start;
          } else {
            auto parsed = parse_url_host(buffer, !special());
            if (!parsed.host) return fail(host_failure(parsed.failure));
            // "localhost" in a file URL means no host, so both spellings give the same result.
            if (parsed.host->kind == UrlHost::Kind::domain && parsed.host->text == "localhost") {
              parsed.host = UrlHost{};
            }
            url_.host_ = std::move(parsed.host);
            buffer.clear();
            state = State::path_start;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::path_start:
        if (special()) {
          state = State::path;
          if (c != '/' && c != '\\') --pointer_;
        } else if (c == '?') {
          url_.query_ = std::string();
          state = State::query;
        } else if (c == '#') {
          url_.fragment_ = std::string();
          state = State::fragment;
        } else if (c != kEof) {
          state = State::path;
          // The leading slash is consumed, since segments are stored without it; any other
          // character is the start of the first segment and is read again.
          if (c != '/') --pointer_;
        }
        break;

      case State::path:
        // A segment ends here and is judged as a whole. The buffer may already hold a drive letter
        // that file_host left in it.
        if (c == kEof || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special() && c == '\\');
          if (is_double_dot(buffer)) {
            shorten_path();
            // When no slash follows, an empty segment keeps the trailing slash: /a/b/.. becomes
            // /a/ and /a/. becomes /a/ as well. With a slash, the next segment is added in its own
            // turn.
            if (!slash) url_.path_.emplace_back();
          } else if (is_single_dot(buffer) && !slash) {
            url_.path_.emplace_back();
          } else if (!is_single_dot(buffer)) {
            if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer)) {
              // Normalises "C|" to "C:", which shorten_path relies on to recognise the drive.
              buffer[1] = ':';
            }
            url_.path_.push_back(buffer);
          }
          buffer.clear();
          if (c == '?') {
            url_.query_ = std::string();
            state = State::query;
          } else if (c == '#') {
            url_.fragment_ = std::string();
            state = State::fragment;
          }
        } else {
          // '%' is not encoded again, so the dot checks above still see "%2e" as it was written.
          append_percent_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::path);
        }
        break;

      case State::opaque_path:
        // The text is neither split at slashes nor cleared of dot segments; it stays in path_[0]
        // up to the query or fragment.
        if (c == '?') {
          url_.query_ = std::string();
          state = State::query;
        } else if (c == '#') {
          url_.fragment_ = std::string();
          state = State::fragment;
        } else if (c == ' ' && (at(pointer_ + 1) == '?' || at(pointer_ + 1) == '#')) {
          // A space right before the query or fragment is encoded, so that it
          // is not lost when the query or fragment is later removed.
          url_.path_[0] += "%20";
        } else if (c != kEof) {
          append_percent_encoded(url_.path_[0], static_cast<unsigned char>(c),
                                 EncodeSet::c0_control);
        }
        break;

      case State::query:
        if (c == '#') {
          url_.fragment_ = std::string();
          state = State::fragment;
        } else if (c != kEof) {
          // Each transition into this state sets the query to an empty string first, so the
          // optional holds a value here. It also keeps "x?" with an empty query apart from "x"
          // with none.
          append_percent_encoded(*url_.query_, static_cast<unsigned char>(c),
                                 special() ? EncodeSet::special_query : EncodeSet::query);
        }
        break;

      case State::fragment:
        if (c != kEof) {
          // The fragment is set before this state is entered, as the query is. A further '#' does
          // not end it and is handled like any other character.
          append_percent_encoded(*url_.fragment_, static_cast<unsigned char>(c),
                                 EncodeSet::fragment);
        }
        break;
    }
    // The run that saw the end (after any step back) ends the machine.
    if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) break;
  }
  // `url_` is a member, which a plain return would copy.
  return std::move(url_);
}

Result<Url, UrlFailure> parse_url_detailed(std::string_view input, const Url* base) {
  return UrlParser(input, base).run();
}

// The same parse for callers that want a message: the failure value becomes its text, and a
// success is moved through.
Result<Url> parse_url(std::string_view input, const Url* base) {
  auto parsed = parse_url_detailed(input, base);
  if (!parsed) return fail(std::string(url_failure_text(parsed.error())));
  return std::move(parsed).value();
}

}  // namespace orv::core
