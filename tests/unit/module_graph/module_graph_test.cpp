/*
 * Checks the module graph reader with small invented source trees and CMake texts, then runs the
 * same functions on the program's real tree. Graph cases lay their files over one base tree whose
 * modules depend one way and compare the full list of problem sentences, so wording and order
 * count as well as content. Further tables cover the reading of DEPS, the order of the ORV_MODULES
 * list and the mapping from path to module. The two tests at the end read from disk under
 * ORV_SOURCE_DIR and fail with the problems found in the program itself.
 */
#include "module_graph.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orv::testing {
namespace {

// The layer order as it is quoted inside the expected problem sentences: an arrow leads to a later
// layer, a slash joins modules of one layer. It is written out by hand, not built from
// program_layer_order(), so a change to the layers has to be made here too or the cases quoting it
// fail.
const std::string kOrder = "util -> url -> printing/settings/updates/device -> bridge/shell -> app";

// A small tree whose modules depend on each other one way; each case changes
// or adds files.
SourceFiles one_way_tree() {
  // Returned by value, so a case can alter its copy without touching the next one. An include
  // target need not be in the map: application.cpp includes command_bridge.hpp, which has no
  // entry, and the case "one_way" still expects no problem. The same goes for orv_icu, a
  // dependency without a CMakeLists.txt here, and for the angle bracket include of string. The
  // include in application.cpp matters to other cases, as it is the app -> bridge half of the
  // circles they expect.
  return {
      {"core/util/CMakeLists.txt", "orv_module(util)\n"},
      {"core/util/result.hpp", "#pragma once\n"},
      {"core/url/CMakeLists.txt", "orv_module(url DEPS orv_util orv_icu)\n"},
      {"core/url/url.hpp", "#pragma once\n#include \"core/util/result.hpp\"\n"},
      {"core/bridge/CMakeLists.txt", "orv_module(bridge DEPS orv_url orv_util)\n"},
      {"core/bridge/check_caller.cpp",
       "#include \"core/url/url.hpp\"\n#include \"core/util/result.hpp\"\n#include <string>\n"},
      {"core/app/CMakeLists.txt", "orv_module(app DEPS orv_bridge orv_url orv_util)\n"},
      {"core/app/application.cpp", "#include \"core/bridge/command_bridge.hpp\"\n"},
  };
}

// One row of the graph table: what differs from one_way_tree() and the problems that difference
// must cause.
struct GraphCase {
  // Becomes part of the test's name, so it may hold letters, digits and underscores and must be
  // unique within its table; googletest rejects other names.
  std::string name;
  // Whole files by path. A path already in the base tree has its text replaced, not extended, and
  // a new path is added; a row has no way to remove a file.
  SourceFiles changes;
  // The complete list, compared element by element. Within a row the sentences stand in
  // alphabetical order, so one about "bridge uses app" comes before "core/bridge/...", and that
  // before "modules that use each other...". A new sentence has to go in at its sorted place.
  std::vector<std::string> problems;
};

class ModuleGraphCases : public ::testing::TestWithParam<GraphCase> {};

// Runs once per row of the table, each time on a fresh base tree.
TEST_P(ModuleGraphCases, NameEveryPlaceWhereTheGraphStopsRunningOneWay) {
  SourceFiles files = one_way_tree();
  // operator[] both adds and overwrites. In "include_against_the_arrow" the new text of
  // check_caller.cpp drops its includes of url and util, leaving the one of core/app as its sole
  // include.
  for (const auto& [path, text] : GetParam().changes) files[path] = text;
  // Compares whole vectors, so an extra problem fails a row just as a missing one does. That is
  // what makes the rows with an empty list useful: they pin down what must not be reported.
  EXPECT_EQ(module_graph_problems(files, program_layer_order()), GetParam().problems);
}

// Where both an include and DEPS join two modules, the expected sentence cites the include; DEPS
// are cited when no include does it, as for settings -> printing. A circle starts and ends with
// its alphabetically first module. Example: host stands outside the order, so bridge -> host alone
// breaks no layer rule, but host.hpp includes core/app, so bridge reaches app by way of host. That
// gives three problems: the layer breach, the include that host's DEPS do not back, and the circle
// app -> bridge -> host -> app.
INSTANTIATE_TEST_SUITE_P(
    Trees, ModuleGraphCases,
    ::testing::Values(
        GraphCase{"one_way", {}, {}},
        GraphCase{"include_against_the_arrow",
                  {{"core/bridge/check_caller.cpp", "#include \"core/app/reference_urls.hpp\"\n"}},
                  {"bridge uses app against the layer order " + kOrder +
                       ": bridge -> app (core/bridge/check_caller.cpp includes "
                       "core/app/reference_urls.hpp)",
                   "core/bridge/check_caller.cpp includes core/app/reference_urls.hpp, but the "
                   "DEPS of bridge do not reach orv_app",
                   "modules that use each other in a circle: app -> bridge -> app "
                   "(core/app/application.cpp includes core/bridge/command_bridge.hpp; "
                   "core/bridge/check_caller.cpp includes core/app/reference_urls.hpp)"}},
        GraphCase{"deps_against_the_arrow",
                  {{"core/bridge/CMakeLists.txt",
                    "orv_module(bridge DEPS orv_app orv_url orv_util)\n"}},
                  {"bridge uses app against the layer order " + kOrder +
                       ": bridge -> app (core/bridge/CMakeLists.txt names orv_app)",
                   "modules that use each other in a circle: app -> bridge -> app "
                   "(core/app/application.cpp includes core/bridge/command_bridge.hpp; "
                   "core/bridge/CMakeLists.txt names orv_app)"}},
        GraphCase{"include_the_deps_do_not_name",
                  {{"core/shell/CMakeLists.txt", "orv_module(shell DEPS orv_url orv_util)\n"},
                   {"core/app/start_up.cpp", "#include \"core/shell/navigation_policy.hpp\"\n"}},
                  {"core/app/start_up.cpp includes core/shell/navigation_policy.hpp, but the "
                   "DEPS of app do not reach orv_shell"}},
        // DEPS count with what they bring: app reaches url through bridge.
        GraphCase{"deps_reached_through_another_module",
                  {{"core/app/CMakeLists.txt", "orv_module(app DEPS orv_bridge)\n"},
                   {"core/app/start_up.cpp", "#include \"core/url/url.hpp\"\n"}},
                  {}},
        GraphCase{"against_the_arrow_through_a_module_outside_the_order",
                  {{"core/host/CMakeLists.txt", "orv_module(host DEPS orv_util)\n"},
                   {"core/host/host.hpp", "#include \"core/app/application.hpp\"\n"},
                   {"core/bridge/CMakeLists.txt",
                    "orv_module(bridge DEPS orv_host orv_url orv_util)\n"},
                   {"core/bridge/command_bridge.hpp", "#include \"core/host/host.hpp\"\n"}},
                  {"bridge uses app against the layer order " + kOrder +
                       ": bridge -> host -> app (core/bridge/command_bridge.hpp includes "
                       "core/host/host.hpp; core/host/host.hpp includes core/app/application.hpp)",
                   "core/host/host.hpp includes core/app/application.hpp, but the DEPS of host "
                   "do not reach orv_app",
                   "modules that use each other in a circle: app -> bridge -> host -> app "
                   "(core/app/application.cpp includes core/bridge/command_bridge.hpp; "
                   "core/bridge/command_bridge.hpp includes core/host/host.hpp; "
                   "core/host/host.hpp includes core/app/application.hpp)"}},
        // Within one layer either way is allowed, both ways are not.
        GraphCase{"platform_code_counts_as_its_module",
                  {{"core/printing/CMakeLists.txt", "orv_module(printing DEPS orv_util)\n"},
                   {"core/settings/CMakeLists.txt",
                    "orv_module(settings DEPS orv_printing orv_util)\n"},
                   {"platform/posix/printing/socket_posix.cpp",
                    "#include \"platform/printing/socket.hpp\"\n"
                    "#include \"core/settings/settings_store.hpp\"\n"}},
                  {"modules that use each other in a circle: printing -> settings -> printing "
                   "(platform/posix/printing/socket_posix.cpp includes "
                   "core/settings/settings_store.hpp; core/settings/CMakeLists.txt names "
                   "orv_printing)",
                   "platform/posix/printing/socket_posix.cpp includes "
                   "core/settings/settings_store.hpp, but the DEPS of printing do not reach "
                   "orv_settings",
                   "platform/posix/printing/socket_posix.cpp includes "
                   "core/settings/settings_store.hpp: platform code uses nothing of core but "
                   "core/util"}},
        GraphCase{"a_module_without_cmake_lists_gets_util_only",
                  {{"platform/system/idle_source.hpp", "#include \"core/util/result.hpp\"\n"},
                   {"platform/windows/system/idle_windows.cpp",
                    "#include \"platform/system/idle_source.hpp\"\n"
                    "#include \"core/url/url.hpp\"\n"}},
                  {"platform/windows/system/idle_windows.cpp includes core/url/url.hpp, but the "
                   "DEPS of system do not reach orv_url",
                   "platform/windows/system/idle_windows.cpp includes core/url/url.hpp: "
                   "platform code uses nothing of core but core/util"}},
        // The platform layer reaches core/util and nothing else of core, and
        // the web view hosts may include everything.
        GraphCase{"platform_code_uses_core_util_only",
                  {{"core/updates/CMakeLists.txt",
                    "orv_module(updates DEPS orv_url orv_util)\n"},
                   {"core/updates/http_client.hpp", "#pragma once\n"},
                   {"platform/windows/updates/winhttp_client.cpp",
                    "#include \"core/util/result.hpp\"\n"
                    "#include \"core/updates/http_client.hpp\"\n"},
                   {"host/qt/main.cpp",
                    "#include \"core/app/program.hpp\"\n#include \"host/qt/qt_host.hpp\"\n"}},
                  {"platform/windows/updates/winhttp_client.cpp includes "
                   "core/updates/http_client.hpp: platform code uses nothing of core but "
                   "core/util"}},
        GraphCase{"platform_definitions_outside_the_platform_layer",
                  {{"host/qt/keep_awake_dbus.cpp",
                    "#include \"core/util/result.hpp\"\n\nnamespace orv::platform {\n}\n"},
                   {"host/webview2/host.cpp",
                    "core::Status Host::keep_awake() { return platform::keep_awake(); }\n"
                    "core::Status orv::platform::keep_awake() {\n  return {};\n}\n"},
                   {"platform/windows/system/keep_awake_windows.cpp",
                    "namespace orv::platform {\ncore::Status keep_awake() { return {}; }\n}\n"}},
                  {"host/qt/keep_awake_dbus.cpp defines in namespace platform (\"namespace "
                   "orv::platform {\"): only src/platform/ implements the platform layer",
                   "host/webview2/host.cpp defines in namespace platform (\"core::Status "
                   "orv::platform::keep_awake() {\"): only src/platform/ implements the platform "
                   "layer"}},
        // A source file may shorten platform names for itself; a core header
        // would hand them to everybody who includes it.
        GraphCase{"platform_names_passed_on_by_a_core_header",
                  {{"core/device/os_name.hpp",
                    "namespace orv::core {\nusing platform::OsFacts;\n}\n"},
                   {"core/printing/spooler.cpp",
                    "namespace orv::core {\nusing platform::SpoolerApi;\n}\n"}},
                  {"core/device/os_name.hpp re-exports a platform name under core (\"using "
                   "platform::OsFacts;\"): name it platform:: where it is used"}},
        GraphCase{"a_core_folder_without_core_sources",
                  {{"core/system/CMakeLists.txt",
                    "orv_module(system POSIX installer_posix.cpp DEPS orv_util)\n"},
                   {"platform/posix/system/installer_posix.cpp",
                    "#include \"core/util/result.hpp\"\n"}},
                  {"core/system/ holds no source of its own: move its CMakeLists.txt to "
                   "platform/system/"}},
        GraphCase{"a_platform_only_module_lists_its_sources_in_platform",
                  {{"platform/system/CMakeLists.txt",
                    "orv_module(system POSIX installer_posix.cpp DEPS orv_url orv_util)\n"},
                   {"platform/posix/system/installer_posix.cpp",
                    "#include \"core/util/result.hpp\"\n#include \"core/url/url.hpp\"\n"}},
                  {"platform/posix/system/installer_posix.cpp includes core/url/url.hpp: "
                   "platform code uses nothing of core but core/util"}},
        GraphCase{"a_web_view_host",
                  {{"core/url/url.cpp", "#include \"host/qt/qt_host.hpp\"\n"}},
                  {"core/url/url.cpp includes host/qt/qt_host.hpp: core and platform code never "
                   "include a web view host"}}),
    [](const auto& test_case) { return test_case.param.name; });

// One row for parse_module_deps(): a CMake text and what must be read from it.
struct DepsCase {
  std::string name;
  std::string cmake;
  std::string module;
  // Names without the "orv_" prefix, in the order the DEPS give them, since the vectors are
  // compared in order.
  std::vector<std::string> deps;
};

class ParseModuleDeps : public ::testing::TestWithParam<DepsCase> {};

// Covers texts that do make a module; those that make none are tested separately below.
TEST_P(ParseModuleDeps, ReadsTheModuleAndItsDeps) {
  const auto parsed = parse_module_deps(GetParam().cmake);
  // Must be an ASSERT: it leaves the test before the lines below dereference an empty optional.
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->module, GetParam().module);
  EXPECT_EQ(parsed->deps, GetParam().deps);
}

// The prefix decides what is kept: CURL::libcurl is dropped, while orv_curl stays as "curl"
// without a check that such a module exists. In the last row the commented-out call for "old" must
// not be taken for the module, the remark after orv_host must not end or join the list, and
// PRIVATE_DEPS must close it, so orv_x is left out and shell gets host and url.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseModuleDeps,
    ::testing::Values(
        DepsCase{"one_line", "orv_module(app DEPS orv_shell orv_bridge orv_util)", "app",
                 {"shell", "bridge", "util"}},
        DepsCase{"no_deps", "orv_module(util)\ninclude(tables.cmake)\n", "util", {}},
        DepsCase{"libraries_that_are_not_modules_left_out",
                 "orv_module(updates DEPS orv_util CURL::libcurl orv_curl)", "updates",
                 {"util", "curl"}},
        DepsCase{"spread_over_lines_with_comments_and_other_keywords",
                 "# orv_module(old DEPS orv_app)\n"
                 "orv_module(shell\n  SOURCES navigation_policy.cpp supervision.cpp\n"
                 "  DEPS orv_host  # the host interface\n       orv_url\n  PRIVATE_DEPS orv_x)\n",
                 "shell",
                 {"host", "url"}}),
    [](const auto& test_case) { return test_case.param.name; });

// One row for module_list_problems(): the text of a src/CMakeLists.txt and the sentences expected
// from it.
struct ListCase {
  std::string name;
  std::string cmake;
  // In the order in which the list goes wrong, not alphabetical: the sentence on url comes before
  // the one on updates.
  std::vector<std::string> problems;
};

class ModuleListCases : public ::testing::TestWithParam<ListCase> {};

// Uses the program's real layer order, so a module added to the layers must also be added to the
// lists below, or they report it as not listed.
TEST_P(ModuleListCases, NameEveryModuleAddedAgainstTheLayerOrder) {
  EXPECT_EQ(module_list_problems(GetParam().cmake, program_layer_order()), GetParam().problems);
}

// Traced for "a_module_before_its_layer": printing, settings and device are of the third layer, so
// url, of the second, comes too late and is reported once, against device just before it. Bridge
// and shell then open the fourth layer, and updates, of the third, is reported against shell.
// Within a layer the order is free, as settings before printing shows, and host and system may
// stand anywhere because no layer names them. Using the variable in foreach does not count as
// setting the list.
INSTANTIATE_TEST_SUITE_P(
    Lists, ModuleListCases,
    ::testing::Values(
        ListCase{"in_order_with_modules_outside_it_anywhere",
                 "set(ORV_MODULES util host url settings printing device updates shell bridge "
                 "app system)\n",
                 {}},
        ListCase{"spread_over_lines_with_comments",
                 "# set(ORV_MODULES app util)\nset(ORV_MODULES util url  # first\n"
                 "  printing settings updates device\n  bridge shell app)\n",
                 {}},
        ListCase{"a_module_before_its_layer",
                 "set(ORV_MODULES util printing settings device url bridge shell updates app)",
                 {"ORV_MODULES lists url after device, against the layer order " + kOrder,
                  "ORV_MODULES lists updates after shell, against the layer order " + kOrder}},
        ListCase{"a_module_missing",
                 "set(ORV_MODULES util url printing settings updates device bridge app)",
                 {"ORV_MODULES does not list shell"}},
        ListCase{"no_list",
                 "foreach(module IN LISTS ORV_MODULES)\n",
                 {"src/CMakeLists.txt sets no ORV_MODULES list"}}),
    [](const auto& test_case) { return test_case.param.name; });

// A plain test that shares its suite name with the table above. The table's tests run under the
// prefix "Texts/", so a filter on ParseModuleDeps.* picks this one and leaves them out.
TEST(ParseModuleDeps, ATextWithoutAModuleGivesNothing) {
  EXPECT_FALSE(parse_module_deps("add_library(orv_x STATIC x.cpp)").has_value());
  // A call cut off before its module name must give an empty result too, not a module with an
  // empty name.
  EXPECT_FALSE(parse_module_deps("orv_module(").has_value());
}

// The optional is compared with the plain name directly, which holds only if it has a value and
// that value is equal.
TEST(ModuleOfPath, IsTheFolderUnderCoreOrPlatform) {
  EXPECT_EQ(module_of_path("core/app/application.cpp"), "app");
  EXPECT_EQ(module_of_path("platform/printing/socket.hpp"), "printing");
  EXPECT_EQ(module_of_path("platform/posix/device/os_release.hpp"), "device");
  EXPECT_EQ(module_of_path("platform/windows/system/idle_windows.cpp"), "system");
  // A file lying directly in an OS folder belongs to no module: neither "windows" nor the file's
  // own name may be taken for one.
  EXPECT_EQ(module_of_path("platform/windows/system_message.hpp"), std::nullopt);
  EXPECT_EQ(module_of_path("core/result.hpp"), std::nullopt);
  // Hosts belong to no module, which fits the graph case where host/qt/main.cpp includes core/app
  // without a problem.
  EXPECT_EQ(module_of_path("host/qt/main.cpp"), std::nullopt);
  EXPECT_EQ(module_of_path("orv_build_settings.hpp"), std::nullopt);
}

// The program itself: every core module's DEPS and every include of src/core
// and src/platform, and every namespace src/ defines in.
TEST(ModuleGraph, TheProgramsModulesDependOneWay) {
  // Keys are relative to src/, the same form the invented trees use. ORV_SOURCE_DIR has to name
  // the root of the source tree, the folder that holds src/.
  const SourceFiles files = read_source_tree(std::string(ORV_SOURCE_DIR) + "/src");
  // These checks guard against a hollow pass: with a wrong folder or an incomplete read, the graph
  // check could have little or nothing to complain about. One known file stands for each kind of
  // input.
  for (const char* module : {"util", "url", "bridge", "shell", "app"}) {
    ASSERT_TRUE(files.count("core/" + std::string(module) + "/CMakeLists.txt")) << module;
  }
  // This module's CMakeLists.txt is looked for under platform/, the place the graph cases demand
  // for a module without sources in core/.
  ASSERT_TRUE(files.count("platform/system/CMakeLists.txt"));
  ASSERT_TRUE(files.count("core/app/application.cpp"));
  ASSERT_TRUE(files.count("platform/printing/socket.hpp"));
  // Host files have to be read as well, because definitions in namespace platform are also looked
  // for there.
  ASSERT_TRUE(files.count("host/qt/main.cpp"));

  // Gathers the problems into one text with a line for each, which reads better in a failure than
  // a printed vector. It stays empty exactly when there are no problems, as each one adds at least
  // its line break.
  std::string report;
  for (const std::string& problem : module_graph_problems(files, program_layer_order())) {
    report += "\n  " + problem;
  }
  EXPECT_EQ(report, "") << "the core modules no longer depend on each other one way:" << report;
}

// The program's src/CMakeLists.txt adds the core modules in the layer order.
TEST(ModuleGraph, TheProgramAddsItsModulesInTheLayerOrder) {
  // This file is read on its own because the list of modules stands in src/ itself, not in a
  // module's folder. Binary mode keeps the bytes as they are on every platform.
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/src/CMakeLists.txt", std::ios::binary);
  // An ifstream does not throw when the file is absent. Stopping here names the real cause, where
  // an empty text would look like a file that sets no list.
  ASSERT_TRUE(in) << "src/CMakeLists.txt cannot be read";
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(module_list_problems(text.str(), program_layer_order()), std::vector<std::string>{});
}

}  // namespace
}  // namespace orv::testing
