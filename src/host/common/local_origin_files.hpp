// The local origin's files: the start page built into the program, served
// from memory with its content security policy written into every HTML file
// as a meta element (a local origin's reply may carry no response headers on
// every engine). Each host maps a request under the local origin to
// respond() and the answer to its engine's reply.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "host/common/embedded_files.hpp"

namespace orv::host {

struct LocalResponse {
  int status = 404;          // 200, 404 (no such file), 405 (not GET/HEAD)
  std::string reason;        // "OK", "Not Found", "Method Not Allowed"
  std::string content_type;  // for 200
  std::string body;          // for 200 (HEAD: empty)
};

class LocalOriginFiles {
 public:
  // The start page files; the content security policy goes into every HTML
  // file once, as a meta element.
  LocalOriginFiles(std::span<const EmbeddedFile> files, std::string content_security_policy);

  // The answer for a request whose origin the caller has checked: only the
  // exact embedded names ("/" is index.html); nothing is looked up on disk.
  // `path` is the URL's path as it stands in the URL (percent-encoded).
  LocalResponse respond(std::string_view method, std::string_view path) const;

 private:
  std::map<std::string, std::string, std::less<>> files_;  // name -> bytes served
};

// Puts <meta http-equiv="Content-Security-Policy" content="..."> in front of
// everything else inside <head> (adding a head when there is none).
std::string with_csp_meta(std::string_view html, std::string_view policy);

// The content type the local origin serves a file name with.
std::string_view content_type_for(std::string_view name);

}  // namespace orv::host
