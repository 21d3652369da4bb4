# Makes the Windows installer with makensis, for the program of a Windows
# build folder, as a given version:
#   cmake -DSETTINGS=<build>/installer/windows/installer_settings.cmake
#         -DVERSION=<x.y.z> -DOUTFILE=<setup.exe> [-DMAKENSIS=makensis]
#         -P make_installer.cmake
# The settings file (written by the build) names the program's folder, its
# icon and the product name, application id and publisher the program was
# built with.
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

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/windows_file_version.cmake)
orv_windows_file_version("${VERSION}" file_version)

foreach(file orvane-till.exe WebView2Loader.dll)
  if(NOT EXISTS "${PROGRAM_DIR}/${file}")
    message(FATAL_ERROR "${PROGRAM_DIR}/${file} is missing: build the Windows program first")
  endif()
endforeach()

# The installer and uninstaller show the program's icon (settings without
# one keep NSIS's own).
set(icon_define)
if(ICON_FILE)
  if(NOT EXISTS "${ICON_FILE}")
    message(FATAL_ERROR "The program's icon ${ICON_FILE} is missing: build the Windows program first")
  endif()
  set(icon_define "-DICON_FILE=${ICON_FILE}")
endif()

execute_process(
  COMMAND "${MAKENSIS}" -V2 -WX -NOCD ${icon_define}
          "-DPRODUCT_NAME=${PRODUCT_NAME}" "-DAPP_ID=${APP_ID}" "-DPUBLISHER=${PUBLISHER}"
          "-DVERSION=${VERSION}" "-DFILE_VERSION=${file_version}"
          "-DPROGRAM_DIR=${PROGRAM_DIR}" "-DOUTFILE=${OUTFILE}"
          "${CMAKE_CURRENT_LIST_DIR}/orvane-till.nsi"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "makensis failed (${status})")
endif()
