/*
 * Sorts Winsock and Win32 error codes into SocketCategory values with a single switch. Both
 * families share one number space, so one function takes either: ERROR_HOST_UNREACHABLE (1232) and
 * WSAEHOSTUNREACH (10065) both give HostUnreachable. It keeps no state and leaves the thread's
 * last error alone.
 */
#include "platform/windows/printing/socket_errors_windows.hpp"

#include <winsock2.h>
#include <windows.h>

namespace orv::platform {
namespace {

// Time-out codes the MinGW-w64 headers do not name; the values are the system's.
constexpr OsError kErrorDriverCancelTimeout = 594;
constexpr OsError kErrorResourceCallTimedOut = 5910;

}  // namespace

SocketCategory windows_socket_category(OsError code) {
  switch (code) {
    case WSAECONNREFUSED: return SocketCategory::Refused;
    case WSAECONNRESET: return SocketCategory::Reset;
    case WSAECONNABORTED: return SocketCategory::Aborted;
    case WSAENOTCONN: return SocketCategory::NotConnected;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    // Sending after this side has shut down its sending half counts as a broken pipe too.
    case WSAESHUTDOWN: return SocketCategory::BrokenPipe;
    case ERROR_HOST_UNREACHABLE:
    case WSAEHOSTUNREACH: return SocketCategory::HostUnreachable;
    case ERROR_NETWORK_UNREACHABLE:
    case WSAENETUNREACH: return SocketCategory::NetworkUnreachable;
    case WSAEADDRNOTAVAIL: return SocketCategory::AddressNotAvailable;
    // This is a non-blocking call that cannot finish at once; an expired SO_RCVTIMEO gives
    // WSAETIMEDOUT instead and lands in TimedOut.
    case WSAEWOULDBLOCK: return SocketCategory::WouldBlock;
    // Every code the system uses for a wait or call that ran out of time.
    case WSAETIMEDOUT:
    case ERROR_SEM_TIMEOUT:
    case WAIT_TIMEOUT:
    case kErrorDriverCancelTimeout:
    case ERROR_OPERATION_ABORTED:
    case ERROR_SERVICE_REQUEST_TIMEOUT:
    case ERROR_COUNTER_TIMEOUT:
    case ERROR_TIMEOUT:
    case kErrorResourceCallTimedOut:
    case ERROR_CTX_MODEM_RESPONSE_TIMEOUT:
    case ERROR_CTX_CLIENT_QUERY_TIMEOUT:
    case FRS_ERR_SYSVOL_POPULATE_TIMEOUT:
    case ERROR_DS_TIMELIMIT_EXCEEDED:
    case DNS_ERROR_RECORD_TIMED_OUT:
    case ERROR_IPSEC_IKE_TIMED_OUT:
    case ERROR_RUNLEVEL_SWITCH_TIMEOUT:
    case ERROR_RUNLEVEL_SWITCH_AGENT_TIMEOUT: return SocketCategory::TimedOut;
    case WSAEINTR: return SocketCategory::Interrupted;
    default: return SocketCategory::Other;
  }
}

}  // namespace orv::platform
