# A release build (the one that is packaged) must be able to update itself:
# without the update public key every downloaded installer would be refused,
# for good. Included before project(), so the refusal comes before any
# compiler is looked for.
option(ORV_RELEASE "Release build for packaging: needs ORV_UPDATE_PUBKEY" OFF)
if(ORV_RELEASE AND "${ORV_UPDATE_PUBKEY}" STREQUAL "")
  message(FATAL_ERROR
    "A release build needs the update public key: set ORV_UPDATE_PUBKEY to the base64 text "
    "of the minisign public key file (for example -DORV_UPDATE_PUBKEY=$(base64 -w0 till.pub)). "
    "Without it the program could never install an update.")
endif()
