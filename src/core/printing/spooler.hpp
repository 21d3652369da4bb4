// Printing to printers installed in Windows: one RAW document per job through
// the print spooler, the spooler's view of whether a printer can be used, and
// the list of installed printers. A spooler layer that says it is unavailable
// makes every operation fail with Unsupported.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/printing/print_data.hpp"
#include "core/printing/print_reply.hpp"
#include "core/util/json.hpp"
#include "core/util/result.hpp"
#include "platform/printing/spooler_api.hpp"

namespace orv::core {

inline constexpr std::uint32_t kErrorInvalidPrinterName = 1801;
inline constexpr std::uint32_t kErrorInvalidDatatype = 1804;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
inline constexpr std::uint32_t kPrinterStatusError = 0x2;
inline constexpr std::uint32_t kPrinterStatusPaperOut = 0x10;
inline constexpr std::uint32_t kPrinterStatusOffline = 0x80;
inline constexpr std::uint32_t kPrinterStatusNotAvailable = 0x1000;
inline constexpr std::uint32_t kPrinterAttributeNetwork = 0x10;
inline constexpr std::uint32_t kPrinterAttributeWorkOffline = 0x400;

struct PrinterEntry {
  std::string name;  // also the id
  std::optional<std::string> port;
  bool is_default = false;
  bool shared = false;
  bool operator==(const PrinterEntry&) const = default;
};

// HRESULT_FROM_WIN32 as a signed 32-bit number. `error` is the 32-bit value
// as Windows gives it (a DWORD error, or an HRESULT in the same bits).
std::int32_t hresult_from_win32(std::uint32_t error);
// "{message} ({hresult})", the form of open and listing failures.
std::string result_form_text(const platform::SpoolerApi& api, std::uint32_t error);
// "{message} ({error})", the form of job failures.
std::string job_form_text(const platform::SpoolerApi& api, std::uint32_t error);

// The printer, open; NotInstalled when the spooler does not know the name.
Result<platform::OwnedPrinter, SpoolFailure> open_printer(platform::SpoolerApi& api,
                                                          std::string_view name);
Result<void, SpoolFailure> spool_raw_job(platform::SpoolerApi& api, std::string_view name,
                                         std::string_view document_name, const Bytes& bytes);
Result<void, SpoolFailure> query_spooler_status(platform::SpoolerApi& api,
                                                std::string_view name);
Result<std::vector<PrinterEntry>, SpoolFailure> list_installed_printers(
    platform::SpoolerApi& api);

// Default printer first, then by lower-cased name in code point order (stable).
void sort_printer_entries(std::vector<PrinterEntry>& entries);
// "id", "name", "kind", "port", then "default" and "shared" only when true.
Json printer_entry_to_json(const PrinterEntry& entry);
Json printer_list_to_json(const std::vector<PrinterEntry>& entries);

}  // namespace orv::core
