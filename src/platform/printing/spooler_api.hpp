// The Windows print spooler calls under the spooler transport, one method per
// winspool call, so that the order of calls, the error texts and the clean-up
// on every path live in portable code and can be driven by a fake. On an OS
// without the Windows spooler the layer says it is unavailable.
//
// A method that fails returns false/nullopt; `last_error` then gives the
// value GetLastError had right after that call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/util/unique_handle.hpp"

namespace orv::platform {

using PrinterHandle = std::uintptr_t;
using WinError = std::uint32_t;

// One PRINTER_INFO_4W as EnumPrintersW gives it.
struct EnumeratedPrinter {
  std::optional<std::u16string> name;  // nullopt for a null pPrinterName
  std::uint32_t attributes = 0;
};

class SpoolerApi {
 public:
  virtual ~SpoolerApi() = default;

  virtual bool available() const = 0;
  virtual WinError last_error() const = 0;
  // FormatMessageW from the system message table for the code, trimmed.
  virtual std::string system_message(std::uint32_t code) const = 0;
  // The calling thread's COM error description (GetErrorInfo), when it has one.
  virtual std::optional<std::string> com_error_description() const = 0;

  // OpenPrinterW with default access (no PRINTER_DEFAULTS).
  virtual std::optional<PrinterHandle> open_printer(const std::u16string& name) = 0;
  virtual bool close_printer(PrinterHandle printer) = 0;
  // StartDocPrinterW level 1: the document name, no output file, data type "RAW".
  virtual bool start_doc_raw(PrinterHandle printer, const std::u16string& document_name) = 0;
  virtual bool start_page(PrinterHandle printer) = 0;
  // WritePrinter; `written` is what the spooler reports.
  virtual bool write(PrinterHandle printer, const std::uint8_t* data, std::uint32_t size,
                     std::uint32_t& written) = 0;
  virtual bool end_page(PrinterHandle printer) = 0;
  virtual bool end_doc(PrinterHandle printer) = 0;

  // GetPrinterW without a buffer: the size it needs for `level` (0 when none).
  virtual std::uint32_t printer_info_size(PrinterHandle printer, std::uint32_t level) = 0;
  // GetPrinterW level 6 with a buffer of `size`: dwStatus.
  virtual std::optional<std::uint32_t> printer_status(PrinterHandle printer,
                                                      std::uint32_t size) = 0;
  // GetPrinterW level 4 with a buffer of `size`: Attributes.
  virtual std::optional<std::uint32_t> printer_attributes(PrinterHandle printer,
                                                          std::uint32_t size) = 0;
  // GetPrinterW level 5 with a buffer of `size`: pPortName (nullopt inside
  // when the pointer is null). The outer nullopt is a failed call.
  virtual std::optional<std::optional<std::u16string>> printer_port(PrinterHandle printer,
                                                                    std::uint32_t size) = 0;

  // EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, no name,
  // level 4) without a buffer: false when the call failed (last_error says
  // why, 122 being the expected "insufficient buffer"); `needed` the size.
  virtual bool enum_printers_size(std::uint32_t& needed) = 0;
  virtual std::optional<std::vector<EnumeratedPrinter>> enum_printers(std::uint32_t size) = 0;

  // GetDefaultPrinterW without a buffer (the size in characters, 0 on
  // failure), then with one: the UTF-16 units it wrote.
  virtual std::uint32_t default_printer_size() = 0;
  virtual std::optional<std::u16string> default_printer(std::uint32_t size) = 0;
};

// Gives back one spooler resource with the call that ends it; the call's
// outcome is what `close()` returns.
template <bool (SpoolerApi::*End)(PrinterHandle)>
struct EndWith {
  SpoolerApi* api;
  bool operator()(PrinterHandle printer) const { return (api->*End)(printer); }
};

template <bool (SpoolerApi::*End)(PrinterHandle)>
class SpoolerOwner : public core::UniqueHandle<PrinterHandle, EndWith<End>> {
 public:
  SpoolerOwner(SpoolerApi& api, PrinterHandle printer)
      : core::UniqueHandle<PrinterHandle, EndWith<End>>(printer, EndWith<End>{&api}) {}
};

// An open printer, closed (ClosePrinter) when its owner goes out of scope.
using OwnedPrinter = SpoolerOwner<&SpoolerApi::close_printer>;
// A started document, ended (EndDocPrinter) when its owner goes out of scope.
using OwnedDocument = SpoolerOwner<&SpoolerApi::end_doc>;
// A started page, ended (EndPagePrinter) when its owner goes out of scope.
using OwnedPage = SpoolerOwner<&SpoolerApi::end_page>;

}  // namespace orv::platform
