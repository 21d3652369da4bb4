// The print queues of a CUPS server through libcups.
#pragma once

#include <optional>
#include <string>

#include "platform/printing/print_queues.hpp"

namespace orv::platform {

// Where the server listens: a host name or address and port, or the path of
// its local socket (the port is then unused).
struct CupsServer {
  std::string host;
  int port = 631;
};

// Bounds of every call: the connection, then each wait for the server while
// sending or receiving. A server that stops answering fails the call after
// that long instead of holding a worker thread.
struct CupsLimits {
  int connect_ms = 4000;
  double io_seconds = 8.0;
};

class CupsQueues final : public PrintQueues {
 public:
  // Without a server: the one the CUPS client configuration names
  // (CUPS_SERVER, client.conf, else the local scheduler), looked up on the
  // calling thread for each call.
  explicit CupsQueues(std::optional<CupsServer> server = std::nullopt, CupsLimits limits = {})
      : server_(std::move(server)), limits_(limits) {}

  QueueResult<std::vector<QueueListing>> list_queues() override;
  QueueResult<QueueState> queue_state(const std::string& name) override;
  QueueResult<void> submit_raw(const std::string& name, const std::string& title,
                               const std::uint8_t* data, std::size_t size) override;

 private:
  std::optional<CupsServer> server_;
  CupsLimits limits_;
};

}  // namespace orv::platform
