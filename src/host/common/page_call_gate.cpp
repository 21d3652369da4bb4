#include "host/common/page_call_gate.hpp"

#include <exception>
#include <memory>
#include <utility>

#include "core/bridge/argument_decoding.hpp"
#include "core/util/answer_once.hpp"
#include "core/util/log.hpp"

namespace orv::host {

using orv::core::Json;

std::string not_allowed_text(const std::string& command) {
  return "Command " + command + " not allowed by ACL";
}
std::string not_found_text(const std::string& command) {
  return "Command " + command + " not found";
}

std::string oversized_call_text(const std::string& command) {
  return "invalid args for command `" + command + "`: the argument text is over the limit of " +
         std::to_string(kMaxCallArgumentBytes) + " bytes";
}

bool utf8_size_over(std::u16string_view text, std::size_t limit) {
  // Each UTF-16 unit is one to three UTF-8 bytes.
  if (text.size() > limit) return true;
  if (text.size() <= limit / 3) return false;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      bytes += 1;
    } else if (unit < 0x800) {
      bytes += 2;
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      bytes += 4;  // a surrogate pair: one character of four bytes
      ++i;
    } else {
      bytes += 3;
    }
    if (bytes > limit) return true;
  }
  return false;
}

std::string call_limit_script(std::string script) {
  static constexpr std::string_view kMarker = "__ORV_CALL_LIMIT__";
  const std::size_t at = script.find(kMarker);
  if (at != std::string::npos) {
    script.replace(at, kMarker.size(), std::to_string(kMaxCallArgumentBytes));
  }
  return script;
}

namespace {

// What the page's promise settles with.
struct PageAnswer {
  bool ok = false;
  Json value;
};

class GateResponder : public orv::core::Responder {
 public:
  // A handler that drops the call without answering must not leave the page's
  // promise pending for ever: the last owner rejects it.
  explicit GateResponder(PageAnswerSink sink)
      : once_(
            [sink = std::move(sink)](PageAnswer answer) {
              if (sink) sink(answer.ok, answer.value);
            },
            PageAnswer{false, Json("the command ended without a reply")}) {}
  void resolve(const Json& value) override { once_.answer(PageAnswer{true, value}); }
  void reject(const Json& value) override { once_.answer(PageAnswer{false, value}); }

 private:
  orv::core::AnswerOnce<PageAnswer> once_;
};

}  // namespace

void deliver_page_call(const AccessList& access, const CommandHandler& handler, IncomingCall call,
                       PageAnswerSink answer) {
  const std::string name = call.command;
  // Refused before anything reads or copies the text. The page's own invoke
  // function refuses such a call before sending it, with the same text.
  if (!call.bytes && call.args_text.size() > kMaxCallArgumentBytes) {
    if (answer) answer(false, Json(oversized_call_text(name)));
    return;
  }
  // One parse of the page's URL serves the access list here and the bridge's
  // own caller check later.
  auto page = std::make_shared<orv::core::ParsedUrlText>(
      orv::core::ParsedUrlText{call.page_url, orv::core::parse_url(call.page_url)});
  static const orv::core::Url kNoPage;
  if (!access.allows(call.window_label, page->url ? *page->url : kNoPage, name)) {
    if (answer) answer(false, Json(not_allowed_text(name)));
    return;
  }
  orv::core::PageCall page_call;
  page_call.command = name;
  page_call.webview.label = std::move(call.window_label);
  page_call.caller_page = std::move(page);
  auto responder = std::make_shared<GateResponder>(std::move(answer));
  page_call.responder = responder;
  // The page's text goes through the program's one strict, bounded reader:
  // a script on the page can send any text here, not only what
  // JSON.stringify makes.
  orv::core::read_call_arguments(page_call, call.bytes ? std::string() : call.args_text,
                                 call.bytes);
  bool handled = false;
  try {
    handled = handler && handler(std::move(page_call));
  } catch (const std::exception& error) {
    orv::core::log::error(orv::core::log::kLib,
                          "command " + name + " failed: " + std::string(error.what()));
    responder->reject(Json("command " + name + " failed"));
    return;
  } catch (...) {
    responder->reject(Json("command " + name + " failed"));
    return;
  }
  if (!handled) responder->reject(Json(not_found_text(name)));
}

}  // namespace orv::host
