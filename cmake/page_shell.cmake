# Builds the page shell script from its sources in web/shell/: the .js files,
# in the order below, joined inside one outer function, with menu.css put in
# as a string literal in place of __ORV_MENU_CSS__. The page gets one script,
# and the files share one scope as if written as one.
#
#   orv_page_shell(<output.js>)                      adds the build step
#   cmake -DOUTPUT=<file> -P cmake/page_shell.cmake  builds it now (the
#                                                    browser tests do this)
#
# Each file sets up one namespace object (a file's body sits unindented in
# the function that builds it) and lists in its header what the object
# offers and, in its /* global */ line, the other files' objects it uses;
# eslint checks each file against that line. The files run in this order: a
# file may take what an earlier file offers when it loads, and reaches a
# later file's object only from functions that run once the script is in.
get_filename_component(ORV_PAGE_SHELL_DIR ${CMAKE_CURRENT_LIST_DIR}/../web/shell ABSOLUTE)
set(ORV_PAGE_SHELL_SOURCES
  bridge.js
  menu.js
  pin.js
  menu_events.js
  menu_actions.js
  printers.js
  drawing.js
  updates.js
  triggers.js)
set(ORV_PAGE_SHELL_STYLE menu.css)
set(ORV_PAGE_SHELL_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT OUTPUT)
    message(FATAL_ERROR "page_shell.cmake: set OUTPUT to the file to write")
  endif()
  # The style sheet as one single-quoted JavaScript string. Its last line
  # break is not part of the sheet.
  file(READ ${ORV_PAGE_SHELL_DIR}/${ORV_PAGE_SHELL_STYLE} css)
  string(REPLACE "\r" "" css "${css}")
  string(REGEX REPLACE "\n+$" "" css "${css}")
  string(REPLACE "\\" "\\\\" css "${css}")
  string(REPLACE "'" "\\'" css "${css}")
  string(REPLACE "\n" "\\n" css "${css}")

  set(script "// Built from web/shell/ by cmake/page_shell.cmake: edit the sources there.\n")
  string(APPEND script "(function () {\n'use strict';\n")
  foreach(source IN LISTS ORV_PAGE_SHELL_SOURCES)
    file(READ ${ORV_PAGE_SHELL_DIR}/${source} text)
    string(APPEND script "\n// ---- ${source}\n\n${text}")
  endforeach()
  string(APPEND script "})();\n")

  string(FIND "${script}" "__ORV_MENU_CSS__" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "page_shell.cmake: no source holds __ORV_MENU_CSS__ for the menu's style sheet")
  endif()
  string(REPLACE "__ORV_MENU_CSS__" "'${css}'" script "${script}")

  include(${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake)
  orv_write_if_changed(${OUTPUT} "${script}")
  return()
endif()

function(orv_page_shell output)
  set(inputs "")
  foreach(source IN LISTS ORV_PAGE_SHELL_SOURCES ORV_PAGE_SHELL_STYLE)
    list(APPEND inputs ${ORV_PAGE_SHELL_DIR}/${source})
  endforeach()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -P ${ORV_PAGE_SHELL_SCRIPT}
    DEPENDS ${inputs} ${ORV_PAGE_SHELL_SCRIPT}
    COMMENT "Joining the page shell script"
    VERBATIM)
endfunction()
