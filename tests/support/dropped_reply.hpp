// Whether a reply says that a network printer dropped the job: the printer
// reset or closed the connection before it had plainly taken the job. Which
// words the reply has depends on when the drop met the sender: during the
// send it is offline ("closed the connection"), afterwards `io` with the
// system's own text for the error.
#pragma once

#include <string>

#include "core/printing/print_reply.hpp"

namespace orv::testing {

inline bool dropped_reply(const core::PrintReply& reply, const std::string& address) {
  if (reply == core::reply_failure("offline", address + " closed the connection")) return true;
  return reply.error == "io" && reply.detail && reply.detail->rfind(address + ": ", 0) == 0 &&
         reply.detail->find("(os error ") != std::string::npos;
}

}  // namespace orv::testing
