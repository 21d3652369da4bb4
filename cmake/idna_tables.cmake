# Generates the url module's IDNA tables (UTS #46 mapping, NFC, bidi classes,
# joining types) at build time on the build machine, so the Windows
# cross-build gets the same tables and needs no ICU at run time. The mapping
# comes from the build machine's ICU (libicu-dev), the rest from the Unicode
# data files in ORV_UNICODE_DATA_DIR (see unicode_tables.cmake).
#
#   orv_add_idna_tables(<target>)
include(${CMAKE_CURRENT_LIST_DIR}/unicode_tables.cmake)

function(orv_add_idna_tables target)
  orv_generate_unicode_source(${target} gen_idna_tables.py orv_idna_tables.cpp
                              UnicodeData.txt CompositionExclusions.txt
                              extracted/DerivedBidiClass.txt extracted/DerivedJoiningType.txt)
endfunction()
