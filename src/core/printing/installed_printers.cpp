#include "core/printing/installed_printers.hpp"

#include <memory>

#include "core/printing/queue_printers.hpp"
#include "platform/printing/print_queues.hpp"

namespace orv::core {

Result<void, SpoolFailure> SpoolerPrinters::print_raw(std::string_view name,
                                                      std::string_view document_name,
                                                      const Bytes& bytes) {
  return spool_raw_job(api_, name, document_name, bytes);
}

Result<void, SpoolFailure> SpoolerPrinters::status(std::string_view name) {
  return query_spooler_status(api_, name);
}

Result<std::vector<PrinterEntry>, SpoolFailure> SpoolerPrinters::list() {
  return list_installed_printers(api_);
}

// A print server's queues where the OS has one (Linux), else the spooler
// (Windows); a spooler that is not there makes every operation Unsupported.
InstalledPrinters& system_installed_printers() {
  static const std::unique_ptr<InstalledPrinters> printers =
      []() -> std::unique_ptr<InstalledPrinters> {
    if (platform::PrintQueues* queues = platform::system_print_queues()) {
      return std::make_unique<QueuePrinters>(*queues);
    }
    return std::make_unique<SpoolerPrinters>(platform::system_spooler());
  }();
  return *printers;
}

}  // namespace orv::core
