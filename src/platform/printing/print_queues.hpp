// The print queues of a CUPS server, seen through the three things a till
// does with an installed printer: list the queues, read one queue's state,
// and hand it one raw job. The layer reports what the server said, in the
// server's terms; the printing code decides what that means for the till
// (core/printing/queue_printers.hpp).
//
// Each call opens its own connection to the server, bounded by a time limit,
// and closes it (and any job it started but could not finish) before it
// returns: calls from different threads share nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/util/result.hpp"

namespace orv::platform {

// One queue as the server lists it.
struct QueueListing {
  std::string name;
  std::string device_uri;  // as the server gives it; empty when it gives none
  bool is_default = false;
  bool remote = false;  // the queue is served by another computer
  bool operator==(const QueueListing&) const = default;
};

enum class QueueRunState { Idle, Processing, Stopped };

struct QueueState {
  QueueRunState state = QueueRunState::Idle;
  bool accepting_jobs = true;
  std::vector<std::string> reasons;  // printer-state-reasons, "none" left out
  std::string message;               // printer-state-message, may be empty
  bool operator==(const QueueState&) const = default;
};

struct QueueError {
  enum class Kind {
    NotFound,       // the server has no queue of that name
    Unreachable,    // no connection to the server
    TimedOut,       // the server did not answer within the time limit
    FormatRefused,  // the queue does not take raw data
    NotAccepting,   // the queue refuses new jobs
    Refused,        // any other refusal or failure of a request
    ClientMissing,  // the CUPS client library could not be loaded
  };
  Kind kind = Kind::Refused;
  // Unreachable: where the server was looked for; ClientMissing: why the
  // library did not load; otherwise the client library's text for what went
  // wrong.
  std::string message;
  bool operator==(const QueueError&) const = default;
};

template <typename T>
using QueueResult = core::Result<T, QueueError>;

class PrintQueues {
 public:
  virtual ~PrintQueues() = default;

  virtual QueueResult<std::vector<QueueListing>> list_queues() = 0;
  virtual QueueResult<QueueState> queue_state(const std::string& name) = 0;
  // One job of one document in the raw format (application/vnd.cups-raw),
  // so that no filter touches the bytes; `title` names both the job and its
  // document. Succeeds once the server holds the whole document.
  virtual QueueResult<void> submit_raw(const std::string& name, const std::string& title,
                                       const std::uint8_t* data, std::size_t size) = 0;
};

}  // namespace orv::platform
