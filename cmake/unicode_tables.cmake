# Generates the util module's Unicode tables (White_Space, full lower-case
# mapping) from the Unicode data files at build time. The generator runs on the
# build machine, so the Windows cross-build gets the same tables.
#
#   orv_add_unicode_tables(<target>)
#
# ORV_UNICODE_DATA_DIR names the folder holding the Unicode data files
# (PropList.txt, UnicodeData.txt, SpecialCasing.txt, CompositionExclusions.txt
# and extracted/; Debian's unicode-data package by default).
set(ORV_UNICODE_DATA_DIR "/usr/share/unicode" CACHE PATH
    "Folder holding the Unicode data files (UnicodeData.txt and the others)")

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# orv_generate_unicode_source(<target> <script> <output name> <data files>...)
# runs scripts/<script> on the data files (names inside ORV_UNICODE_DATA_DIR)
# and adds the C++ file it writes to <target>.
function(orv_generate_unicode_source target script output_name)
  set(script ${PROJECT_SOURCE_DIR}/scripts/${script})
  set(output ${PROJECT_BINARY_DIR}/generated/${output_name})
  set(inputs)
  foreach(name IN LISTS ARGN)
    set(input ${ORV_UNICODE_DATA_DIR}/${name})
    if(NOT EXISTS ${input})
      message(FATAL_ERROR "Unicode data file ${input} is missing: install the unicode-data "
                          "package or set ORV_UNICODE_DATA_DIR")
    endif()
    list(APPEND inputs ${input})
  endforeach()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${Python3_EXECUTABLE} ${script} --data-dir ${ORV_UNICODE_DATA_DIR} --output ${output}
    DEPENDS ${script} ${inputs}
    COMMENT "Generating ${output_name} from ${ORV_UNICODE_DATA_DIR}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

function(orv_add_unicode_tables target)
  orv_generate_unicode_source(${target} gen_unicode_tables.py orv_unicode_tables.cpp
                              PropList.txt UnicodeData.txt SpecialCasing.txt)
endfunction()
