# The Windows program's resources, compiled with the resource compiler
# (windres under MinGW-w64): the till's icon, made at build time from the
# start page icon (scripts/png_to_ico.py), the application manifest and the
# version information, from the build settings (product name, application
# id, version, publisher).
#   orv_program_resources(<target>)
# adds them to the executable <target>, and sets the global property
# ORV_PROGRAM_ICON to the .ico file, for the installer.
include(${CMAKE_CURRENT_LIST_DIR}/windows_file_version.cmake)

function(orv_program_resources target)
  enable_language(RC)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/resources)
  set(templates ${PROJECT_SOURCE_DIR}/src/host/webview2/resources)
  set(orv_icon_file ${dir}/orvane-till.ico)
  set(orv_manifest_file ${dir}/orvane-till.exe.manifest)
  set(icon_source ${PROJECT_SOURCE_DIR}/web/ui/icon.png)
  set(icon_script ${PROJECT_SOURCE_DIR}/scripts/png_to_ico.py)
  add_custom_command(OUTPUT ${orv_icon_file}
    COMMAND ${Python3_EXECUTABLE} ${icon_script} ${icon_source} ${orv_icon_file}
    DEPENDS ${icon_source} ${icon_script}
    COMMENT "Making the program's icon from web/ui/icon.png"
    VERBATIM)

  orv_windows_file_version("${ORV_VERSION}" orv_file_version)
  string(REPLACE "." "," orv_file_version_commas "${orv_file_version}")
  # A version with a pre-release part (1.4.0-rc.2) is marked as one.
  if(ORV_VERSION MATCHES "^[0-9.]+-")
    set(orv_file_flags VS_FF_PRERELEASE)
  else()
    set(orv_file_flags 0)
  endif()
  # Texts inside the resource script's quotes double their quotes; in the
  # manifest they are XML text.
  foreach(name PRODUCT_NAME PUBLISHER VERSION)
    string(TOLOWER ${name} lower)
    string(REPLACE "\"" "\"\"" orv_${lower}_rc "${ORV_${name}}")
  endforeach()
  string(REPLACE "&" "&amp;" orv_product_name_xml "${ORV_PRODUCT_NAME}")
  string(REPLACE "<" "&lt;" orv_product_name_xml "${orv_product_name_xml}")
  if(NOT ORV_APP_ID MATCHES "^[A-Za-z0-9][A-Za-z0-9._-]*$")
    message(FATAL_ERROR "The application id \"${ORV_APP_ID}\" is not a name a manifest can carry")
  endif()
  configure_file(${templates}/orvane-till.exe.manifest.in ${orv_manifest_file} @ONLY)
  configure_file(${templates}/orvane-till.rc.in ${dir}/orvane-till.rc @ONLY)

  target_sources(${target} PRIVATE ${dir}/orvane-till.rc)
  # The script names the icon and the manifest: a change to either compiles
  # it again.
  set_source_files_properties(${dir}/orvane-till.rc PROPERTIES
    OBJECT_DEPENDS "${orv_icon_file};${orv_manifest_file}")
  # The script's texts are UTF-8; the resources hold UTF-16.
  if(MINGW)
    set_source_files_properties(${dir}/orvane-till.rc PROPERTIES COMPILE_OPTIONS "--codepage=65001")
  else()
    set_source_files_properties(${dir}/orvane-till.rc PROPERTIES COMPILE_OPTIONS "/c65001")
  endif()
  set_property(GLOBAL PROPERTY ORV_PROGRAM_ICON ${orv_icon_file})
endfunction()
