// What a Winsock or system error code means for a printer connection.
#pragma once

#include "platform/printing/socket.hpp"

namespace orv::platform {

// The category of a code that a Winsock call or the system reports
// (WSAECONNREFUSED, ERROR_HOST_UNREACHABLE, ...); Other for the rest.
SocketCategory windows_socket_category(OsError code);

}  // namespace orv::platform
