/*
 * Connects the printer interface to the spooler functions, and provides an implementation that
 * refuses every operation for programs without printers. Callers can therefore hold an
 * InstalledPrinters reference without testing for null, and get the refusal as an ordinary failure
 * result.
 */
#include "core/printing/installed_printers.hpp"

namespace orv::core {
namespace {

class NoInstalledPrinters final : public InstalledPrinters {
 public:
  Result<void, SpoolFailure> print_raw(std::string_view, std::string_view, const Bytes&) override {
    return fail(unsupported());
  }
  Result<void, SpoolFailure> status(std::string_view) override { return fail(unsupported()); }
  Result<std::vector<PrinterEntry>, SpoolFailure> list() override { return fail(unsupported()); }

 private:
  static SpoolFailure unsupported() { return SpoolFailure{SpoolFailure::Kind::Unsupported, {}}; }
};

}  // namespace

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

InstalledPrinters& no_installed_printers() {
  // Built on the first call and shared by all callers, which is fine because it holds no state;
  // the reference stays valid until the program's static objects are destroyed.
  static NoInstalledPrinters printers;
  return printers;
}

}  // namespace orv::core
