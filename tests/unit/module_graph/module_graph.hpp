// Reads which core module uses which, from two sources, and names every place
// where the modules stop depending on each other one way:
//   - the DEPS that each src/core/<module>/CMakeLists.txt gives orv_module();
//   - the #include "core/<module>/…" and "platform/…/<module>/…" lines of the
//     sources, where src/platform/<module>/ and src/platform/<os>/<module>/
//     count as part of <module>.
// Modules in the layer order may use only their own layer and those before
// it, also by way of a module outside the order; no module may reach itself;
// an include must be backed by DEPS; core and platform code never include a
// web view host (host/…). The platform layer stays below core: platform code
// includes nothing of core but core/util, only src/platform/ defines
// anything in namespace platform, and no core header passes platform names
// on as core ones.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::testing {

// Source texts by path relative to src/ ("core/bridge/check_caller.cpp",
// "core/app/CMakeLists.txt").
using SourceFiles = std::map<std::string, std::string>;

// Lowest layer first; a module may use the modules of its own layer and of
// the layers before it.
using LayerOrder = std::vector<std::vector<std::string>>;

// util -> url -> printing/settings/updates/device -> bridge/shell -> app.
const LayerOrder& program_layer_order();

// The module a source file or an include path belongs to, if any.
std::optional<std::string> module_of_path(std::string_view path);

// The names (without "orv_") in the DEPS of an orv_module() call, and the
// module it makes; nothing when the text makes no module.
struct ModuleDeps {
  std::string module;
  std::vector<std::string> deps;
};
std::optional<ModuleDeps> parse_module_deps(std::string_view cmake_text);

// Every problem, as a sentence naming the files or DEPS at fault; empty when
// the graph runs one way.
std::vector<std::string> module_graph_problems(const SourceFiles& files, const LayerOrder& order);

// Where the ORV_MODULES list of src/CMakeLists.txt, the order the modules
// are added in, strays from the layer order: a module of the order listed
// after one of a later layer, or not listed at all. Modules outside the order
// may stand anywhere. Empty when the list follows the order.
std::vector<std::string> module_list_problems(std::string_view src_cmake_text,
                                              const LayerOrder& order);

// The C++ sources and headers under src/ and the CMakeLists.txt of each core
// module, read from a source tree.
SourceFiles read_source_tree(const std::string& src_dir);

}  // namespace orv::testing
