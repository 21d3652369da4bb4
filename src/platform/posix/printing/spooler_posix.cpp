// There is no Windows print spooler here: the layer says so, and the
// spooler transport then fails every operation with Unsupported.
#include "platform/printing/spooler_api.hpp"

namespace orv::platform {
namespace {

// No method here hands out a PrinterHandle, so those that take one simply fail without looking at
// it.
class NoSpooler final : public SpoolerApi {
 public:
  bool available() const override { return false; }
  // No Windows call is ever made, so there is no error to report: the code stays 0 and
  // system_message gives an empty text for every code.
  WinError last_error() const override { return 0; }
  std::string system_message(std::uint32_t) const override { return {}; }
  std::optional<std::string> com_error_description() const override { return std::nullopt; }
  std::optional<PrinterHandle> open_printer(const std::u16string&) override { return std::nullopt; }
  bool close_printer(PrinterHandle) override { return false; }
  bool start_doc_raw(PrinterHandle, const std::u16string&) override { return false; }
  bool start_page(PrinterHandle) override { return false; }
  bool write(PrinterHandle, const std::uint8_t*, std::uint32_t, std::uint32_t& written) override {
    // Set even on failure, so a caller that reads the count sees that nothing was written rather
    // than whatever the variable held before.
    written = 0;
    return false;
  }
  bool end_page(PrinterHandle) override { return false; }
  bool end_doc(PrinterHandle) override { return false; }
  std::uint32_t printer_info_size(PrinterHandle, std::uint32_t) override { return 0; }
  std::optional<std::uint32_t> printer_status(PrinterHandle, std::uint32_t) override {
    return std::nullopt;
  }
  std::optional<std::uint32_t> printer_attributes(PrinterHandle, std::uint32_t) override {
    return std::nullopt;
  }
  // Here the outer optional is the empty one, which says the query failed. An outer value holding
  // an empty inner one would be a different answer: a query that worked but found no port.
  std::optional<std::optional<std::u16string>> printer_port(PrinterHandle, std::uint32_t) override {
    return std::nullopt;
  }
  bool enum_printers_size(std::uint32_t& needed) override {
    // Zero along with the failure keeps a caller from sizing a buffer by a leftover value.
    needed = 0;
    return false;
  }
  std::optional<std::vector<EnumeratedPrinter>> enum_printers(std::uint32_t) override {
    return std::nullopt;
  }
  std::uint32_t default_printer_size() override { return 0; }
  std::optional<std::u16string> default_printer(std::uint32_t) override { return std::nullopt; }
};

}  // namespace

// Everyone shares this one object, which is harmless because it holds no data.
SpoolerApi& system_spooler() {
  static NoSpooler spooler;
  return spooler;
}

}  // namespace orv::platform
