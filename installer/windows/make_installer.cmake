# Makes the Windows installer with makensis, for the program of a Windows
# build folder, as a given version:
#   cmake -DSETTINGS=<build>/installer/windows/installer_settings.cmake
#         -DVERSION=<x.y.z> -DOUTFILE=<setup.exe> [-DMAKENSIS=makensis]
#         -P make_installer.cmake
# The settings file (written by the build) names the program's folder and
# the product name, application id and publisher the program was built with.
foreach(required SETTINGS VERSION OUTFILE)
  if("${${required}}" STREQUAL "")
    message(FATAL_ERROR "make_installer.cmake needs -D${required}=...")
  endif()
endforeach()
if(NOT EXISTS "${SETTINGS}")
  message(FATAL_ERROR "No installer settings at ${SETTINGS}: build the Windows program first")
endif()
include("${SETTINGS}")
if(NOT MAKENSIS)
  set(MAKENSIS makensis)
endif()

# Windows' file version is four numbers of at most 65535: the release's
# major.minor.patch and a zero.
if(NOT VERSION MATCHES "^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)([-+].*)?$")
  message(FATAL_ERROR "The version \"${VERSION}\" is not major.minor.patch")
endif()
set(numbers ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
foreach(number IN LISTS numbers)
  if(number GREATER 65535)
    message(FATAL_ERROR "The version \"${VERSION}\" has a number above 65535, which Windows cannot show")
  endif()
endforeach()
list(JOIN numbers "." file_version)

foreach(file orvane-till.exe WebView2Loader.dll)
  if(NOT EXISTS "${PROGRAM_DIR}/${file}")
    message(FATAL_ERROR "${PROGRAM_DIR}/${file} is missing: build the Windows program first")
  endif()
endforeach()

execute_process(
  COMMAND "${MAKENSIS}" -V2 -WX -NOCD
          "-DPRODUCT_NAME=${PRODUCT_NAME}" "-DAPP_ID=${APP_ID}" "-DPUBLISHER=${PUBLISHER}"
          "-DVERSION=${VERSION}" "-DFILE_VERSION=${file_version}.0"
          "-DPROGRAM_DIR=${PROGRAM_DIR}" "-DOUTFILE=${OUTFILE}"
          "${CMAKE_CURRENT_LIST_DIR}/orvane-till.nsi"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "makensis failed (${status})")
endif()
