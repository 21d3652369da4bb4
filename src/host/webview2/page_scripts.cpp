#include "host/webview2/page_scripts.hpp"

#include <string_view>

#include "host/common/embedded_files.hpp"
#include "host/common/page_call_gate.hpp"

namespace orv::host {
namespace {

// The link guard belongs in every frame; the rest in the main frame only.
constexpr std::string_view kFrameScript = "opener.js";

std::string joined(bool frame_scripts) {
  std::string scripts;
  for (const EmbeddedFile& file : page_host_files()) {
    if ((std::string_view(file.path) == kFrameScript) != frame_scripts) continue;
    // The invoke script is given the host's call limit.
    scripts += call_limit_script(std::string(reinterpret_cast<const char*>(file.data), file.size));
    // Each script ends its own statements; the line break keeps a final
    // line comment of one from swallowing the start of the next.
    scripts += '\n';
  }
  return scripts;
}

}  // namespace

std::string host_page_scripts() {
  return joined(false);
}

std::string host_frame_scripts() {
  return joined(true);
}

}  // namespace orv::host
