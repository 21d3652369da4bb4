// A page call from its arrival to its one answer: the access list first, then
// the handler with the call's window, command and arguments, and exactly one
// answer whatever the handler does with its responder.
#include "host/common/page_call_gate.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/url/reference_urls.hpp"

namespace orv::host {
namespace {

using orv::core::Json;
using orv::core::PageCall;

// One answer as the page would get it: ok tells a resolved call from a rejected one.
struct Answer {
  bool ok = false;
  Json value;
};

// The answers one call gave, in order.
class GateFixture : public ::testing::Test {
 protected:
  const AccessList access = AccessList::till(
      [](const orv::core::Url& url) {
        return same_scheme_host_port(url, orv::core::parse_reference_url("orvtill://localhost"));
      },
      [](const orv::core::Url& url) {
        return same_scheme_host_port(url, orv::core::parse_reference_url("https://till.example"));
      });
  std::vector<Answer> answers;
  // Declared after answers, so it is destroyed first: a responder still held here may answer as it
  // goes, and that answer is written into the vector.
  std::optional<PageCall> seen;

  // The defaults make a call that the access list allows for a known command, so each test changes
  // only the part it is about.
  static IncomingCall call(std::string command, std::string args = "{}",
                           std::string page = "https://till.example/till") {
    IncomingCall incoming;
    incoming.window_label = "main";
    incoming.page_url = std::move(page);
    incoming.command = std::move(command);
    incoming.args_text = std::move(args);
    return incoming;
  }

  // The answer function refers to the fixture, so a call kept by a handler must be gone before the
  // fixture is.
  void deliver(IncomingCall incoming, const CommandHandler& handler) {
    deliver_page_call(access, handler, std::move(incoming), [this](bool ok, const Json& value) {
      answers.push_back({ok, value});
    });
  }

  // A handler that keeps the call (its responder included) for the test.
  CommandHandler keeping() {
    return [this](PageCall page_call) {
      seen = std::move(page_call);
      // True tells the gate that the command is known. As the responder lives on in seen, no
      // answer is due yet.
      return true;
    };
  }

  void expect_one_answer(bool ok, const Json& value) {
    // A failed ASSERT leaves only this helper, not the test that called it; it guards the indexing
    // below against an empty vector.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].ok, ok);
    EXPECT_EQ(answers[0].value, value);
  }
};

TEST_F(GateFixture, RefusedCallsNeverReachTheHandler) {
  struct Case {
    IncomingCall incoming;
    const char* text;
  };
  IncomingCall other_window = call("orv_info");
  other_window.window_label = "other";
  // Pages of another origin, pages that are no URL and an empty page all get the same text, with
  // the command name put in as it came. The last row has an allowed page and command but another
  // window.
  const Case cases[] = {
      {call("orv_info", "{}", "https://evil.example/"), "Command orv_info not allowed by ACL"},
      {call("orv_info", "{}", "about:blank"), "Command orv_info not allowed by ACL"},
      {call("orv_info", "{}", "not a url"), "Command orv_info not allowed by ACL"},
      {call("orv_info", "{}", ""), "Command orv_info not allowed by ACL"},
      {call("ORV_INFO"), "Command ORV_INFO not allowed by ACL"},
      {call("plugin:opener|open_url"), "Command plugin:opener|open_url not allowed by ACL"},
      {other_window, "Command orv_info not allowed by ACL"},
  };
  for (const auto& c : cases) {
    // The rows share one fixture, so the answer of the row before has to go or the count of one
    // would fail.
    answers.clear();
    bool reached = false;
    deliver(c.incoming, [&](PageCall) { return reached = true; });
    EXPECT_FALSE(reached) << c.text;
    expect_one_answer(false, Json(c.text));
  }
}

TEST_F(GateFixture, HandsAnAllowedCallOverWithItsArguments) {
  deliver(call("orv_print", R"({"job":{"lines":[1,2]}})", "orvtill://localhost/index.html"),
          keeping());
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->command, "orv_print");
  EXPECT_EQ(seen->webview.label, "main");
  EXPECT_EQ(seen->args, Json::parse(R"({"job":{"lines":[1,2]}})"));
  EXPECT_FALSE(seen->bytes_payload);
  EXPECT_EQ(seen->args_error, "");
  // The page's URL, parsed once here, goes along for the bridge's caller check.
  ASSERT_NE(seen->caller_page, nullptr);
  ASSERT_TRUE(seen->caller_page->url.ok());
  EXPECT_EQ(seen->caller_page->text, "orvtill://localhost/index.html");
  EXPECT_EQ(seen->caller_page->url->host(), "localhost");
  EXPECT_TRUE(answers.empty()) << "nothing is answered before the handler answers";

  // The first answer stands and the two after it are ignored. Letting go of the responder must not
  // add one either, although a responder dropped without an answer does give one.
  seen->responder->resolve(Json{{"printed", true}});
  seen->responder->reject(Json("late"));
  seen->responder->resolve(Json("later"));
  seen.reset();
  expect_one_answer(true, Json{{"printed", true}});
}

TEST_F(GateFixture, ArgumentsThatCannotBeReadReachTheHandlerAsAReason) {
  struct Case {
    const char* args;
    bool bytes;
    const char* error_start;
  };
  // Unreadable arguments do not stop the call at the gate: the handler gets null arguments and the
  // reason. A key written twice counts as unreadable. A bytes call has null arguments as well but
  // no reason, so the handler tells the two apart by bytes_payload.
  const Case cases[] = {
      {"{", false, "the argument text could not be read: "},
      {"[1]", false, "the arguments must be a JSON object, not an array"},
      {R"({"a":1,"a":2})", false, "the argument text could not be read: "},
      {"{}", true, ""},  // raw bytes: no argument object, no error text
  };
  for (const auto& c : cases) {
    seen.reset();
    IncomingCall incoming = call("orv_info", c.args);
    incoming.bytes = c.bytes;
    deliver(std::move(incoming), keeping());
    ASSERT_TRUE(seen.has_value()) << c.args;
    EXPECT_TRUE(seen->args.is_null()) << c.args;
    EXPECT_EQ(seen->bytes_payload, c.bytes) << c.args;
    EXPECT_TRUE(seen->args_error.starts_with(c.error_start)) << c.args << ": " << seen->args_error;
    // Every text starts with an empty string, so the check above proves nothing for the bytes row;
    // this one demands that its error is really empty.
    EXPECT_EQ(seen->args_error.empty(), std::string(c.error_start).empty()) << c.args;
  }
}

TEST_F(GateFixture, ArgumentTextOverTheLimitIsRefusedBeforeTheAccessListAndTheHandler) {
  // The wrapping takes 14 bytes, 12 for the opening up to the value's first quote and 2 for the
  // end, so the text is exactly as long as the limit.
  const std::string fits = R"({"dataB64":")" + std::string(kMaxCallArgumentBytes - 14, 'A') + "\"}";
  ASSERT_EQ(fits.size(), kMaxCallArgumentBytes);
  deliver(call("orv_print", fits), keeping());
  ASSERT_TRUE(seen.has_value()) << "a call at the limit reaches the handler";
  EXPECT_EQ(seen->args_error, "");
  EXPECT_TRUE(answers.empty());

  // The limit is written out in the text, so changing the constant shows up here.
  const std::string refused_text =
      "invalid args for command `orv_print`: the argument text is over the limit of 2097152 bytes";
  EXPECT_EQ(oversized_call_text("orv_print"), refused_text);
  // From the site, and from a page the access list would refuse: the page's
  // invoke function cannot tell them apart, so neither does the host.
  for (const char* page : {"https://till.example/till", "https://evil.example/"}) {
    seen.reset();
    answers.clear();
    // One trailing space puts the text a single byte over while it stays valid JSON, so nothing
    // but its size can be the reason for the refusal.
    deliver(call("orv_print", fits + " ", page), keeping());
    EXPECT_FALSE(seen.has_value()) << page;
    expect_one_answer(false, Json(refused_text));
  }

  // A bytes call carries no argument text to judge.
  seen.reset();
  answers.clear();
  // The same oversized text as above; only the bytes flag makes the difference.
  IncomingCall bytes = call("orv_print", fits + " ");
  bytes.bytes = true;
  deliver(std::move(bytes), keeping());
  EXPECT_TRUE(seen.has_value());
}

TEST(CallLimit, TheUtf8SizeOfEngineTextIsToldWithoutConverting) {
  struct Case {
    const char* name;
    std::u16string text;
    std::size_t limit;
    bool over;
  };
  const Case cases[] = {
      {"empty", u"", 0, false},
      {"ASCII at the limit", u"abcd", 4, false},
      {"ASCII over the limit", u"abcde", 4, true},
      {"longer in units than the limit", std::u16string(10, u'a'), 9, true},
      {"two-byte letters at the limit", u"\u00e9\u00e9", 4, false},
      {"two-byte letters over it", u"\u00e9\u00e9a", 4, true},
      {"three-byte letters at the limit", u"\u20ac\u20ac", 6, false},
      {"three-byte letters over it", u"\u20ac\u20ac", 5, true},
      {"a surrogate pair is four bytes", u"\U0001F600", 4, false},
      {"a surrogate pair over the limit", u"\U0001F600", 3, true},
      {"a lone high surrogate is three", std::u16string{char16_t(0xD800), u'a'}, 4, false},
      {"a lone low surrogate is three", std::u16string{char16_t(0xDC00), u'a'}, 3, true},
      {"a high surrogate at the end is three", std::u16string{u'a', char16_t(0xD83D)}, 4, false},
  };
  // Over means strictly more than the limit, so a text of exactly that size is not over.
  for (const auto& c : cases) EXPECT_EQ(utf8_size_over(c.text, c.limit), c.over) << c.name;
}

TEST(CallLimit, TheInvokeScriptIsGivenTheLimitInPlaceOfItsMarker) {
  // The marker in the quotes is replaced, while the one in the trailing comment stays. A script
  // without a marker comes back unchanged.
  EXPECT_EQ(call_limit_script("var limit = Number('__ORV_CALL_LIMIT__'); // __ORV_CALL_LIMIT__"),
            "var limit = Number('2097152'); // __ORV_CALL_LIMIT__");
  EXPECT_EQ(call_limit_script("no marker"), "no marker");
}

TEST_F(GateFixture, AHandlerThatDoesNotKnowTheCommandAnswersNotFound) {
  // The handler lets its responder go as well, yet the page must hear that the command was not
  // found and not that it ended without a reply.
  deliver(call("orv_info"), [](PageCall) { return false; });
  expect_one_answer(false, Json("Command orv_info not found"));
}

TEST_F(GateFixture, AHandlerThatThrowsAnswersFailedOnce) {
  deliver(call("orv_info"), [](PageCall page_call) -> bool {
    // Dropping the responder before the throw must not bring out the answer for a dropped one: the
    // failure is what the page gets, and only once.
    page_call.responder.reset();
    throw std::runtime_error("boom");
  });
  expect_one_answer(false, Json("command orv_info failed"));

  answers.clear();
  // An int is no std::exception, so a gate that caught only those would let this one through.
  deliver(call("orv_alive"), [](PageCall) -> bool { throw 42; });
  expect_one_answer(false, Json("command orv_alive failed"));
}

TEST_F(GateFixture, AnAnswerGivenBeforeAThrowStands) {
  deliver(call("orv_info"), [](PageCall page_call) -> bool {
    // The answer is given before the throw, so the failure that follows comes second and is
    // ignored.
    page_call.responder->resolve(Json("done"));
    throw std::runtime_error("after the answer");
  });
  expect_one_answer(true, Json("done"));
}

TEST_F(GateFixture, ADroppedResponderAnswersOnceItIsGone) {
  deliver(call("orv_info"), keeping());
  EXPECT_TRUE(answers.empty());
  seen.reset();
  expect_one_answer(false, Json("the command ended without a reply"));

  answers.clear();
  // Here the handler reports the command as known but keeps nothing, so the answer is there as
  // soon as the call has been delivered.
  deliver(call("orv_info"), [](PageCall) { return true; });
  expect_one_answer(false, Json("the command ended without a reply"));
}

TEST_F(GateFixture, AnswersFromAnotherThreadArriveOnce) {
  deliver(call("orv_info"), [](PageCall page_call) {
    // The join makes sure that 7 comes before 8, and that the other thread has finished writing to
    // answers before the test reads it.
    std::thread([responder = page_call.responder] { responder->resolve(Json(7)); }).join();
    page_call.responder->resolve(Json(8));
    return true;
  });
  expect_one_answer(true, Json(7));
}

}  // namespace
}  // namespace orv::host
