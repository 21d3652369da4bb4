# The WebView2 SDK, from the NuGet package scripts/deps.sh restores into
# ORV_NUGET_PACKAGES_DIR at the version pinned in
# scripts/windows/windows_packages.csproj. Its files are never committed.
#
# Found: the interface target orv_webview2_sdk (the SDK's native headers) and
# ORV_WEBVIEW2_LOADER_DLL (the x64 WebView2Loader.dll to put beside the
# program), ORV_WEBVIEW2_SDK_FOUND true. Missing: ORV_WEBVIEW2_SDK_FOUND false
# and ORV_WEBVIEW2_SDK_MISSING saying what is missing and how to get it.
set(ORV_NUGET_PACKAGES_DIR "" CACHE PATH
    "Folder of the restored NuGet packages (scripts/deps.sh: build-deps/nuget/packages)")

set(ORV_WEBVIEW2_SDK_FOUND FALSE)
file(READ ${PROJECT_SOURCE_DIR}/scripts/windows/windows_packages.csproj orv_packages_project)
if(NOT orv_packages_project MATCHES "Include=\"Microsoft\\.Web\\.WebView2\" Version=\"\\[([0-9.]+)\\]\"")
  message(FATAL_ERROR "scripts/windows/windows_packages.csproj pins no Microsoft.Web.WebView2 version")
endif()
set(ORV_WEBVIEW2_VERSION ${CMAKE_MATCH_1})
set(orv_webview2_native ${ORV_NUGET_PACKAGES_DIR}/microsoft.web.webview2/${ORV_WEBVIEW2_VERSION}/build/native)

if(NOT ORV_NUGET_PACKAGES_DIR)
  set(ORV_WEBVIEW2_SDK_MISSING "ORV_NUGET_PACKAGES_DIR is not set (the windows presets set it)")
elseif(NOT EXISTS ${orv_webview2_native}/include/WebView2.h
       OR NOT EXISTS ${orv_webview2_native}/x64/WebView2Loader.dll)
  string(CONCAT ORV_WEBVIEW2_SDK_MISSING
         "the WebView2 SDK ${ORV_WEBVIEW2_VERSION} is not in ${ORV_NUGET_PACKAGES_DIR} "
         "(scripts/deps.sh fetches it when dotnet is installed)")
else()
  set(ORV_WEBVIEW2_SDK_FOUND TRUE)
  set(ORV_WEBVIEW2_LOADER_DLL ${orv_webview2_native}/x64/WebView2Loader.dll)
  add_library(orv_webview2_sdk INTERFACE)
  target_include_directories(orv_webview2_sdk SYSTEM INTERFACE ${orv_webview2_native}/include)
  if(MINGW)
    # WebView2.h includes "EventToken.h"; MinGW-w64 names it eventtoken.h,
    # which a case-sensitive file system does not find under the other name.
    set(compat_dir ${CMAKE_BINARY_DIR}/generated/webview2_mingw)
    file(WRITE ${compat_dir}/EventToken.h.in "#pragma once\n#include <eventtoken.h>\n")
    configure_file(${compat_dir}/EventToken.h.in ${compat_dir}/EventToken.h COPYONLY)
    target_include_directories(orv_webview2_sdk SYSTEM INTERFACE ${compat_dir})
  endif()
endif()
