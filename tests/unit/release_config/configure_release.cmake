# Configures SOURCE_DIR in a fresh SCRATCH_DIR with ORV_RELEASE=ON, with the
# update public key KEY when given, and checks the outcome:
#   EXPECT=refused     configuring fails and says the key is needed
#   EXPECT=configured  configuring succeeds
file(REMOVE_RECURSE ${SCRATCH_DIR})
set(arguments -S ${SOURCE_DIR} -B ${SCRATCH_DIR} -G ${GENERATOR} -DORV_RELEASE=ON
              -DORV_BUILD_HOST=OFF -DORV_BUILD_TESTS=OFF)
if(DEFINED KEY)
  list(APPEND arguments -DORV_UPDATE_PUBKEY=${KEY})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} ${arguments}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE ${SCRATCH_DIR})

if(EXPECT STREQUAL "refused")
  if(status EQUAL 0)
    message(FATAL_ERROR "a release build configured without the update public key:\n${out}")
  endif()
  string(REPLACE "\n" " " flat "${err}")
  string(REGEX REPLACE " +" " " flat "${flat}")
  if(NOT flat MATCHES "A release build needs the update public key: set ORV_UPDATE_PUBKEY")
    message(FATAL_ERROR "configuring failed without saying why the key is needed:\n${err}")
  endif()
elseif(EXPECT STREQUAL "configured")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "a release build with the update public key did not configure:\n${err}")
  endif()
else()
  message(FATAL_ERROR "EXPECT must be refused or configured")
endif()
