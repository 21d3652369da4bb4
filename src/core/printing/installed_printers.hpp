// Printers installed on this computer, as the print commands use them: one
// raw job, the printer's state, and the list. Windows reaches them through
// the print spooler (SpoolerPrinters), Linux through CUPS (QueuePrinters);
// both give the same failures (SpoolFailure) with the same codes, so the till
// page sees one contract. The host makes the one its OS has and the program
// hands it to the print commands.
#pragma once

#include <string_view>
#include <vector>

#include "core/printing/print_data.hpp"
#include "core/printing/print_reply.hpp"
#include "core/printing/spooler.hpp"
#include "core/util/result.hpp"

namespace orv::core {

class InstalledPrinters {
 public:
  virtual ~InstalledPrinters() = default;
  // `name` is trimmed and has passed check_printer_name.
  virtual Result<void, SpoolFailure> print_raw(std::string_view name,
                                               std::string_view document_name,
                                               const Bytes& bytes) = 0;
  virtual Result<void, SpoolFailure> status(std::string_view name) = 0;
  // Sorted as sort_printer_entries sorts.
  virtual Result<std::vector<PrinterEntry>, SpoolFailure> list() = 0;
};

// The Windows print spooler behind the interface.
class SpoolerPrinters final : public InstalledPrinters {
 public:
  explicit SpoolerPrinters(platform::SpoolerApi& api) : api_(api) {}
  Result<void, SpoolFailure> print_raw(std::string_view name, std::string_view document_name,
                                       const Bytes& bytes) override;
  Result<void, SpoolFailure> status(std::string_view name) override;
  Result<std::vector<PrinterEntry>, SpoolFailure> list() override;

 private:
  platform::SpoolerApi& api_;
};

// The installed printers of a program that was given none: every operation
// fails with Unsupported.
InstalledPrinters& no_installed_printers();

}  // namespace orv::core
