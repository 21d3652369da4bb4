# Third-party libraries, found the same way on every OS (find_package first),
# gathered into two interface targets: what the portable core needs, and what
# the full core adds.
add_library(orv_deps_portable INTERFACE)


find_package(nlohmann_json 3.10 REQUIRED)
find_package(spdlog REQUIRED)
target_link_libraries(orv_deps_portable INTERFACE nlohmann_json::nlohmann_json spdlog::spdlog)

# asio is header-only (standalone).
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
target_include_directories(orv_deps_portable SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(orv_deps_portable INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
if(WIN32)
  target_link_libraries(orv_deps_portable INTERFACE ws2_32 mswsock winspool shlwapi shell32 ole32 advapi32)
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
endif()
