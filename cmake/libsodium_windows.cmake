# libsodium for the Windows program's signature check: the static MinGW-w64
# build that scripts/deps.sh makes from Debian's source package into
# ORV_SODIUM_MINGW_DIR (build-deps/libsodium-mingw), with the headers of that
# build. It is linked into each program that checks signatures, so none needs
# a libsodium.dll or the Visual C++ runtime.
#
# Always: the interface target orv_sodium with headers, so the code that
# calls libsodium compiles on every build. Found: ORV_SODIUM_FOUND is true
# (also the global property of that name, for the test folders) and
# orv_sodium links the library. Missing: ORV_SODIUM_FOUND false and
# ORV_SODIUM_MISSING saying what is missing and how to get it; whatever
# verifies signatures is then left out of the build, and orv_sodium has the
# build machine's own sodium headers (libsodium-dev: the same C API), exposed
# through a build-tree folder holding only them, never through the build
# machine's whole include folder, whose C library headers would shadow
# MinGW's.
set(ORV_SODIUM_MINGW_DIR "" CACHE PATH
    "libsodium built for MinGW-w64 (scripts/deps.sh: build-deps/libsodium-mingw)")
set(ORV_SODIUM_HOST_INCLUDE_DIR /usr/include CACHE PATH
    "Build machine's include folder holding sodium.h and sodium/ (libsodium-dev)")

add_library(orv_sodium INTERFACE)
set(ORV_SODIUM_FOUND FALSE)
set(orv_sodium_library ${ORV_SODIUM_MINGW_DIR}/lib/libsodium.a)
if(NOT ORV_SODIUM_MINGW_DIR)
  set(ORV_SODIUM_MISSING "ORV_SODIUM_MINGW_DIR is not set (the windows presets set it)")
elseif(NOT EXISTS ${orv_sodium_library} OR NOT EXISTS ${ORV_SODIUM_MINGW_DIR}/include/sodium.h)
  set(ORV_SODIUM_MISSING
      "libsodium for Windows is not in ${ORV_SODIUM_MINGW_DIR} (scripts/deps.sh builds it)")
else()
  set(ORV_SODIUM_FOUND TRUE)
endif()

if(ORV_SODIUM_FOUND)
  add_library(orv_sodium_static STATIC IMPORTED)
  set_target_properties(orv_sodium_static PROPERTIES IMPORTED_LOCATION ${orv_sodium_library})
  target_include_directories(orv_sodium SYSTEM INTERFACE ${ORV_SODIUM_MINGW_DIR}/include)
  # The headers declare the functions as a DLL's unless told the library is
  # static. libsodium's random numbers come from advapi32 (RtlGenRandom).
  target_compile_definitions(orv_sodium INTERFACE SODIUM_STATIC)
  target_link_libraries(orv_sodium INTERFACE orv_sodium_static advapi32)
else()
  if(NOT EXISTS ${ORV_SODIUM_HOST_INCLUDE_DIR}/sodium.h
     OR NOT IS_DIRECTORY ${ORV_SODIUM_HOST_INCLUDE_DIR}/sodium)
    message(FATAL_ERROR
            "${ORV_SODIUM_HOST_INCLUDE_DIR}/sodium.h or sodium/ is missing (run scripts/deps.sh)")
  endif()
  set(orv_sodium_include ${PROJECT_BINARY_DIR}/sodium-include)
  file(MAKE_DIRECTORY ${orv_sodium_include})
  foreach(entry sodium.h sodium)
    file(CREATE_LINK ${ORV_SODIUM_HOST_INCLUDE_DIR}/${entry} ${orv_sodium_include}/${entry} SYMBOLIC)
  endforeach()
  target_include_directories(orv_sodium SYSTEM INTERFACE ${orv_sodium_include})
  message(WARNING "The Windows signature check and the program are skipped: ${ORV_SODIUM_MISSING}")
endif()
set_property(GLOBAL PROPERTY ORV_SODIUM_FOUND ${ORV_SODIUM_FOUND})
