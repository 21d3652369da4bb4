/*
 * Turns the state and errors a CUPS server reports into the till's printer failures and printer
 * list. Printing and the status query both check the name, fetch the queue's state and judge it,
 * but printing stops only for a stopped or refusing queue, while the status query also weighs the
 * state reasons. Errors of the queue layer, from listing too, pass through one mapping to a
 * failure kind and text. The class holds only a reference to that layer, which must outlive it.
 */
#include "core/printing/queue_printers.hpp"

#include "core/util/text.hpp"

namespace orv::core {
namespace {

using platform::QueueError;
using platform::QueueRunState;
using platform::QueueState;

constexpr std::size_t kMaxQueueNameBytes = 127;

SpoolFailure offline(std::string text) {
  return SpoolFailure{SpoolFailure::Kind::Offline, std::move(text)};
}

// A message that is blank once trimmed adds nothing, so the text never ends in a dangling colon.
std::string with_message(std::string text, std::string_view message) {
  const std::string trimmed = trim_white_space(message);
  if (!trimmed.empty()) text += ": " + trimmed;
  return text;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  // The size test must come first: for a text shorter than the suffix the subtraction would wrap
  // and substr would throw.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A state reason is a keyword with an optional severity suffix; "-report"
// is for information only and never stops a print.
bool is_report(std::string_view reason) {
  return ends_with(reason, "-report");
}

// Takes off one severity suffix: "media-empty-warning" gives "media-empty", and a reason without a
// suffix comes back whole. The result is a view into the argument's characters.
std::string_view keyword_of(std::string_view reason) {
  for (std::string_view suffix : {"-error", "-warning", "-report"}) {
    if (ends_with(reason, suffix)) return reason.substr(0, reason.size() - suffix.size());
  }
  return reason;
}

}  // namespace

bool is_queue_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxQueueNameBytes || !is_valid_utf8(name)) return false;
  for (const char c : name) {
    // Where plain char is signed, the bytes of non-ASCII UTF-8 characters are negative and would
    // be refused by the <= 0x20 test; the cast keeps such names usable.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return false;
    if (c == '/' || c == '\\' || c == '?' || c == '\'' || c == '"' || c == '#') return false;
  }
  return true;
}

std::optional<std::string> device_port(std::string_view uri) {
  uri = uri.substr(0, uri.find_first_of("?#"));
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view rest = uri.substr(colon + 1);
  if (!starts_with(rest, "//")) {
    // A URI without "//" has no host part to clean and is kept whole, unless nothing follows the
    // colon.
    if (rest.empty()) return std::nullopt;
    return std::string(uri);
  }
  rest.remove_prefix(2);
  const auto path_start = rest.find('/');
  std::string_view authority = rest.substr(0, path_start);
  const std::string_view path =
      path_start == std::string_view::npos ? std::string_view{} : rest.substr(path_start);
  // A user name and password may stand before the host: never shown.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    // Searching from the right drops everything up to the last "@", even when the password holds
    // one itself.
    authority.remove_prefix(at + 1);
  }
  if (authority.empty() && (path.empty() || path == "/")) return std::nullopt;
  std::string port(uri.substr(0, colon + 3));
  port += authority;
  port += path;
  return port;
}

Result<void, SpoolFailure> usable_queue(const QueueState& state) {
  if (state.state == QueueRunState::Stopped) {
    return fail(offline(with_message(kQueueStoppedText, state.message)));
  }
  if (!state.accepting_jobs) return fail(offline(kQueueRefusingText));
  // One pass per kind of reason, because the order of the checks decides what is reported, not the
  // order of the server's list: "cover-open-error" before "media-empty-warning" still gives the
  // paper-out text.
  for (const auto& reason : state.reasons) {
    if (keyword_of(reason) == "offline") return fail(offline(kQueueOfflineText));
  }
  for (const auto& reason : state.reasons) {
    const auto keyword = keyword_of(reason);
    if (!is_report(reason) && (keyword == "media-empty" || keyword == "media-needed")) {
      return fail(offline(kQueuePaperOutText));
    }
  }
  for (const auto& reason : state.reasons) {
    // Other reasons count only at error severity: "cover-open-error" is shown as "(cover-open)",
    // while "media-low-warning" lets the queue pass.
    if (ends_with(reason, "-error")) {
      return fail(
          offline(std::string(kQueueErrorText) + " (" + std::string(keyword_of(reason)) + ")"));
    }
  }
  return {};
}

SpoolFailure queue_failure(const QueueError& error) {
  switch (error.kind) {
    case QueueError::Kind::NotFound:
      return SpoolFailure{SpoolFailure::Kind::NotInstalled, {}};
    case QueueError::Kind::Unreachable: {
      std::string text = kCupsUnreachableText;
      // For this kind the message is worded as the place that was tried, hence " at " and not a
      // colon.
      if (!error.message.empty()) text += " at " + error.message;
      return SpoolFailure{SpoolFailure::Kind::Spooler, std::move(text)};
    }
    case QueueError::Kind::TimedOut:
      return SpoolFailure{SpoolFailure::Kind::Spooler, kCupsTimedOutText};
    case QueueError::Kind::ClientMissing:
      return SpoolFailure{SpoolFailure::Kind::Spooler,
                          with_message(kCupsClientMissingText, error.message)};
    case QueueError::Kind::FormatRefused:
      return SpoolFailure{SpoolFailure::Kind::Driver, kQueueRawRefusedText};
    case QueueError::Kind::NotAccepting:
      return offline(kQueueRefusingText);
    case QueueError::Kind::Refused:
      break;
  }
  return SpoolFailure{SpoolFailure::Kind::Spooler, with_message(kCupsRefusedText, error.message)};
}

Result<void, SpoolFailure> QueuePrinters::print_raw(std::string_view name,
                                                    std::string_view document_name,
                                                    const Bytes& bytes) {
  if (!is_queue_name(name)) return fail(SpoolFailure{SpoolFailure::Kind::NotInstalled, {}});
  const std::string queue(name);
  // Asked first so that a stopped queue is reported now; CUPS would take the
  // job and hold it until the queue is started again.
  auto state = queues_.queue_state(queue);
  if (!state) return fail(queue_failure(state.error()));
  // Only these two states stop a job; offline, paper-out and error reasons don't. Both are
  // failures in usable_queue, which is what makes reading error() without a test valid here.
  if (state->state == QueueRunState::Stopped || !state->accepting_jobs) {
    return fail(usable_queue(*state).error());
  }
  auto submitted =
      queues_.submit_raw(queue, std::string(document_name), bytes.data(), bytes.size());
  if (!submitted) return fail(queue_failure(submitted.error()));
  return {};
}

Result<void, SpoolFailure> QueuePrinters::status(std::string_view name) {
  if (!is_queue_name(name)) return fail(SpoolFailure{SpoolFailure::Kind::NotInstalled, {}});
  auto state = queues_.queue_state(std::string(name));
  if (!state) return fail(queue_failure(state.error()));
  return usable_queue(*state);
}

Result<std::vector<PrinterEntry>, SpoolFailure> QueuePrinters::list() {
  auto listed = queues_.list_queues();
  if (!listed) return fail(queue_failure(listed.error()));
  std::vector<PrinterEntry> entries;
  for (auto& queue : *listed) {
    // One queue with an unusable name is left out instead of failing the whole list.
    if (!is_valid_utf8(queue.name) || queue.name.empty()) continue;
    PrinterEntry entry;
    entry.name = std::move(queue.name);
    entry.port = device_port(queue.device_uri);
    entry.is_default = queue.is_default;
    entry.shared = queue.remote;
    entries.push_back(std::move(entry));
  }
  sort_printer_entries(entries);
  return entries;
}

}  // namespace orv::core
