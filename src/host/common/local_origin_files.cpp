#include "host/common/local_origin_files.hpp"

#include <cstddef>
#include <utility>

namespace orv::host {

namespace {

// The characters an attribute value in double quotes cannot hold as they are.
std::string escape_attribute(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

constexpr std::size_t kNotFound = std::string::npos;

// Index just past the '>' of the first tag named `tag` (case-insensitive),
// or kNotFound.
std::size_t after_open_tag(std::string_view html, std::string_view tag) {
  const std::string lower = ascii_lower(html);
  const std::string opening = "<" + std::string(tag);
  std::size_t from = 0;
  while (true) {
    const std::size_t at = lower.find(opening, from);
    if (at == kNotFound) return kNotFound;
    const std::size_t next = at + opening.size();
    // "<header" is not "<head": the name must end here.
    if (next < lower.size()) {
      const char c = lower[next];
      if (c == '>' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '\f') {
        const std::size_t end = lower.find('>', next);
        return end == kNotFound ? kNotFound : end + 1;
      }
    }
    from = next;
  }
}

bool starts_with_doctype(std::string_view html) {
  const std::size_t first = html.find_first_not_of(" \t\n\v\f\r");
  return first != kNotFound && ascii_lower(html.substr(first)).starts_with("<!doctype");
}

}  // namespace

std::string with_csp_meta(std::string_view html, std::string_view policy) {
  const std::string meta =
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" + escape_attribute(policy) + "\">";
  std::string out(html);
  if (const std::size_t at = after_open_tag(html, "head"); at != kNotFound) {
    out.insert(at, meta);
    return out;
  }
  const std::string head = "<head>" + meta + "</head>";
  if (const std::size_t at = after_open_tag(html, "html"); at != kNotFound) {
    out.insert(at, head);
    return out;
  }
  // No html element: after the doctype, or at the very start.
  std::size_t at = 0;
  if (starts_with_doctype(html)) at = html.find('>') + 1;
  out.insert(at, head);
  return out;
}

std::string_view content_type_for(std::string_view name) {
  if (name.ends_with(".html")) return "text/html";
  if (name.ends_with(".js")) return "text/javascript";
  if (name.ends_with(".css")) return "text/css";
  if (name.ends_with(".png")) return "image/png";
  if (name.ends_with(".svg")) return "image/svg+xml";
  if (name.ends_with(".json")) return "application/json";
  return "application/octet-stream";
}

LocalOriginFiles::LocalOriginFiles(std::span<const EmbeddedFile> files,
                                   std::string content_security_policy) {
  // The policy goes in once, here, so every visit serves the same bytes.
  for (const EmbeddedFile& file : files) {
    if (file.path == nullptr) continue;
    std::string name = file.path;
    std::string bytes(reinterpret_cast<const char*>(file.data), file.size);
    if (name.ends_with(".html")) bytes = with_csp_meta(bytes, content_security_policy);
    files_.insert_or_assign(std::move(name), std::move(bytes));
  }
}

LocalResponse LocalOriginFiles::respond(std::string_view method, std::string_view path) const {
  LocalResponse response;
  const bool head = method == "HEAD";
  if (method != "GET" && !head) {
    response.status = 405;
    response.reason = "Method Not Allowed";
    return response;
  }
  // Only the exact names of the embedded files; nothing is looked up on disk,
  // so no path can leave the set.
  if (path.empty() || path == "/") path = "/index.html";
  const auto found = path.starts_with('/') ? files_.find(path.substr(1)) : files_.end();
  if (found == files_.end()) {
    response.status = 404;
    response.reason = "Not Found";
    return response;
  }
  response.status = 200;
  response.reason = "OK";
  response.content_type = content_type_for(found->first);
  if (!head) response.body = found->second;
  return response;
}

}  // namespace orv::host
