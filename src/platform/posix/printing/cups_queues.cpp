// Every call opens its own connection (httpConnect2 with a time limit),
// names the server on that connection rather than through the client
// library's per-thread default, and closes it on every path; a job that was
// created but not completely handed over is cancelled on a fresh connection.
// The client library is loaded on the first call (cups_library.hpp).
#include "platform/posix/printing/cups_queues.hpp"

#include <cups/cups.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/util/unique_handle.hpp"
#include "platform/posix/printing/cups_library.hpp"
#include "platform/posix/util/error_text.hpp"

namespace orv::platform {
namespace {

using core::fail;

// The loaded client library. Every public call checks first that it loaded
// (`loaded()`), so everything below may take it as there.
const CupsLibrary& cups() {
  return *cups_library();
}

QueueResult<void> loaded() {
  const auto& library = cups_library();
  if (!library) return fail(QueueError{QueueError::Kind::ClientMissing, library.error()});
  return {};
}

struct CloseHttp {
  void operator()(http_t* http) const { cups().httpClose(http); }
};
using Connection = core::UniqueHandle<http_t*, CloseHttp>;

struct DeleteIpp {
  void operator()(ipp_t* message) const { cups().ippDelete(message); }
};
using IppMessage = core::UniqueHandle<ipp_t*, DeleteIpp>;

// Called when a wait for the server runs out: 0 ends the wait, and the
// request fails with ETIMEDOUT instead of being retried.
int stop_waiting(http_t*, void*) {
  return 0;
}

QueueError error(QueueError::Kind kind, std::string message) {
  return QueueError{kind, std::move(message)};
}

// The failure of the last request on `http`, from the client library's
// per-thread status (set by the request on this thread) and the
// connection's own error. `server` names the server for a lost connection.
QueueError request_error(http_t* http, const std::string& server) {
  const int io_error = http ? cups().httpError(http) : 0;
  if (io_error == ETIMEDOUT) return error(QueueError::Kind::TimedOut, posix_error_text(io_error));
  switch (cups().cupsLastError()) {
    case IPP_STATUS_ERROR_NOT_FOUND:
      return error(QueueError::Kind::NotFound, cups().cupsLastErrorString());
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
      return error(QueueError::Kind::FormatRefused, cups().cupsLastErrorString());
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
      return error(QueueError::Kind::NotAccepting, cups().cupsLastErrorString());
    default:
      break;
  }
  if (io_error != 0) return error(QueueError::Kind::Unreachable, server);
  return error(QueueError::Kind::Refused, cups().cupsLastErrorString());
}

bool request_failed() {
  return cups().cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE;
}

class Session {
 public:
  Session(const std::optional<CupsServer>& server, const CupsLimits& limits)
      : server_(server), limits_(limits) {}

  QueueResult<Connection> connect() const {
    const std::string host = server_ ? server_->host : std::string(cups().cupsServer());
    const int port = server_ ? server_->port : cups().ippPort();
    where_ = host.empty() || host.front() == '/' ? host : host + ":" + std::to_string(port);
    http_t* http = cups().httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC,
                                       cups().cupsEncryption(), 1, limits_.connect_ms, nullptr);
    // The library's own reason ("Host is down" for a socket nobody listens
    // on) says less to the person at the till than where it looked.
    if (http == nullptr) return fail(error(QueueError::Kind::Unreachable, where_));
    cups().httpSetTimeout(http, limits_.io_seconds, stop_waiting, nullptr);
    return Connection(http);
  }

  // The server of the last connection, as the till names it: a socket path,
  // or host and port.
  const std::string& where() const { return where_; }

 private:
  const std::optional<CupsServer>& server_;
  const CupsLimits& limits_;
  mutable std::string where_;
};

std::string printer_uri(const std::string& name) {
  char uri[HTTP_MAX_URI];
  const std::string resource = "/printers/" + name;
  cups().httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost",
                         cups().ippPort(), resource.c_str());
  return uri;
}

// Sends `request` (always consumed) and gives the answer, or the failure.
QueueResult<IppMessage> exchange(const Session& session, http_t* http, ipp_t* request) {
  auto response = IppMessage::unless(nullptr, cups().cupsDoRequest(http, request, "/"));
  if (!response || request_failed()) return fail(request_error(http, session.where()));
  return response;
}

void ask_for(ipp_t* request, std::initializer_list<const char*> names) {
  const std::vector<const char*> list(names);
  cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       static_cast<int>(list.size()), nullptr, list.data());
}

std::string text_of(ipp_attribute_t* attribute) {
  const char* value = cups().ippGetString(attribute, 0, nullptr);
  return value ? value : "";
}

std::optional<std::string> default_queue(const Session& session, http_t* http) {
  ipp_t* request = cups().ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
  ask_for(request, {"printer-name"});
  auto response = exchange(session, http, request);
  if (!response) return std::nullopt;  // no default, or none the server will say
  ipp_attribute_t* name = cups().ippFindAttribute(response->get(), "printer-name", IPP_TAG_NAME);
  if (name == nullptr) return std::nullopt;
  return text_of(name);
}

// Cancels a job that was created but not completely handed over, so that no
// partial receipt is printed; best effort on a connection of its own, as the
// job's connection may be the thing that failed.
void cancel_job(const Session& session, const std::string& name, int job) {
  auto connection = session.connect();
  if (connection) (void)cups().cupsCancelJob2(connection->get(), name.c_str(), job, 0);
}

}  // namespace

QueueResult<std::vector<QueueListing>> CupsQueues::list_queues() {
  if (auto ready = loaded(); !ready) return fail(ready.error());
  const Session session(server_, limits_);
  auto connection = session.connect();
  if (!connection) return fail(connection.error());
  http_t* http = connection->get();

  ipp_t* request = cups().ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ask_for(request, {"printer-name", "device-uri", "printer-type"});
  auto response = exchange(session, http, request);
  if (!response) {
    // The server answers "not found" when it has no queues at all.
    if (response.error().kind == QueueError::Kind::NotFound) return std::vector<QueueListing>{};
    return fail(response.error());
  }
  const auto default_name = default_queue(session, http);

  std::vector<QueueListing> queues;
  ipp_t* answer = response->get();
  // Each queue is one printer group; groups are parted by a separator.
  ipp_attribute_t* attribute = cups().ippFirstAttribute(answer);
  while (attribute != nullptr) {
    while (attribute != nullptr && cups().ippGetGroupTag(attribute) != IPP_TAG_PRINTER) {
      attribute = cups().ippNextAttribute(answer);
    }
    if (attribute == nullptr) break;
    QueueListing queue;
    bool named = false;
    for (; attribute != nullptr && cups().ippGetGroupTag(attribute) == IPP_TAG_PRINTER;
         attribute = cups().ippNextAttribute(answer)) {
      const char* name = cups().ippGetName(attribute);
      if (name == nullptr) continue;
      if (std::strcmp(name, "printer-name") == 0 &&
          cups().ippGetValueTag(attribute) == IPP_TAG_NAME) {
        queue.name = text_of(attribute);
        named = true;
      } else if (std::strcmp(name, "device-uri") == 0) {
        queue.device_uri = text_of(attribute);
      } else if (std::strcmp(name, "printer-type") == 0 &&
                 cups().ippGetValueTag(attribute) == IPP_TAG_ENUM) {
        queue.remote = (cups().ippGetInteger(attribute, 0) & CUPS_PRINTER_REMOTE) != 0;
      }
    }
    if (named) {
      queue.is_default = default_name && *default_name == queue.name;
      queues.push_back(std::move(queue));
    }
  }
  return queues;
}

QueueResult<QueueState> CupsQueues::queue_state(const std::string& name) {
  if (auto ready = loaded(); !ready) return fail(ready.error());
  const Session session(server_, limits_);
  auto connection = session.connect();
  if (!connection) return fail(connection.error());

  ipp_t* request = cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                      printer_uri(name).c_str());
  ask_for(request, {"printer-state", "printer-state-reasons", "printer-is-accepting-jobs",
                    "printer-state-message"});
  auto response = exchange(session, connection->get(), request);
  if (!response) return fail(response.error());
  ipp_t* answer = response->get();

  QueueState state;
  if (auto* run = cups().ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM)) {
    switch (cups().ippGetInteger(run, 0)) {
      case IPP_PSTATE_STOPPED:
        state.state = QueueRunState::Stopped;
        break;
      case IPP_PSTATE_PROCESSING:
        state.state = QueueRunState::Processing;
        break;
      default:
        state.state = QueueRunState::Idle;
        break;
    }
  }
  if (auto* accepting =
          cups().ippFindAttribute(answer, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
    state.accepting_jobs = cups().ippGetBoolean(accepting, 0) != 0;
  }
  if (auto* reasons = cups().ippFindAttribute(answer, "printer-state-reasons", IPP_TAG_KEYWORD)) {
    for (int i = 0; i < cups().ippGetCount(reasons); ++i) {
      const char* reason = cups().ippGetString(reasons, i, nullptr);
      if (reason != nullptr && std::strcmp(reason, "none") != 0) state.reasons.emplace_back(reason);
    }
  }
  if (auto* message = cups().ippFindAttribute(answer, "printer-state-message", IPP_TAG_TEXT)) {
    state.message = text_of(message);
  }
  return state;
}

QueueResult<void> CupsQueues::submit_raw(const std::string& name, const std::string& title,
                                         const std::uint8_t* data, std::size_t size) {
  if (auto ready = loaded(); !ready) return fail(ready.error());
  const Session session(server_, limits_);
  auto connection = session.connect();
  if (!connection) return fail(connection.error());
  http_t* http = connection->get();

  const int job = cups().cupsCreateJob(http, name.c_str(), title.c_str(), 0, nullptr);
  if (job == 0) return fail(request_error(http, session.where()));

  const auto abandon = [&]() {
    QueueError why = request_error(http, session.where());
    connection->close();  // the server sees the unfinished document end here
    cancel_job(session, name, job);
    return why;
  };
  if (cups().cupsStartDocument(http, name.c_str(), job, title.c_str(), CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    return fail(abandon());
  }
  if (cups().cupsWriteRequestData(http, reinterpret_cast<const char*>(data), size) !=
      HTTP_STATUS_CONTINUE) {
    return fail(abandon());
  }
  if (cups().cupsFinishDocument(http, name.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    return fail(abandon());
  }
  return {};
}

}  // namespace orv::platform
