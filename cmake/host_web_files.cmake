# The web files every host builds into its program, in three sets of
# embedded files (namespace orv::host, host/common/embedded_files.hpp):
#
#   start_page_files()  the start page from web/ui/, with this build's site
#                       origin in its script
#   page_shell_files()  shell.js, joined from web/shell/ (cmake/page_shell.cmake)
#   page_host_files()   the host's own page scripts, in the order they go into
#                       a page: its invoke script, joined from web/host/
#                       (cmake/invoke_script.cmake), then opener.js
#
#   orv_host_web_files(<sources variable> INVOKE_CHANNEL <ipc.js | webview2_ipc.js>)
#
# writes the generated sources into the current binary folder and sets the
# variable to them, for the host's library.
include(${CMAKE_CURRENT_LIST_DIR}/embed_files.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/page_shell.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/invoke_script.cmake)

function(orv_host_web_files sources_var)
  cmake_parse_arguments(ARG "" "INVOKE_CHANNEL" "" ${ARGN})
  if(NOT ARG_INVOKE_CHANNEL)
    message(FATAL_ERROR "orv_host_web_files: name the host's INVOKE_CHANNEL piece")
  endif()
  set(web_dir ${CMAKE_CURRENT_BINARY_DIR}/web)

  set(start_page_cpp ${CMAKE_CURRENT_BINARY_DIR}/start_page_files.cpp)
  orv_embed_files(${start_page_cpp}
    NAMESPACE orv::host
    FUNCTION start_page_files
    BASE_DIR ${PROJECT_SOURCE_DIR}/web/ui
    FILES index.html start.js start.css icon.png
    REPLACE "https://till.orvane.example" "${ORV_SITE_ORIGIN}")

  orv_page_shell(${web_dir}/shell.js)
  set(page_shell_cpp ${CMAKE_CURRENT_BINARY_DIR}/page_shell_files.cpp)
  orv_embed_files(${page_shell_cpp}
    NAMESPACE orv::host
    FUNCTION page_shell_files
    BASE_DIR ${web_dir}
    FILES shell.js)

  # The host scripts go into one folder of the build, the joined invoke
  # script beside a copy of opener.js.
  set(host_dir ${web_dir}/host)
  file(MAKE_DIRECTORY ${host_dir})
  orv_invoke_script(${host_dir}/${ARG_INVOKE_CHANNEL} ${ARG_INVOKE_CHANNEL})
  add_custom_command(
    OUTPUT ${host_dir}/opener.js
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/web/host/opener.js
            ${host_dir}/opener.js
    DEPENDS ${PROJECT_SOURCE_DIR}/web/host/opener.js
    VERBATIM)
  set(page_host_cpp ${CMAKE_CURRENT_BINARY_DIR}/page_host_files.cpp)
  orv_embed_files(${page_host_cpp}
    NAMESPACE orv::host
    FUNCTION page_host_files
    BASE_DIR ${host_dir}
    FILES ${ARG_INVOKE_CHANNEL} opener.js)

  set(${sources_var} ${start_page_cpp} ${page_shell_cpp} ${page_host_cpp} PARENT_SCOPE)
endfunction()
