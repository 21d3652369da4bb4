/*
 * Drives the Windows spooler through a SpoolerApi to print raw jobs, query a printer's status and
 * list printers, turning error numbers into failures with a text. Opening yields an owner that
 * closes the handle on every return path, and a job adds owners for its document and page, created
 * only once each has started. The last error has to be read straight after the failing call,
 * before another call can replace it. The sorting and JSON functions work on plain entries and
 * need no spooler.
 */
#include "core/printing/spooler.hpp"

#include <algorithm>

#include "core/util/text.hpp"

namespace orv::core {
namespace {

using platform::OwnedDocument;
using platform::OwnedPage;
using platform::OwnedPrinter;
using platform::PrinterHandle;
using platform::SpoolerApi;

SpoolFailure spooler_failure(std::string text) {
  return SpoolFailure{SpoolFailure::Kind::Spooler, std::move(text)};
}

// Used for failures once the printer is open and a job is being sent; opening and listing use
// result_form_text, which shows the HRESULT instead of the plain error number.
SpoolFailure job_failure(const SpoolerApi& api, std::uint32_t error) {
  return spooler_failure(job_form_text(api, error));
}

SpoolFailure unsupported() { return SpoolFailure{SpoolFailure::Kind::Unsupported, {}}; }

}  // namespace

std::int32_t hresult_from_win32(std::uint32_t error) {
  // The sign test is on the 32-bit value, as Windows makes it: a value with
  // the top bit set is already an HRESULT and passes through unchanged.
  const auto as_signed = static_cast<std::int32_t>(error);
  // Zero, meaning no error, also returns here and stays 0.
  if (as_signed <= 0) return as_signed;
  // Low 16 bits of the error, facility 7 (Win32) and the failure bit. Error 5 becomes 0x80070005,
  // which is -2147024891 as a signed number.
  return static_cast<std::int32_t>((error & 0xFFFFu) | (7u << 16) | 0x80000000u);
}

std::string result_form_text(const SpoolerApi& api, std::uint32_t error) {
  const std::int32_t hresult = hresult_from_win32(error);
  const std::string message =
      trim_white_space(api.system_message(static_cast<std::uint32_t>(hresult)));
  return message + " (" + std::to_string(hresult) + ")";
}

std::string job_form_text(const SpoolerApi& api, std::uint32_t error) {
  // A COM error description, when there is one, wins over the system's message for the code; the
  // number in brackets is the plain error either way.
  auto com = api.com_error_description();
  const std::string message =
      trim_white_space(com ? *com : api.system_message(
                                        static_cast<std::uint32_t>(hresult_from_win32(error))));
  return message + " (" + std::to_string(error) + ")";
}

// The handle goes straight into an owner, so callers never close it themselves. They must keep the
// result alive for as long as they use the handle taken from it.
Result<OwnedPrinter, SpoolFailure> open_printer(SpoolerApi& api, std::string_view name) {
  if (!api.available()) return fail(unsupported());
  auto handle = api.open_printer(utf8_to_utf16(name));
  if (handle) return OwnedPrinter(api, *handle);
  const auto error = api.last_error();
  if (error == kErrorInvalidPrinterName) {
    return fail(SpoolFailure{SpoolFailure::Kind::NotInstalled, {}});
  }
  return fail(spooler_failure(result_form_text(api, error)));
}

// Each failure's text is taken right after the failing call; the owners then
// end what was started, page before document, and close the printer last.
Result<void, SpoolFailure> spool_raw_job(SpoolerApi& api, std::string_view name,
                                         std::string_view document_name, const Bytes& bytes) {
  auto opened = open_printer(api, name);
  if (!opened) return fail(opened.error());
  const PrinterHandle printer = opened->get();

  if (!api.start_doc_raw(printer, utf8_to_utf16(document_name))) {
    const auto error = api.last_error();
    // The spooler refuses the RAW data type here, which is a matter of the driver, so the user
    // gets advice on the driver and not an error number.
    if (error == kErrorInvalidDatatype) {
      return fail(SpoolFailure{SpoolFailure::Kind::Driver, kDriverText});
    }
    return fail(job_failure(api, error));
  }
  OwnedDocument document(api, printer);
  if (!api.start_page(printer)) return fail(job_failure(api, api.last_error()));
  OwnedPage page(api, printer);

  // The spooler may take less than it was offered, so the loop goes on from what was written: of
  // 300 bytes, a first write of 200 leaves a second chunk of 100. Empty data skips the loop but
  // still makes a document with one page.
  std::size_t done = 0;
  while (done < bytes.size()) {
    // The write call counts in 32 bits, so a larger rest is offered in pieces.
    const auto chunk =
        static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - done, 0xFFFFFFFFu));
    std::uint32_t written = 0;
    const bool ok = api.write(printer, bytes.data() + done, chunk, written);
    // A write that succeeds but takes nothing also counts as failed; otherwise the loop would
    // never end.
    if (!ok || written == 0) return fail(job_failure(api, api.last_error()));
    done += written;
  }
  // Closed by hand, page first, because a failure to end the page or document must reach the
  // caller, and a destructor could not return it.
  if (!page.close()) return fail(job_failure(api, api.last_error()));
  if (!document.close()) return fail(job_failure(api, api.last_error()));
  return {};
}

Result<void, SpoolFailure> query_spooler_status(SpoolerApi& api, std::string_view name) {
  auto opened = open_printer(api, name);
  if (!opened) return fail(opened.error());
  // The owner closes the printer when this function returns, whichever way.
  const PrinterHandle printer = opened->get();

  // Level 6 holds just the 32-bit status, hence the minimum of 4 bytes. If it can't be read, the
  // check moves on to the attributes: missing information is not treated as a failure.
  const std::uint32_t status_size = api.printer_info_size(printer, 6);
  if (status_size >= 4) {
    if (auto status = api.printer_status(printer, status_size)) {
      // Several bits can be set at once, and the first match is reported: offline, then paper out,
      // then error.
      if ((*status & (kPrinterStatusOffline | kPrinterStatusNotAvailable)) != 0) {
        return fail(
            SpoolFailure{SpoolFailure::Kind::Offline, "Windows reports the printer offline"});
      }
      if ((*status & kPrinterStatusPaperOut) != 0) {
        return fail(SpoolFailure{SpoolFailure::Kind::Offline, "The printer is out of paper"});
      }
      if ((*status & kPrinterStatusError) != 0) {
        return fail(SpoolFailure{SpoolFailure::Kind::Offline, "Windows reports a printer error"});
      }
    }
  }
  // Level 4 carries the attributes, where "Use printer offline" shows up separately from the
  // status bits.
  const std::uint32_t info_size = api.printer_info_size(printer, 4);
  if (info_size == 0) return {};
  auto attributes = api.printer_attributes(printer, info_size);
  if (!attributes) return {};
  if ((*attributes & kPrinterAttributeWorkOffline) != 0) {
    return fail(SpoolFailure{SpoolFailure::Kind::Offline,
                             "\"Use printer offline\" is ticked in Windows"});
  }
  return {};
}

Result<std::vector<PrinterEntry>, SpoolFailure> list_installed_printers(SpoolerApi& api) {
  if (!api.available()) return fail(unsupported());
  std::uint32_t needed = 0;
  // Asks only for the size. With printers present this call is expected to fail with "insufficient
  // buffer", so that error means go on.
  if (!api.enum_printers_size(needed)) {
    const auto error = api.last_error();
    if (error != kErrorInsufficientBuffer) return fail(spooler_failure(result_form_text(api, error)));
  }
  if (needed == 0) return std::vector<PrinterEntry>{};
  auto printers = api.enum_printers(needed);
  if (!printers) return fail(spooler_failure(result_form_text(api, api.last_error())));

  std::optional<std::string> default_name;
  if (const std::uint32_t size = api.default_printer_size(); size != 0) {
    if (auto text = api.default_printer(size)) {
      // The buffer may include the terminating NUL, which would make the comparison with the entry
      // names fail.
      const auto end = text->find(u'\0');
      default_name = utf16_to_utf8(std::u16string_view(*text).substr(0, end));
    }
  }

  std::vector<PrinterEntry> entries;
  for (const auto& printer : *printers) {
    if (!printer.name) continue;
    // A name that isn't valid UTF-16 is skipped: converted loosely, it could no longer be used to
    // open the printer.
    auto name = strict_utf16_to_utf8(*printer.name);
    if (!name) continue;
    PrinterEntry entry;
    entry.is_default = default_name && *default_name == *name;
    entry.shared = (printer.attributes & kPrinterAttributeNetwork) != 0;
    entry.name = std::move(*name);
    entries.push_back(std::move(entry));
  }

  // Ports need each printer opened in turn. A printer that can't be opened, or gives no port,
  // stays in the list with its port empty.
  for (auto& entry : entries) {
    auto handle = api.open_printer(utf8_to_utf16(entry.name));
    if (!handle) continue;
    const OwnedPrinter printer(api, *handle);
    if (const std::uint32_t size = api.printer_info_size(printer.get(), 5); size != 0) {
      if (auto port = api.printer_port(printer.get(), size); port && *port) {
        entry.port = strict_utf16_to_utf8(**port);
      }
    }
  }

  sort_printer_entries(entries);
  return entries;
}

void sort_printer_entries(std::vector<PrinterEntry>& entries) {
  // Lower-cased names compared by code point (UTF-8 byte order is code point order).
  std::vector<std::string> lowered;
  lowered.reserve(entries.size());
  for (const auto& entry : entries) lowered.push_back(to_lower_full(entry.name));
  // Sorts indexes, not entries, so that each lower-cased name is computed once and stays matched
  // to its entry. The entries are moved only after the sort, since the comparison still reads
  // them.
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (entries[a].is_default != entries[b].is_default) return entries[a].is_default;
    return lowered[a] < lowered[b];
  });
  std::vector<PrinterEntry> sorted;
  sorted.reserve(entries.size());
  for (std::size_t i : order) sorted.push_back(std::move(entries[i]));
  entries = std::move(sorted);
}

Json printer_entry_to_json(const PrinterEntry& entry) {
  Json out = Json::object();
  out["id"] = entry.name;
  out["name"] = entry.name;
  // The same kind for CUPS queues, as it is the tag target_from_json accepts for an installed
  // printer.
  out["kind"] = "windows";
  out["port"] = entry.port ? Json(*entry.port) : Json(nullptr);
  if (entry.is_default) out["default"] = true;
  if (entry.shared) out["shared"] = true;
  return out;
}

Json printer_list_to_json(const std::vector<PrinterEntry>& entries) {
  Json out = Json::array();
  for (const auto& entry : entries) out.push_back(printer_entry_to_json(entry));
  return out;
}

}  // namespace orv::core
