# Runs orv_check_listed (cmake/listed_sources.cmake) on a scratch folder per
# case, each in a cmake process of its own (a refusal ends that process), and
# checks that it passes or refuses naming exactly the unlisted files.
#   cmake -DSOURCE_DIR=<repository> -DSCRATCH_DIR=<scratch folder> -P check_listed_test.cmake

# Each case: name | files in the folder | files listed | expected outcome
# ("ok", or the names the refusal must give). File names are separated by
# commas; "-" stands for none, and a folder with no files is not made at all.
set(cases
  "all_listed|a.cpp,b.cpp|a.cpp,b.cpp|ok"
  "one_unlisted|a.cpp,b.cpp|a.cpp|b.cpp"
  "two_unlisted|a.cpp,b.cpp,c.cpp|b.cpp|a.cpp, c.cpp"
  "subfolder_needs_its_path|a.cpp,sub/c.cpp|a.cpp,c.cpp|sub/c.cpp"
  "subfolder_listed|sub/c.cpp|sub/c.cpp|ok"
  "other_files_ignored|a.cpp,a.hpp,notes.txt|a.cpp|ok"
  "no_folder|-|-|ok"
  "listed_but_absent_is_left_to_the_build|a.cpp|a.cpp,gone.cpp|ok")

file(REMOVE_RECURSE ${SCRATCH_DIR})
set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 present)
  list(GET fields 2 listed)
  list(GET fields 3 expect)
  string(REPLACE "," ";" present "${present}")
  string(REPLACE "," ";" listed "${listed}")
  if(present STREQUAL "-")
    set(present "")
  endif()
  if(listed STREQUAL "-")
    set(listed "")
  endif()

  set(root ${SCRATCH_DIR}/${name})
  set(dir ${root}/src/module)
  foreach(file IN LISTS present)
    file(WRITE ${dir}/${file} "")
  endforeach()
  file(WRITE ${root}/driver.cmake
       "cmake_minimum_required(VERSION 3.25)\n"
       "set(PROJECT_SOURCE_DIR \"${root}\")\n"
       "include(\"${SOURCE_DIR}/cmake/listed_sources.cmake\")\n"
       "orv_check_listed(\"${dir}\" \"*.cpp\" ${listed})\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -P ${root}/driver.cmake
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " flat "${err}")

  if(expect STREQUAL "ok")
    if(NOT status EQUAL 0)
      string(APPEND failures "${name}: refused, expected to pass: ${flat}\n")
    endif()
  elseif(status EQUAL 0)
    string(APPEND failures "${name}: passed, expected a refusal naming ${expect}\n")
  elseif(NOT flat MATCHES "src/module/ holds ${expect}, which no CMakeLists.txt lists")
    string(APPEND failures "${name}: refusal does not name exactly ${expect}: ${flat}\n")
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH_DIR})

if(failures)
  message(FATAL_ERROR "orv_check_listed:\n${failures}")
endif()
