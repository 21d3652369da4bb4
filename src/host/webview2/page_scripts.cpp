#include "host/webview2/page_scripts.hpp"

#include "host/common/embedded_files.hpp"
#include "host/common/page_call_gate.hpp"

namespace orv::host {

std::string host_page_scripts() {
  std::string scripts;
  for (const EmbeddedFile& file : page_host_files()) {
    // The invoke script is given the host's call limit.
    scripts += call_limit_script(std::string(reinterpret_cast<const char*>(file.data), file.size));
    // Each script ends its own statements; the line break keeps a final
    // line comment of one from swallowing the start of the next.
    scripts += '\n';
  }
  return scripts;
}

}  // namespace orv::host
