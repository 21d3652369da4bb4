# Build settings: fixed when the program is built, written into a generated
# header. Test builds override them on the cmake command line, for example
#   cmake -DORV_SITE_URL=http://127.0.0.1:8123/ ...
set(ORV_PRODUCT_NAME "Orvane Till" CACHE STRING "Product name (window title, start line)")
set(ORV_APP_ID "com.orvane.till" CACHE STRING "Application identifier (per-user folders, single instance)")
set(ORV_VERSION "${PROJECT_VERSION}" CACHE STRING "Application version major.minor.patch")
set(ORV_PUBLISHER "Orvane" CACHE STRING "Publisher: the Windows program's company and its uninstall entry's")
set(ORV_SITE_URL "https://till.orvane.example/" CACHE STRING "The till site: its origin followed by /")
# The origin under which the host serves the start page depends on how the
# host serves it, so each platform has its own and no build overrides it:
# Qt registers the orvtill scheme for it; WebView2 answers every request
# under an http origin from its resource filter (a .localhost name never
# resolves on the network). Older build folders held it in the cache.
unset(ORV_LOCAL_ORIGIN CACHE)
if(WIN32)
  set(ORV_LOCAL_ORIGIN "http://orvtill.localhost")
else()
  set(ORV_LOCAL_ORIGIN "orvtill://localhost")
endif()
set(ORV_IPC_ORIGIN "ipc://localhost" CACHE STRING "The host's IPC origin, named in the start page's content security policy")
set(ORV_UPDATE_ENDPOINT "https://updates.orvane.example/storage/v1/object/public/till-windows/latest.json"
    CACHE STRING "Update manifest address")
# minisign public key (base64 text of the public key file). Empty by default:
# such a build says once at start that updates are off, and a release build
# (ORV_RELEASE, cmake/release_check.cmake) refuses to configure without it.
set(ORV_UPDATE_PUBKEY "" CACHE STRING "minisign public key, base64")
set(ORV_INSTALL_MODE "passive" CACHE STRING "Installer mode (passive, basicUi, quiet)")
# Only for the build the end-to-end tests drive: lets QTWEBENGINE_REMOTE_DEBUGGING
# open the web engine's debugging port. Every other build shuts that door.
option(ORV_TEST_REMOTE_CONTROL "Test builds only: honour QTWEBENGINE_REMOTE_DEBUGGING" OFF)
if(ORV_TEST_REMOTE_CONTROL)
  set(ORV_TEST_REMOTE_CONTROL_VALUE true)
else()
  set(ORV_TEST_REMOTE_CONTROL_VALUE false)
endif()

# The site origin is the site URL without its final slash; the start page
# script and the content security policy both carry it.
string(REGEX REPLACE "/$" "" ORV_SITE_ORIGIN "${ORV_SITE_URL}")
set(ORV_CONTENT_SECURITY_POLICY
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self' ipc: ${ORV_IPC_ORIGIN} ${ORV_SITE_ORIGIN}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.hpp.in
               ${CMAKE_BINARY_DIR}/generated/orv_build_settings.hpp @ONLY)
