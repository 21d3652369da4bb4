// The reply of every print-type command, the failure kinds grouped by where
// they arise, and the one mapping of each group to a code and a detail text.
#pragma once

#include <optional>
#include <string>

#include "core/util/json.hpp"

namespace orv::core {

struct PrintReply {
  bool ok = true;
  std::optional<std::string> error;   // failure code, exactly when !ok
  std::optional<std::string> detail;  // a sentence for people, exactly when !ok
  bool operator==(const PrintReply&) const = default;
};

// "ok" first, then "error", then "detail"; absent members are left out.
Json print_reply_to_json(const PrintReply& reply);

PrintReply reply_ok();
PrintReply reply_failure(std::string code, std::string detail);

// Failures of the request checks (targets and print data).
enum class CheckFailure { NotAllowed, NoPrinterName, TooLarge, BadData };

// Failures of the network transport.
struct NetFailure {
  enum class Kind { Offline, Timeout, Io };
  Kind kind = Kind::Io;
  // For Offline and Io; Timeout has a fixed text: kNotTakenText when it says
  // so, else kTimeoutText.
  std::string text;
  bool operator==(const NetFailure&) const = default;
};

// Failures of the Windows spooler transport.
struct SpoolFailure {
  enum class Kind { NotInstalled, Driver, Offline, Spooler, Unsupported };
  Kind kind = Kind::Spooler;
  std::string text;  // for Driver, Offline and Spooler
  bool operator==(const SpoolFailure&) const = default;
};

inline constexpr const char* kNotAllowedText =
    "Network printers must use a local IP address (10.x, 172.16-31.x or 192.168.x) and a "
    "port from 9100 to 9109";
inline constexpr const char* kNoPrinterNameText = "No printer name was given";
inline constexpr const char* kNotInstalledText = "That printer isn't installed on this PC";
inline constexpr const char* kTooLargeText = "The print is larger than 256 KB";
inline constexpr const char* kBadDataText = "The print data was not valid";
inline constexpr const char* kBadPinText = "The drawer pin must be 0 (pin 2) or 1 (pin 5)";
inline constexpr const char* kDriverText =
    "This printer's Windows driver doesn't accept receipt data. Install the maker's driver, "
    "or use \"Generic / Text Only\".";
inline constexpr const char* kUnsupportedText =
    "Printing to installed printers only works on Windows";
inline constexpr const char* kTimeoutText = "The printer did not answer in time";
// The time-out of a job the printer stopped taking before it had all of it.
inline constexpr const char* kNotTakenText = "The printer did not take the whole receipt";

std::string failure_code(CheckFailure failure);
std::string failure_detail(CheckFailure failure);
PrintReply to_reply(CheckFailure failure);
PrintReply to_reply(const NetFailure& failure);
PrintReply to_reply(const SpoolFailure& failure);
// The detail text alone, as orv_list_printers rejects with it.
std::string failure_detail(const SpoolFailure& failure);

}  // namespace orv::core
