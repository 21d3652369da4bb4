# orv_precompiled_headers(<target> [TESTS] [JSON] [HEADERS <headers>...])
#
# Precompiles what most of a target's sources include, so the compiler parses
# it once per target instead of once per source: GoogleTest and gmock for
# test binaries (TESTS), the JSON library for targets whose sources mostly
# read or write JSON (JSON), and any further HEADERS. A header precompiled
# into a target whose sources do not use it makes each of them slower, so a
# target asks only for what its sources include anyway.
#
# Not in the Windows cross-build: there MinGW's GCC with a precompiled JSON
# header broke exception unwinding (an exception thrown in a test's handler
# ended the program instead of reaching its catch).
function(orv_precompiled_headers target)
  cmake_parse_arguments(ARG "TESTS;JSON" "" "HEADERS" ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(headers <string> <vector> <memory> <functional> <optional>)
  if(ARG_TESTS)
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  if(ARG_JSON)
    list(APPEND headers <nlohmann/json.hpp>)
  endif()
  list(APPEND headers ${ARG_HEADERS})
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
