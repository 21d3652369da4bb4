// Files built into the program at build time (cmake/embed_files.cmake). Each
// host's build embeds the sets declared here.
#pragma once

#include <cstddef>
#include <span>

namespace orv::host {

struct EmbeddedFile {
  const char* path;  // relative to the folder it was embedded from, e.g. "index.html"
  const unsigned char* data;
  std::size_t size;
};

// The start page: index.html, start.js, start.css and icon.png, with the
// build's site origin in start.js.
std::span<const EmbeddedFile> start_page_files();

// The page shell script, shell.js (joined from web/shell/ when building),
// holding __ORV_CONFIG__ once.
std::span<const EmbeddedFile> page_shell_files();

// The host's own page scripts from web/host/: its engine's side of the invoke
// function and opener.js.
std::span<const EmbeddedFile> page_host_files();

}  // namespace orv::host
