# Every module and test binary lists its sources by name. A file added or
# moved without being listed would quietly drop out of the build (for a test:
# a test nobody runs), so configuring stops and names it instead.
#
#   orv_check_listed(<dir> <pattern> <listed files>...)
#
# <pattern> is matched in <dir> and its sub-folders; listed files are paths
# relative to <dir>.
function(orv_check_listed dir pattern)
  if(NOT IS_DIRECTORY ${dir})
    return()
  endif()
  file(GLOB_RECURSE present RELATIVE ${dir} ${dir}/${pattern})
  set(unlisted)
  foreach(file IN LISTS present)
    if(NOT file IN_LIST ARGN)
      list(APPEND unlisted ${file})
    endif()
  endforeach()
  if(unlisted)
    file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${dir})
    list(JOIN unlisted ", " names)
    message(FATAL_ERROR "${where}/ holds ${names}, which no CMakeLists.txt lists: "
                        "name it in the sources of its module or test binary")
  endif()
endfunction()
