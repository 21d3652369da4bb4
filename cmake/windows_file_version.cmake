# Windows' file version of a release version: four numbers of at most 65535,
# the release's major.minor.patch and a zero. Used by the program's version
# resource and by the installer (make_installer.cmake).
#   orv_windows_file_version(<major.minor.patch[-pre][+build]> <out var>)
# sets <out var> to "a.b.c.0", or stops with the reason.
function(orv_windows_file_version version out_var)
  if(NOT version MATCHES "^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)([-+].*)?$")
    message(FATAL_ERROR "The version \"${version}\" is not major.minor.patch")
  endif()
  set(numbers ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
  foreach(number IN LISTS numbers)
    if(number GREATER 65535)
      message(FATAL_ERROR "The version \"${version}\" has a number above 65535, which Windows cannot show")
    endif()
  endforeach()
  list(JOIN numbers "." file_version)
  set(${out_var} "${file_version}.0" PARENT_SCOPE)
endfunction()
