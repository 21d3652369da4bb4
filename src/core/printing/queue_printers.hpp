// Installed printers as the queues of a CUPS server (Linux): what the
// server reports, turned into the till's printer list and into the same
// failures, codes and kinds of sentence as the Windows spooler gives.
//
// A job goes only to a queue that can print it now: a stopped queue, or one
// that refuses jobs, is reported to the till instead of holding the receipt
// until someone restarts the queue.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/printing/installed_printers.hpp"
#include "platform/printing/print_queues.hpp"

namespace orv::core {

inline constexpr const char* kQueueStoppedText = "CUPS has stopped this printer";
inline constexpr const char* kQueueRefusingText = "CUPS is refusing jobs for this printer";
inline constexpr const char* kQueueOfflineText = "CUPS reports the printer offline";
inline constexpr const char* kQueuePaperOutText = "The printer is out of paper";
inline constexpr const char* kQueueErrorText = "CUPS reports a printer error";
inline constexpr const char* kQueueRawRefusedText =
    "This printer's CUPS queue doesn't accept receipt data. Set it up as a raw queue, or with "
    "the maker's driver.";
inline constexpr const char* kCupsUnreachableText = "The CUPS printing service can't be reached";
inline constexpr const char* kCupsTimedOutText = "The CUPS printing service did not answer in time";
inline constexpr const char* kCupsRefusedText = "CUPS refused the request";
inline constexpr const char* kCupsClientMissingText =
    "The CUPS client library (package libcups2) could not be loaded";

class QueuePrinters final : public InstalledPrinters {
 public:
  explicit QueuePrinters(platform::PrintQueues& queues) : queues_(queues) {}
  Result<void, SpoolFailure> print_raw(std::string_view name, std::string_view document_name,
                                       const Bytes& bytes) override;
  Result<void, SpoolFailure> status(std::string_view name) override;
  Result<std::vector<PrinterEntry>, SpoolFailure> list() override;

 private:
  platform::PrintQueues& queues_;
};

// Whether CUPS could have a queue of this name: at most 127 bytes, and no
// space, control character, "/", "\", "?", "'", "\"" or "#". Any other name
// is not installed, and never reaches the server inside a request path.
bool is_queue_name(std::string_view name);
// What the till shows as a queue's port: its device URI without the user
// name or password, query or fragment; nullopt for an empty or unusable URI.
std::optional<std::string> device_port(std::string_view device_uri);
// Success when the queue can print now, else Offline with what stops it:
// stopped, refusing jobs, offline, out of paper, or an error reason, in that
// order.
Result<void, SpoolFailure> usable_queue(const platform::QueueState& state);
SpoolFailure queue_failure(const platform::QueueError& error);

}  // namespace orv::core
