/*
 * Turns the outcomes of checks, network jobs and the spooler into one PrintReply of code and text,
 * and that reply into JSON. The to_reply overloads choose the code by the kind of failure.
 */
#include "core/printing/print_reply.hpp"

#include <utility>

namespace orv::core {

Json print_reply_to_json(const PrintReply& reply) {
  Json out = Json::object();
  out["ok"] = reply.ok;
  // The error and detail keys are left out, not set to null, when the reply has none.
  if (reply.error) out["error"] = *reply.error;
  if (reply.detail) out["detail"] = *reply.detail;
  return out;
}

PrintReply reply_ok() { return PrintReply{}; }

PrintReply reply_failure(std::string code, std::string detail) {
  return PrintReply{false, std::move(code), std::move(detail)};
}

std::string failure_code(CheckFailure failure) {
  switch (failure) {
    case CheckFailure::NotAllowed: return "not_allowed";
    case CheckFailure::NoPrinterName: return "not_found";
    case CheckFailure::TooLarge: return "too_large";
    case CheckFailure::BadData: return "bad_data";
  }
  // Reached only by a value outside the enumerators.
  return "bad_data";
}

std::string failure_detail(CheckFailure failure) {
  switch (failure) {
    case CheckFailure::NotAllowed: return kNotAllowedText;
    case CheckFailure::NoPrinterName: return kNoPrinterNameText;
    case CheckFailure::TooLarge: return kTooLargeText;
    case CheckFailure::BadData: return kBadDataText;
  }
  return kBadDataText;
}

PrintReply to_reply(CheckFailure failure) {
  return reply_failure(failure_code(failure), failure_detail(failure));
}

PrintReply to_reply(const NetFailure& failure) {
  switch (failure.kind) {
    // PrintLocks compares these codes as strings: "offline" and "timeout" make it hand the reply
    // to the jobs queued behind, so renaming one here alone would end that.
    case NetFailure::Kind::Offline: return reply_failure("offline", failure.text);
    case NetFailure::Kind::Timeout:
      // A timeout's own text is replaced by the fixed one, except kNotTakenText, which tells the
      // user that the printer was reached but did not take the whole job.
      return reply_failure("timeout",
                           failure.text == kNotTakenText ? kNotTakenText : kTimeoutText);
    case NetFailure::Kind::Io: return reply_failure("io", failure.text);
  }
  return reply_failure("io", failure.text);
}

std::string failure_detail(const SpoolFailure& failure) {
  switch (failure.kind) {
    // For these two kinds the failure's own text is dropped; the others pass it on.
    // orv_list_printers sends this text without a code.
    case SpoolFailure::Kind::NotInstalled: return kNotInstalledText;
    case SpoolFailure::Kind::Unsupported: return kUnsupportedText;
    case SpoolFailure::Kind::Driver:
    case SpoolFailure::Kind::Offline:
    case SpoolFailure::Kind::Spooler: return failure.text;
  }
  return failure.text;
}

PrintReply to_reply(const SpoolFailure& failure) {
  const char* code = "spooler";
  switch (failure.kind) {
    case SpoolFailure::Kind::NotInstalled: code = "not_found"; break;
    case SpoolFailure::Kind::Driver: code = "driver"; break;
    // Same code as for a network printer, so an installed printer found offline also fails the
    // jobs waiting behind.
    case SpoolFailure::Kind::Offline: code = "offline"; break;
    case SpoolFailure::Kind::Spooler: code = "spooler"; break;
    case SpoolFailure::Kind::Unsupported: code = "unsupported"; break;
  }
  return reply_failure(code, failure_detail(failure));
}

}  // namespace orv::core
