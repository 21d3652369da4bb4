# Warnings for the program's own targets (not for third-party code).
function(orv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                                           -Wnon-virtual-dtor -Wimplicit-fallthrough)
  if(ORV_WARNINGS_AS_ERRORS)
    # GCC 12's flow-based warnings report false positives inside libstdc++'s
    # own string code once optimising (array-bounds, stringop-*, restrict,
    # maybe-uninitialized): they stay visible, but do not fail the build.
    target_compile_options(${target} PRIVATE -Werror)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-error=array-bounds -Wno-error=stringop-overflow
                                               -Wno-error=stringop-overread -Wno-error=restrict
                                               -Wno-error=maybe-uninitialized)
    endif()
  endif()
endfunction()
