# Builds a host's invoke script from web/host/: the piece every host shares,
# invoke_calls.js, then the host's own channel piece (ipc.js for Qt,
# webview2_ipc.js for WebView2), joined inside one outer function so they
# share one scope as if written as one. The result keeps the channel piece's
# file name.
#
#   orv_invoke_script(<output.js> <channel piece>)             adds the build step
#   cmake -DOUTPUT=<file> -DCHANNEL=<piece> -P cmake/invoke_script.cmake
#                                                              builds it now (the
#                                                              browser tests do this)
get_filename_component(ORV_HOST_SCRIPTS_DIR ${CMAKE_CURRENT_LIST_DIR}/../web/host ABSOLUTE)
set(ORV_INVOKE_COMMON invoke_calls.js)
set(ORV_INVOKE_CHANNELS ipc.js webview2_ipc.js)
set(ORV_INVOKE_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT OUTPUT)
    message(FATAL_ERROR "invoke_script.cmake: set OUTPUT to the file to write")
  endif()
  list(FIND ORV_INVOKE_CHANNELS "${CHANNEL}" known)
  if(known EQUAL -1)
    message(FATAL_ERROR "invoke_script.cmake: CHANNEL must be one of ${ORV_INVOKE_CHANNELS}, not '${CHANNEL}'")
  endif()
  set(script "// Built from web/host/ by cmake/invoke_script.cmake: edit the sources there.\n")
  string(APPEND script "(function () {\n'use strict';\n")
  foreach(source IN ITEMS ${ORV_INVOKE_COMMON} ${CHANNEL})
    file(READ ${ORV_HOST_SCRIPTS_DIR}/${source} text)
    string(APPEND script "\n// ---- ${source}\n\n${text}")
  endforeach()
  string(APPEND script "})();\n")
  include(${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake)
  orv_write_if_changed(${OUTPUT} "${script}")
  return()
endif()

function(orv_invoke_script output channel)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DCHANNEL=${channel} -P ${ORV_INVOKE_SCRIPT}
    DEPENDS ${ORV_HOST_SCRIPTS_DIR}/${ORV_INVOKE_COMMON} ${ORV_HOST_SCRIPTS_DIR}/${channel}
            ${ORV_INVOKE_SCRIPT}
    COMMENT "Joining the invoke script for ${channel}"
    VERBATIM)
endfunction()
