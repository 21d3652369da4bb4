# libsodium for the Windows program's signature check: the win-x64 DLL from
# the NuGet package scripts/deps.sh restores into ORV_NUGET_PACKAGES_DIR at
# the version pinned in scripts/windows/windows_packages.csproj, declared by
# the build machine's own sodium headers (libsodium-dev: the same C API). The
# headers are exposed through a build-tree folder holding only them, never
# through the build machine's whole include folder, whose C library headers
# would shadow MinGW's.
#
# Always: the interface target orv_sodium with the headers, so the code
# that calls libsodium compiles on every build.
# Found: ORV_SODIUM_FOUND is true and ORV_SODIUM_DLL (also the global property of
# that name, for the test folders) is the libsodium.dll to put beside each
# program that uses it. Nothing links the DLL: the program loads it when it
# first checks a signature, so a PC without the Visual C++ runtime it needs
# still runs the till. Missing: ORV_SODIUM_FOUND false and
# ORV_SODIUM_MISSING saying what is missing and how to get it; whatever
# verifies signatures is then left out of the build.
set(ORV_SODIUM_HOST_INCLUDE_DIR /usr/include CACHE PATH
    "Build machine's include folder holding sodium.h and sodium/ (libsodium-dev)")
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
add_library(orv_sodium INTERFACE)
target_include_directories(orv_sodium SYSTEM INTERFACE ${orv_sodium_include})

set(ORV_SODIUM_FOUND FALSE)
set(ORV_SODIUM_DLL "")
file(READ ${PROJECT_SOURCE_DIR}/scripts/windows/windows_packages.csproj orv_packages_project)
if(NOT orv_packages_project MATCHES "Include=\"libsodium\" Version=\"\\[([0-9.]+)\\]\"")
  message(FATAL_ERROR "scripts/windows/windows_packages.csproj pins no libsodium version")
endif()
set(ORV_SODIUM_VERSION ${CMAKE_MATCH_1})
set(orv_sodium_dll
    ${ORV_NUGET_PACKAGES_DIR}/libsodium/${ORV_SODIUM_VERSION}/runtimes/win-x64/native/libsodium.dll)
if(NOT ORV_NUGET_PACKAGES_DIR)
  set(ORV_SODIUM_MISSING "ORV_NUGET_PACKAGES_DIR is not set (the windows presets set it)")
elseif(NOT EXISTS ${orv_sodium_dll})
  string(CONCAT ORV_SODIUM_MISSING
         "libsodium ${ORV_SODIUM_VERSION} for Windows is not in ${ORV_NUGET_PACKAGES_DIR} "
         "(scripts/deps.sh fetches it when dotnet is installed)")
else()
  set(ORV_SODIUM_FOUND TRUE)
  set(ORV_SODIUM_DLL ${orv_sodium_dll})
endif()
set_property(GLOBAL PROPERTY ORV_SODIUM_DLL "${ORV_SODIUM_DLL}")
if(NOT ORV_SODIUM_FOUND)
  message(WARNING "The Windows signature check and the program are skipped: ${ORV_SODIUM_MISSING}")
endif()
