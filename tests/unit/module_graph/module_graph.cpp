/*
 * Checks how the program's modules depend on each other by reading source text alone, without
 * building anything. read_source_tree() loads the sources and the modules' CMakeLists.txt into a
 * map keyed by path below the source folder. module_graph_problems() draws two graphs from that
 * map, the declared dependencies and the actual uses with a reason for each, and searches them for
 * undeclared includes, uses against the layer order and circles. module_list_problems() compares
 * the order of the build's module list with the same layers. Both return readable messages, and an
 * empty result means that nothing was found.
 */
#include "module_graph.hpp"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace orv::testing {
namespace {

using Graph = std::map<std::string, std::map<std::string, std::string>>;  // from -> to -> why

// Empty parts are kept: a//b gives a, an empty part and b, and an empty text gives one empty part,
// so the result has at least one element.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = text.find(separator, from);
    parts.emplace_back(text.substr(from, at == std::string_view::npos ? text.npos : at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

bool is_os_folder(const std::string& name) { return name == "posix" || name == "windows"; }

// Tells the argument names of a CMake call, such as DEPS, from its values: one lowercase letter,
// digit or dot, as in orv_util or a.cpp, makes it a value.
bool is_keyword(const std::string& token) {
  return !token.empty() && std::all_of(token.begin(), token.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || c == '_';
  });
}

// Done before each search so that a bracket or a name in a comment is not taken for part of a
// call. A line without # is kept whole, since substr() with npos takes everything.
std::string without_comments(std::string_view cmake_text) {
  std::string out;
  for (const std::string& line : split(cmake_text, '\n')) {
    out += line.substr(0, line.find('#'));
    out += '\n';
  }
  return out;
}

std::vector<std::string> quoted_includes(const std::string& text) {
  // The backslash before the last quote keeps the raw string from ending there, because a closing
  // bracket followed by a quote would end it. Includes in angle brackets do not match.
  static const std::regex include_line(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<std::string> includes;
  for (const std::string& line : split(text, '\n')) {
    std::smatch match;
    if (std::regex_search(line, match, include_line)) includes.push_back(match[1]);
  }
  return includes;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool is_core_or_platform(const std::string& path) {
  return starts_with(path, "core/") || starts_with(path, "platform/");
}

// The first line that puts a definition into namespace platform: the
// namespace opened, or a function defined under its qualified name.
std::optional<std::string> platform_definition(const std::string& text) {
  static const std::regex opened(R"(^\s*namespace\s+(orv::)?platform\b)");
  // The line must start in the first column and have its opening brace on the same line. So int
  // platform::open(int x) { matches, while an indented call or a declaration ending in a semicolon
  // does not.
  static const std::regex qualified(
      R"(^[^\s#/].*\b(orv::)?platform::\w+\s*\([^)]*\)\s*(const\s*)?(noexcept\s*)?\{)");
  for (const std::string& line : split(text, '\n')) {
    if (std::regex_search(line, opened) || std::regex_search(line, qualified)) return line;
  }
  return std::nullopt;
}

// A core header's line that makes a platform name a core one for everybody
// who includes it ("using platform::Opener;").
std::optional<std::string> platform_reexport(const std::string& text) {
  // Only a using line in the first column counts; an indented one, such as inside a function body,
  // passes.
  static const std::regex reexport(R"(^using\s+(orv::)?platform::\w+\s*;)");
  for (const std::string& line : split(text, '\n')) {
    if (std::regex_search(line, reexport)) return line;
  }
  return std::nullopt;
}

// Whether a module's orv_module() call names platform sources (POSIX,
// WINDOWS, SHARED) and no portable ones (SOURCES).
bool lists_platform_sources_only(std::string_view cmake_text) {
  const std::string text = without_comments(cmake_text);
  const std::size_t start = text.find("orv_module(");
  if (start == std::string::npos) return false;
  // The text still begins with orv_module( itself, so the first token carries the call's name
  // along; it matches none of the words looked for below.
  std::istringstream arguments(text.substr(start, text.find(')', start) - start));
  bool platform = false;
  for (std::string token; arguments >> token;) {
    // One SOURCES decides the answer wherever it stands, even after platform sources have been
    // seen.
    if (token == "SOURCES") return false;
    platform = platform || token == "POSIX" || token == "WINDOWS" || token == "SHARED";
  }
  return platform;
}

bool is_cmake_lists(const std::string& path) {
  // 15 is the length of /CMakeLists.txt with its slash, so a file of that name directly in the
  // source folder is not counted as a module's.
  return path.size() >= 15 && path.compare(path.size() - 15, 15, "/CMakeLists.txt") == 0;
}

// Every module reachable from `start` along the graph, with the module it
// was first reached from (breadth first, so paths are shortest).
std::map<std::string, std::string> reach(const Graph& graph, const std::string& start) {
  // The start is not entered here, so it turns up in the result only when some path leads back to
  // it. The search for circles relies on that.
  std::map<std::string, std::string> parent;
  std::deque<std::string> queue{start};
  while (!queue.empty()) {
    const std::string at = queue.front();
    queue.pop_front();
    auto edges = graph.find(at);
    if (edges == graph.end()) continue;
    for (const auto& [to, why] : edges->second) {
      if (parent.count(to)) continue;
      parent[to] = at;
      queue.push_back(to);
    }
  }
  return parent;
}

std::vector<std::string> path_to(const std::map<std::string, std::string>& parent,
                                 const std::string& start, const std::string& end) {
  std::vector<std::string> path{end};
  std::string at = end;
  // The step comes before the test, so that start and end may be the same module: with a using b
  // and b using a, the path from a to a is a, b, a, where a plain while loop would stop at once.
  // The end must have been reached, or at() throws.
  do {
    at = parent.at(at);
    path.push_back(at);
  } while (at != start);
  std::reverse(path.begin(), path.end());
  return path;
}

// Each pair of neighbours in the path must be an edge of this graph, since at() throws otherwise,
// and the path must not be empty. The result reads like: util -> url (core/util/a.cpp includes
// core/url/b.hpp).
std::string describe(const Graph& graph, const std::vector<std::string>& path) {
  std::string hops;
  std::string reasons;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    hops += path[i] + " -> ";
    if (!reasons.empty()) reasons += "; ";
    reasons += graph.at(path[i]).at(path[i + 1]);
  }
  return hops + path.back() + " (" + reasons + ")";
}

std::string order_text(const LayerOrder& order) {
  std::string text;
  for (const auto& layer : order) {
    if (!text.empty()) text += " -> ";
    for (std::size_t i = 0; i < layer.size(); ++i) text += (i ? "/" : "") + layer[i];
  }
  return text;
}

}  // namespace

// Lowest layer first: a module may use those of its own layer and of the layers before it, but
// none of a later one.
const LayerOrder& program_layer_order() {
  static const LayerOrder order{{"util"},
                                {"url"},
                                {"printing", "settings", "updates", "device"},
                                {"bridge", "shell"},
                                {"app"}};
  return order;
}

// core/url/x.hpp and platform/url/x.hpp both belong to url, and so does platform/posix/url/x.cpp,
// where the system folder is skipped. A file directly in core/ or in platform/posix/ belongs to no
// module.
std::optional<std::string> module_of_path(std::string_view path) {
  const std::vector<std::string> parts = split(path, '/');
  if (parts.size() >= 3 && parts[0] == "core") return parts[1];
  if (parts.size() >= 3 && parts[0] == "platform") {
    if (!is_os_folder(parts[1])) return parts[1];
    if (parts.size() >= 4) return parts[2];
  }
  return std::nullopt;
}

// Reads the first orv_module() call up to its first closing bracket. From orv_module(bridge
// SOURCES a.cpp DEPS orv_url other) it takes the module bridge and the dependency url; names
// without the orv_ prefix are skipped.
std::optional<ModuleDeps> parse_module_deps(std::string_view cmake_text) {
  const std::string text = without_comments(cmake_text);
  const std::string call = "orv_module(";
  const std::size_t start = text.find(call);
  if (start == std::string::npos) return std::nullopt;
  const std::size_t end = text.find(')', start);
  if (end == std::string::npos) return std::nullopt;
  std::istringstream arguments(text.substr(start + call.size(), end - start - call.size()));
  ModuleDeps parsed;
  if (!(arguments >> parsed.module)) return std::nullopt;
  bool in_deps = false;
  for (std::string token; arguments >> token;) {
    if (is_keyword(token)) {
      // Any other keyword ends the list of dependencies, so DEPS need not come last, and it may
      // appear more than once.
      in_deps = token == "DEPS";
    } else if (in_deps && token.rfind("orv_", 0) == 0) {
      parsed.deps.push_back(token.substr(4));
    }
  }
  return parsed;
}

std::vector<std::string> module_graph_problems(const SourceFiles& files, const LayerOrder& order) {
  // A set, so that the same finding made twice is reported once and the messages come out sorted.
  std::set<std::string> problems;
  std::map<std::string, std::set<std::string>> deps;
  std::set<std::string> modules;
  Graph uses;

  for (const auto& [path, text] : files) {
    if (!is_cmake_lists(path)) continue;
    auto parsed = parse_module_deps(text);
    if (!parsed) continue;
    modules.insert(parsed->module);
    for (const std::string& dep : parsed->deps) {
      deps[parsed->module].insert(dep);
      // emplace keeps the first reason for an edge; the includes read further down overwrite it.
      uses[parsed->module].emplace(dep, path + " names orv_" + dep);
    }
  }
  for (const auto& [path, text] : files) {
    if (auto module = module_of_path(path)) modules.insert(*module);
  }
  // A module without a CMakeLists.txt of its own is built depending on util.
  for (const std::string& module : modules) {
    if (!deps.count(module) && module != "util") {
      deps[module].insert("util");
      uses[module].emplace("util", "core/" + module + " has no CMakeLists.txt and gets orv_util");
    }
  }
  // A folder under src/core/ is a module's portable code; a module that is
  // only a platform side keeps its CMakeLists.txt in src/platform/<module>/.
  for (const auto& [path, text] : files) {
    if (!is_cmake_lists(path) || !starts_with(path, "core/") || !lists_platform_sources_only(text))
      continue;
    // The folder keeps its closing slash, so that core/url/ does not also match a folder such as
    // core/url2/. The message then cuts off the five characters of core/.
    const std::string folder = path.substr(0, path.size() - std::string("CMakeLists.txt").size());
    const bool has_sources = std::any_of(files.begin(), files.end(), [&](const auto& file) {
      return file.first != path && starts_with(file.first, folder);
    });
    if (!has_sources) {
      problems.insert(folder + " holds no source of its own: move its CMakeLists.txt to platform/" +
                      folder.substr(5));
    }
  }

  Graph deps_graph;
  for (const auto& [module, names] : deps) {
    // The reasons stay empty, because this graph is only asked what can be reached and is never
    // described in a message.
    for (const std::string& name : names) deps_graph[module][name] = "";
  }

  for (const auto& [path, text] : files) {
    // Files outside core/ are checked for platform definitions as well; only the re-export check
    // further down is limited to headers in core/.
    if (is_cmake_lists(path) || starts_with(path, "platform/")) continue;
    if (auto line = platform_definition(text)) {
      problems.insert(path + " defines in namespace platform (\"" + *line +
                      "\"): only src/platform/ implements the platform layer");
    }
    const bool header = path.size() > 4 && path.compare(path.size() - 4, 4, ".hpp") == 0;
    if (!header || !starts_with(path, "core/")) continue;
    if (auto line = platform_reexport(text)) {
      problems.insert(path + " re-exports a platform name under core (\"" + *line +
                      "\"): name it platform:: where it is used");
    }
  }

  for (const auto& [path, text] : files) {
    if (is_cmake_lists(path) || !is_core_or_platform(path)) continue;
    const auto from = module_of_path(path);
    for (const std::string& included : quoted_includes(text)) {
      if (starts_with(path, "platform/") && starts_with(included, "core/") &&
          !starts_with(included, "core/util/")) {
        problems.insert(path + " includes " + included +
                        ": platform code uses nothing of core but core/util");
      }
      if (included.rfind("host/", 0) == 0) {
        problems.insert(path + " includes " + included +
                        ": core and platform code never include a web view host");
        // A host path belongs to no module, so there is no edge to record for it.
        continue;
      }
      const auto to = module_of_path(included);
      if (!from || !to || *from == *to) continue;
      const std::string why = path + " includes " + included;
      uses[*from][*to] = why;  // a file says more than a DEPS line
      // Declared dependencies count through others: if bridge names url and url names util, bridge
      // may include util. The use has been recorded before this check, so an undeclared include
      // still takes part in the searches for layers and circles.
      if (!reach(deps_graph, *from).count(*to)) {
        problems.insert(why + ", but the DEPS of " + *from + " do not reach orv_" + *to);
      }
    }
  }

  std::map<std::string, std::size_t> layer;
  for (std::size_t i = 0; i < order.size(); ++i) {
    for (const std::string& module : order[i]) layer[module] = i;
  }
  for (const auto& [from, from_layer] : layer) {
    const auto parent = reach(uses, from);
    for (const auto& [to, to_layer] : layer) {
      // Modules of the same layer may use each other, so only a strictly later layer is a problem.
      // The path may lead through several modules, also ones that the order does not name.
      if (to_layer <= from_layer || !parent.count(to)) continue;
      problems.insert(from + " uses " + to + " against the layer order " + order_text(order) +
                      ": " + describe(uses, path_to(parent, from, to)));
    }
  }

  std::set<std::vector<std::string>> circles;
  for (const auto& [module, edges] : uses) {
    const auto parent = reach(uses, module);
    if (!parent.count(module)) continue;
    std::vector<std::string> circle = path_to(parent, module, module);
    // path_to() gives the module at both ends; the second one goes so that the rotation below
    // turns a list without repeats.
    circle.pop_back();
    // The same circle is found from each of its members. Starting it at the smallest name makes
    // those finds equal: url, util and util, url both become url, util, and the set lets only the
    // first through.
    std::rotate(circle.begin(), std::min_element(circle.begin(), circle.end()), circle.end());
    if (!circles.insert(circle).second) continue;
    circle.push_back(circle.front());
    problems.insert("modules that use each other in a circle: " + describe(uses, circle));
  }
  return {problems.begin(), problems.end()};
}

std::vector<std::string> module_list_problems(std::string_view src_cmake_text,
                                              const LayerOrder& order) {
  const std::string text = without_comments(src_cmake_text);
  const std::string call = "set(ORV_MODULES";
  const std::size_t start = text.find(call);
  // A missing call is passed on as npos, so the one check below covers both that and a missing
  // closing bracket.
  const std::size_t end = start == std::string::npos ? start : text.find(')', start);
  if (end == std::string::npos) return {"src/CMakeLists.txt sets no ORV_MODULES list"};

  std::map<std::string, std::size_t> layer_of;
  for (std::size_t layer = 0; layer < order.size(); ++layer) {
    for (const std::string& module : order[layer]) layer_of[module] = layer;
  }
  std::vector<std::string> problems;
  std::set<std::string> listed;
  std::string highest;  // the listed module of the latest layer so far
  std::istringstream modules(text.substr(start + call.size(), end - start - call.size()));
  for (std::string module; modules >> module;) {
    listed.insert(module);
    auto layer = layer_of.find(module);
    // A module that the layer order does not name is left out of the comparison and is no problem
    // by itself.
    if (layer == layer_of.end()) continue;
    // With util, printing, url in the list, url is in layer 1 and highest is printing in layer 2,
    // so url is reported. highest then stays printing, and later modules are still measured
    // against it.
    if (!highest.empty() && layer->second < layer_of.at(highest)) {
      problems.push_back("ORV_MODULES lists " + module + " after " + highest +
                         ", against the layer order " + order_text(order));
    } else {
      highest = module;
    }
  }
  for (const auto& layer : order) {
    for (const std::string& module : layer) {
      if (!listed.count(module)) problems.push_back("ORV_MODULES does not list " + module);
    }
  }
  return problems;
}

SourceFiles read_source_tree(const std::string& src_dir) {
  namespace fs = std::filesystem;
  SourceFiles files;
  const fs::path root(src_dir);
  // A folder that does not exist gives an empty map, and module_graph_problems() finds no problem
  // in one, so a wrong path has to be noticed by the caller.
  if (!fs::is_directory(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const fs::path& file = entry.path();
    const std::string extension = file.extension().string();
    const bool source = extension == ".cpp" || extension == ".hpp" || extension == ".h";
    // A module's CMakeLists.txt is in src/core/<module>/, or for a module
    // that is only a platform side, in src/platform/<module>/.
    const fs::path module_home = file.parent_path().parent_path();
    // Exactly one folder below core/ or platform/, so the source folder's own CMakeLists.txt is
    // not read here.
    const bool module_lists = file.filename() == "CMakeLists.txt" &&
                              (module_home == root / "core" || module_home == root / "platform");
    if (!source && !module_lists) continue;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // generic_string() writes forward slashes on Windows too; the path checks in the functions
    // above look for nothing else.
    files[fs::relative(file, root).generic_string()] = text.str();
  }
  return files;
}

}  // namespace orv::testing
