// The Windows print spooler (winspool) under the spooler transport.
#include <windows.h>
#include <oleauto.h>
#include <winspool.h>

#include <vector>

#include "platform/windows/printing/spooler_windows.hpp"
#include "platform/windows/util/win_text.hpp"

namespace orv::platform {
namespace {

// The error of the last failed call on this thread, taken right after it.
thread_local WinError g_last_error = 0;

// Returns false so that a failure branch can store the code and give its result in one expression.
// It must directly follow the failed call, because another system call may overwrite the code.
bool failed_with_last_error() {
  g_last_error = ::GetLastError();
  return false;
}

HANDLE handle_of(PrinterHandle printer) { return reinterpret_cast<HANDLE>(printer); }

// The cast works because wchar_t has 16 bits on Windows. It copies up to the NUL and must not be
// given null, so callers test the pointer first.
std::u16string from_wide(const wchar_t* text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text));
}

// Thin calls into winspool that report failure by false or an empty optional and leave the code in
// last_error, which must be asked on the same thread. A print job runs open_printer,
// start_doc_raw, start_page, write, end_page, end_doc and close_printer. Queries go in pairs: one
// call gets the buffer size, the next fills a buffer of that size.
class WinSpooler final : public SpoolerApi {
 public:
  bool available() const override { return true; }
  WinError last_error() const override { return g_last_error; }

  std::string system_message(std::uint32_t code) const override {
    std::string message = platform::system_message(code);
    if (message.empty()) message = "Unknown error";
    return message;
  }

  std::optional<std::string> com_error_description() const override {
    IErrorInfo* info = nullptr;
    // GetErrorInfo hands over the thread's error object and clears it, so a second call finds
    // nothing. The test is against S_OK because S_FALSE, meaning no object, would pass SUCCEEDED.
    if (::GetErrorInfo(0, &info) != S_OK || info == nullptr) return std::nullopt;
    BSTR description = nullptr;
    std::optional<std::string> out;
    if (SUCCEEDED(info->GetDescription(&description)) && description != nullptr) {
      // A BSTR carries its own length. The text is converted before the BSTR, which this function
      // owns, is freed.
      out = to_utf8(std::wstring_view(description, ::SysStringLen(description)));
      ::SysFreeString(description);
    }
    // Gives back the reference that GetErrorInfo handed over.
    info->Release();
    return out;
  }

  std::optional<PrinterHandle> open_printer(const std::u16string& name) override {
    std::u16string copy = name;  // OpenPrinterW takes a non-const string
    HANDLE printer = nullptr;
    if (!::OpenPrinterW(reinterpret_cast<LPWSTR>(copy.data()), &printer, nullptr)) {
      failed_with_last_error();
      return std::nullopt;
    }
    return reinterpret_cast<PrinterHandle>(printer);
  }

  bool close_printer(PrinterHandle printer) override {
    return ::ClosePrinter(handle_of(printer)) ? true : failed_with_last_error();
  }

  bool start_doc_raw(PrinterHandle printer, const std::u16string& document_name) override {
    // DOC_INFO_1W wants non-const pointers, so both strings are copied into locals that outlive
    // the call.
    std::u16string name = document_name;
    std::u16string raw = u"RAW";
    DOC_INFO_1W info{};
    info.pDocName = reinterpret_cast<LPWSTR>(name.data());
    info.pOutputFile = nullptr;
    info.pDatatype = reinterpret_cast<LPWSTR>(raw.data());
    // Success returns the job number, which is reduced to true here; 0 means failure.
    return ::StartDocPrinterW(handle_of(printer), 1, reinterpret_cast<LPBYTE>(&info)) != 0
               ? true
               : failed_with_last_error();
  }

  bool start_page(PrinterHandle printer) override {
    return ::StartPagePrinter(handle_of(printer)) ? true : failed_with_last_error();
  }

  bool write(PrinterHandle printer, const std::uint8_t* data, std::uint32_t size,
             std::uint32_t& written) override {
    DWORD count = 0;
    const BOOL ok = ::WritePrinter(handle_of(printer), const_cast<std::uint8_t*>(data), size, &count);
    // Stored after success too, unlike in the other calls, and before anything else can change it.
    // The count is also passed on either way, so the caller can notice a partial write.
    g_last_error = ::GetLastError();
    written = count;
    return ok != FALSE;
  }

  bool end_page(PrinterHandle printer) override {
    return ::EndPagePrinter(handle_of(printer)) ? true : failed_with_last_error();
  }

  bool end_doc(PrinterHandle printer) override {
    return ::EndDocPrinter(handle_of(printer)) ? true : failed_with_last_error();
  }

  std::uint32_t printer_info_size(PrinterHandle printer, std::uint32_t level) override {
    // The call is expected to fail for want of a buffer; only the size it reports matters. It
    // stays 0 when none is reported, and last_error is not updated.
    DWORD needed = 0;
    ::GetPrinterW(handle_of(printer), level, nullptr, 0, &needed);
    return needed;
  }

  // The size must come from printer_info_size with level 6, the level read here; each level has
  // its own structure.
  std::optional<std::uint32_t> printer_status(PrinterHandle printer, std::uint32_t size) override {
    std::vector<BYTE> buffer(size);
    DWORD needed = 0;
    if (!::GetPrinterW(handle_of(printer), 6, buffer.data(), size, &needed)) {
      failed_with_last_error();
      return std::nullopt;
    }
    return reinterpret_cast<const PRINTER_INFO_6*>(buffer.data())->dwStatus;
  }

  // Needs the size for level 4.
  std::optional<std::uint32_t> printer_attributes(PrinterHandle printer,
                                                  std::uint32_t size) override {
    std::vector<BYTE> buffer(size);
    DWORD needed = 0;
    if (!::GetPrinterW(handle_of(printer), 4, buffer.data(), size, &needed)) {
      failed_with_last_error();
      return std::nullopt;
    }
    return reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data())->Attributes;
  }

  // Needs the size for level 5. The outer optional is empty when the call failed; the inner one is
  // empty when the printer has no port name.
  std::optional<std::optional<std::u16string>> printer_port(PrinterHandle printer,
                                                            std::uint32_t size) override {
    std::vector<BYTE> buffer(size);
    DWORD needed = 0;
    if (!::GetPrinterW(handle_of(printer), 5, buffer.data(), size, &needed)) {
      failed_with_last_error();
      return std::nullopt;
    }
    const auto* info = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data());
    if (info->pPortName == nullptr) return std::optional<std::u16string>{};
    // The name lies inside the local buffer, so it is copied out before the buffer goes.
    return std::optional<std::u16string>{from_wide(info->pPortName)};
  }

  bool enum_printers_size(std::uint32_t& needed) override {
    DWORD size = 0;
    DWORD returned = 0;
    const BOOL ok = ::EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4,
                                    nullptr, 0, &size, &returned);
    needed = size;
    // False is the usual answer when printers exist: the empty buffer is too small, needed holds
    // the size and last_error is ERROR_INSUFFICIENT_BUFFER. True means there was nothing to list.
    return ok ? true : failed_with_last_error();
  }

  std::optional<std::vector<EnumeratedPrinter>> enum_printers(std::uint32_t size) override {
    std::vector<BYTE> buffer(size);
    DWORD needed = 0;
    DWORD returned = 0;
    // Flags and level must match enum_printers_size, or the size would not fit. A printer added in
    // between can also make the buffer too small, and the call then fails.
    if (!::EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, buffer.data(),
                         size, &needed, &returned)) {
      failed_with_last_error();
      return std::nullopt;
    }
    std::vector<EnumeratedPrinter> printers;
    // The buffer starts with an array of returned structures; the names they point to lie in the
    // same buffer.
    const auto* infos = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) {
      EnumeratedPrinter printer;
      if (infos[i].pPrinterName != nullptr) printer.name = from_wide(infos[i].pPrinterName);
      printer.attributes = infos[i].Attributes;
      printers.push_back(std::move(printer));
    }
    return printers;
  }

  std::uint32_t default_printer_size() override {
    DWORD size = 0;
    // Failing with ERROR_INSUFFICIENT_BUFFER is the normal way to learn the size. Any other error,
    // such as having no default printer, gives 0.
    if (!::GetDefaultPrinterW(nullptr, &size) && ::GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      return 0;
    }
    return size;
  }

  std::optional<std::u16string> default_printer(std::uint32_t size) override {
    // This size counts characters, NUL included, where the other size queries here count bytes.
    std::vector<wchar_t> buffer(size);
    DWORD length = size;
    if (!::GetDefaultPrinterW(buffer.data(), &length)) {
      failed_with_last_error();
      return std::nullopt;
    }
    return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), size);
  }
};

}  // namespace

// One instance can serve several threads because its only state, the last error, is kept per
// thread.
SpoolerApi& system_spooler() {
  static WinSpooler spooler;
  return spooler;
}

}  // namespace orv::platform
