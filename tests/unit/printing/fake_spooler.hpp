// A scripted Windows spooler: installed printers with status words,
// attributes and ports, a default printer, calls that can be told to fail
// with an error code, and a record of every call so tests see the order and
// that every opened printer was closed and every started document ended.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/printing/spooler.hpp"
#include "core/util/text.hpp"

namespace orv::testing {

// A test fills in the scripted members, runs the code, then reads the records. Handles lead to
// names and names to printers, so changing a printer's entry also affects handles already open on
// it. A failing call stores its code before returning, which lets last_error() give it straight
// afterwards.
class FakeSpooler final : public platform::SpoolerApi {
 public:
  // The three readable flags act only through printer_info_size, which answers 0 when one is
  // false. The getters return their value whatever the flags say.
  struct Printer {
    std::uint32_t status = 0;
    std::uint32_t attributes = 0;
    std::optional<std::u16string> port = u"USB001";
    bool port_readable = true;
    bool status_readable = true;
    bool info4_readable = true;
    bool rejects_raw = false;
  };

  std::map<std::u16string, Printer> printers;
  // Raw names as EnumPrintersW lists them (nullopt: a null pointer); by
  // default the installed printers in map order.
  std::optional<std::vector<platform::EnumeratedPrinter>> enumeration;
  std::optional<std::u16string> default_name;

  // Failures: call name -> error code.
  std::map<std::string, platform::WinError> failures;
  // WritePrinter accepts at most this many bytes a call (0: reports 0 written).
  std::optional<std::uint32_t> write_limit;
  std::optional<std::string> com_description;

  std::vector<std::string> calls;
  std::set<platform::PrinterHandle> open_handles;
  std::vector<std::uint8_t> written;
  std::vector<std::u16string> documents;
  bool doc_open = false;

  bool available() const override { return true; }
  platform::WinError last_error() const override { return last_error_; }
  std::string system_message(std::uint32_t code) const override {
    // The padding and line end make a caller's trimming visible: code 5 gives "System text 5."
    // only once both are removed.
    return "  System text " + std::to_string(code) + ".\r\n";
  }
  std::optional<std::string> com_error_description() const override { return com_description; }

  std::optional<platform::PrinterHandle> open_printer(const std::u16string& name) override {
    // Recorded before the failure check, so a refused open still appears in the call list.
    calls.push_back("open " + core::utf16_to_utf8(name));
    if (failed("open")) return std::nullopt;
    auto found = printers.find(name);
    if (found == printers.end()) {
      last_error_ = 1801;
      return std::nullopt;
    }
    // Numbers are not reused, so opening one printer twice gives two handles and each needs its
    // own close.
    const auto handle = next_++;
    handles_[handle] = name;
    open_handles.insert(handle);
    return handle;
  }
  bool close_printer(platform::PrinterHandle printer) override {
    calls.push_back("close");
    // The handle goes even when the close is scripted to fail, so what remains in the set was
    // never passed to close.
    open_handles.erase(printer);
    return !failed("close");
  }
  bool start_doc_raw(platform::PrinterHandle printer, const std::u16string& document) override {
    calls.push_back("start_doc");
    if (failed("start_doc")) return false;
    // Refuses raw documents for this printer alone, whereas a "start_doc" failure applies to every
    // printer.
    if (printer_of(printer).rejects_raw) {
      last_error_ = 1804;
      return false;
    }
    documents.push_back(document);
    doc_open = true;
    return true;
  }
  bool start_page(platform::PrinterHandle) override {
    calls.push_back("start_page");
    return !failed("start_page");
  }
  bool write(platform::PrinterHandle, const std::uint8_t* data, std::uint32_t size,
             std::uint32_t& count) override {
    calls.push_back("write");
    // Zeroed before the failure check so that a failed write reports no bytes.
    count = 0;
    if (failed("write")) return false;
    // With a limit of 3, a 7-byte job goes out as 3, 3 and 1 if the caller resends the rest. A
    // limit of 0 still returns true, with the last error cleared so no older code is picked up.
    count = write_limit ? std::min(size, *write_limit) : size;
    if (count == 0) last_error_ = 0;
    written.insert(written.end(), data, data + count);
    return true;
  }
  bool end_page(platform::PrinterHandle) override {
    calls.push_back("end_page");
    return !failed("end_page");
  }
  bool end_doc(platform::PrinterHandle) override {
    calls.push_back("end_doc");
    doc_open = false;
    return !failed("end_doc");
  }
  // Level 6 stands for the status, 4 for the attributes and 5 for the port; other levels give 0.
  // The getters ignore the size they are passed, so here it matters only whether it is zero. An
  // unreadable level leaves the last error as it was.
  std::uint32_t printer_info_size(platform::PrinterHandle printer, std::uint32_t level) override {
    calls.push_back("size " + std::to_string(level));
    const auto& p = printer_of(printer);
    if (level == 6) return p.status_readable ? 4 : 0;
    if (level == 4) return p.info4_readable ? 24 : 0;
    if (level == 5) return p.port_readable ? 64 : 0;
    return 0;
  }
  std::optional<std::uint32_t> printer_status(platform::PrinterHandle printer,
                                              std::uint32_t) override {
    calls.push_back("status");
    return printer_of(printer).status;
  }
  std::optional<std::uint32_t> printer_attributes(platform::PrinterHandle printer,
                                                  std::uint32_t) override {
    calls.push_back("attributes");
    return printer_of(printer).attributes;
  }
  // The outer optional is always set here; an empty inner one means the printer has no port. This
  // call is not recorded, though its size query is.
  std::optional<std::optional<std::u16string>> printer_port(platform::PrinterHandle printer,
                                                            std::uint32_t) override {
    return printer_of(printer).port;
  }
  // A list with entries returns false with code 122 and a size, as the real size query does. An
  // empty list returns true with 0, and a scripted failure returns false with 0, so the caller
  // needs both values to tell them apart.
  bool enum_printers_size(std::uint32_t& needed) override {
    if (failed("enum_size")) {
      needed = 0;
      return false;
    }
    const auto list = enumerated();
    needed = list.empty() ? 0 : 100;
    if (needed != 0) {
      last_error_ = 122;
      return false;
    }
    return true;
  }
  std::optional<std::vector<platform::EnumeratedPrinter>> enum_printers(std::uint32_t) override {
    if (failed("enum")) return std::nullopt;
    return enumerated();
  }
  std::uint32_t default_printer_size() override {
    // Counts the terminating null: a five-letter name gives 6.
    return default_name ? static_cast<std::uint32_t>(default_name->size() + 1) : 0;
  }
  std::optional<std::u16string> default_printer(std::uint32_t) override {
    if (!default_name) return std::nullopt;
    // The terminator is part of the returned string, so the caller has to strip it before
    // comparing names.
    return *default_name + u'\0';
  }

 private:
  // A scripted failure stays in force for every later call of that name until the test removes it.
  // A call without one leaves the last error untouched.
  bool failed(const std::string& call) {
    auto found = failures.find(call);
    if (found == failures.end()) return false;
    last_error_ = found->second;
    return true;
  }
  // Pass only handles that open_printer gave out: the map lookups add an entry for an unknown one,
  // and it would then be listed as an installed printer.
  Printer& printer_of(platform::PrinterHandle handle) { return printers[handles_[handle]]; }
  std::vector<platform::EnumeratedPrinter> enumerated() const {
    if (enumeration) return *enumeration;
    std::vector<platform::EnumeratedPrinter> list;
    for (const auto& [name, printer] : printers) list.push_back({name, printer.attributes});
    return list;
  }

  platform::WinError last_error_ = 0;
  platform::PrinterHandle next_ = 1;
  std::map<platform::PrinterHandle, std::u16string> handles_;
};

}  // namespace orv::testing
