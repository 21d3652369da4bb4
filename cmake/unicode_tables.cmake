# Generates the util module's Unicode tables (White_Space, full lower-case
# mapping) from the Unicode data files at build time. The generator runs on the
# build machine, so the Windows cross-build gets the same tables.
#
#   orv_add_unicode_tables(<target>)
#
# ORV_UNICODE_DATA_DIR names the folder holding PropList.txt, UnicodeData.txt
# and SpecialCasing.txt (Debian's unicode-data package by default).
set(ORV_UNICODE_DATA_DIR "/usr/share/unicode" CACHE PATH
    "Folder holding the Unicode data files PropList.txt, UnicodeData.txt and SpecialCasing.txt")

find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(orv_add_unicode_tables target)
  set(script ${PROJECT_SOURCE_DIR}/scripts/gen_unicode_tables.py)
  set(output ${PROJECT_BINARY_DIR}/generated/orv_unicode_tables.cpp)
  set(inputs
      ${ORV_UNICODE_DATA_DIR}/PropList.txt
      ${ORV_UNICODE_DATA_DIR}/UnicodeData.txt
      ${ORV_UNICODE_DATA_DIR}/SpecialCasing.txt)
  foreach(input IN LISTS inputs)
    if(NOT EXISTS ${input})
      message(FATAL_ERROR "Unicode data file ${input} is missing: install the unicode-data "
                          "package or set ORV_UNICODE_DATA_DIR")
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${Python3_EXECUTABLE} ${script} --data-dir ${ORV_UNICODE_DATA_DIR} --output ${output}
    DEPENDS ${script} ${inputs}
    COMMENT "Generating Unicode tables from ${ORV_UNICODE_DATA_DIR}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
