# libsodium for the Windows program's signature check: the static MinGW-w64
# build that scripts/deps.sh makes from Debian's source package into
# ORV_SODIUM_MINGW_DIR (build-deps/libsodium-mingw), with the headers of that
# build. It is linked into each program that checks signatures, so none needs
# a libsodium.dll or the Visual C++ runtime. Gives the interface target
# orv_sodium; configuring stops, saying how to get it, when it is missing.
set(ORV_SODIUM_MINGW_DIR "" CACHE PATH
    "libsodium built for MinGW-w64 (scripts/deps.sh: build-deps/libsodium-mingw)")

set(orv_sodium_library ${ORV_SODIUM_MINGW_DIR}/lib/libsodium.a)
if(NOT ORV_SODIUM_MINGW_DIR)
  message(FATAL_ERROR "ORV_SODIUM_MINGW_DIR is not set (the windows presets set it)")
elseif(NOT EXISTS ${orv_sodium_library} OR NOT EXISTS ${ORV_SODIUM_MINGW_DIR}/include/sodium.h)
  message(FATAL_ERROR
          "libsodium for Windows is not in ${ORV_SODIUM_MINGW_DIR}: scripts/deps.sh builds it")
endif()

add_library(orv_sodium_static STATIC IMPORTED)
set_target_properties(orv_sodium_static PROPERTIES IMPORTED_LOCATION ${orv_sodium_library})
add_library(orv_sodium INTERFACE)
target_include_directories(orv_sodium SYSTEM INTERFACE ${ORV_SODIUM_MINGW_DIR}/include)
# The headers declare the functions as a DLL's unless told the library is
# static. libsodium's random numbers come from advapi32 (RtlGenRandom).
target_compile_definitions(orv_sodium INTERFACE SODIUM_STATIC)
target_link_libraries(orv_sodium INTERFACE orv_sodium_static advapi32)
