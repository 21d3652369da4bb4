# Third-party libraries, found the same way on every OS (find_package first),
# gathered into two interface targets: what the portable core needs, and what
# the full core adds.
add_library(orv_deps_portable INTERFACE)

if(WIN32 AND CMAKE_CROSSCOMPILING)
  # Cross-building for Windows on Linux: the header-only libraries come from
  # the build machine's include folder, but that folder also holds glibc's
  # headers, so only the four libraries are exposed, through a folder of
  # symbolic links in the build tree. spdlog and fmt are used header-only.
  set(ORV_HOST_INCLUDE_DIR /usr/include CACHE PATH
      "Build machine's include folder holding nlohmann, asio, spdlog and fmt")
  set(cross_include ${PROJECT_BINARY_DIR}/cross-include)
  file(MAKE_DIRECTORY ${cross_include})
  foreach(entry nlohmann asio asio.hpp spdlog fmt)
    if(NOT EXISTS ${ORV_HOST_INCLUDE_DIR}/${entry})
      message(FATAL_ERROR "${ORV_HOST_INCLUDE_DIR}/${entry} is missing (run scripts/deps.sh)")
    endif()
    file(CREATE_LINK ${ORV_HOST_INCLUDE_DIR}/${entry} ${cross_include}/${entry} SYMBOLIC)
  endforeach()
  target_include_directories(orv_deps_portable SYSTEM INTERFACE ${cross_include})
  target_compile_definitions(orv_deps_portable INTERFACE
    SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)

  # GoogleTest built from the Debian sources with the cross compiler. Its
  # targets carry the GTest:: names; an empty package file lets the tests'
  # find_package(GTest) accept them.
  if(ORV_BUILD_TESTS AND NOT TARGET GTest::gtest)
    set(ORV_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(${ORV_GOOGLETEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set(gtest_config_dir ${PROJECT_BINARY_DIR}/googletest-config)
    file(WRITE ${gtest_config_dir}/GTestConfig.cmake
         "# GTest targets are defined by the cross-build itself.\n")
    set(GTest_DIR ${gtest_config_dir} CACHE PATH "" FORCE)
  endif()
else()
  find_package(nlohmann_json 3.10 REQUIRED)
  find_package(spdlog REQUIRED)
  target_link_libraries(orv_deps_portable INTERFACE nlohmann_json::nlohmann_json spdlog::spdlog)

  # asio is header-only (standalone).
  find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
  target_include_directories(orv_deps_portable SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
endif()
target_compile_definitions(orv_deps_portable INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
if(WIN32)
  # Windows 10 API level (asio asks for one); no min/max macros from windows.h.
  # Each module links the system libraries it calls itself (WINDOWS_LIBRARIES).
  target_compile_definitions(orv_deps_portable INTERFACE _WIN32_WINNT=0x0A00 NOMINMAX)
  # libsodium, built for MinGW-w64 and linked statically, for the updater's
  # signature check.
  include(${PROJECT_SOURCE_DIR}/cmake/libsodium_windows.cmake)
endif()

if(NOT WIN32)
  find_package(ICU REQUIRED COMPONENTS uc)
  find_package(CURL REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
  add_library(orv_icu INTERFACE)
  target_link_libraries(orv_icu INTERFACE ICU::uc)
  add_library(orv_curl INTERFACE)
  target_link_libraries(orv_curl INTERFACE CURL::libcurl)
  add_library(orv_sodium INTERFACE)
  target_link_libraries(orv_sodium INTERFACE PkgConfig::SODIUM)
  # Installed printers on Linux: the CUPS client library (libcups2-dev). The
  # program takes only its headers and loads the library when it first needs
  # it (dlopen); tests that talk to a CUPS server themselves link it
  # (orv_cups_client).
  find_package(Cups REQUIRED)
  add_library(orv_cups INTERFACE)
  target_include_directories(orv_cups INTERFACE ${CUPS_INCLUDE_DIRS})
  target_link_libraries(orv_cups INTERFACE ${CMAKE_DL_LIBS})
  add_library(orv_cups_client INTERFACE)
  target_link_libraries(orv_cups_client INTERFACE Cups::Cups)
endif()
