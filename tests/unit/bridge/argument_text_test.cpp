// Page calls as a hostile page can send them: argument text that is not what
// JSON.stringify makes, too deep, too large, or with absurdly long texts.
// Each is refused with a text that says what is wrong; legal calls still pass.
#include <gtest/gtest.h>

#include <ostream>

#include "bridge_test_support.hpp"
#include "core/printing/print_data.hpp"
#include "support/param_name.hpp"

namespace orv::core {
namespace {

using orv::testing::BridgeFixture;
using orv::testing::Outcome;

// 48 bytes long. The columns and sizes expected in the tables below are worked out from that, so a
// change to this text moves them.
const std::string kTarget = R"({"kind":"network","host":"10.0.0.5","port":9100})";

// Arrays opened depth times and closed again: nested(2) is [[]].
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Binds small handlers that count their runs and answer with sizes. A test can then tell whether a
// call got past the reading of its arguments, and how much of a text arrived.
class ArgumentText : public ::testing::Test, public BridgeFixture {
 protected:
  void SetUp() override {
    commands.bind(Command::Alive, returning([this](const CommandArguments&,
                                                   const CommandContext&) -> CommandResult {
                    ++ran_;
                    return Json(nullptr);
                  }));
    commands.bind(Command::Print, [this](const CommandArguments& args, const CommandContext&,
                                         CommandReply reply) {
      ++ran_;
      // Element 1 is the number of base64 characters received, which the largest print test reads
      // back.
      reply(Json::array({lock_key(args.target), args.data_b64.size()}));
    });
    commands.bind(Command::TestPrint, [this](const CommandArguments& args, const CommandContext&,
                                             CommandReply reply) {
      ++ran_;
      reply(Json(args.stamp.size()));
    });
  }

  // Atomic, because a handler need not run on the test's own thread.
  std::atomic<int> ran_{0};
};

// One call to refuse: the command, the raw argument text sent with it, and the answer expected.
struct Refused {
  std::string name;
  std::string command;
  std::string text;
  // The whole rejection text, or its beginning when `whole` is false.
  std::string answer;
  // False where the message goes on with a position, a library's wording or part of the input that
  // the table doesn't spell out.
  bool whole = true;
};

// gtest prints a parameter with this function, so a failure shows the case's name and not a text
// of up to three megabytes. It has to stay in the struct's namespace to be found.
void PrintTo(const Refused& c, std::ostream* out) { *out << c.name; }

// Takes WithParamInterface, not TestWithParam, because ArgumentText already derives from Test and
// a second Test base would be ambiguous.
class HostileArgumentText : public ArgumentText, public ::testing::WithParamInterface<Refused> {};

TEST_P(HostileArgumentText, IsRefusedWithAClearTextAndRunsNothing) {
  const Refused& c = GetParam();
  const Outcome outcome = call_text(c.command, c.text);
  ASSERT_TRUE(outcome.handled);
  ASSERT_TRUE(outcome.answered);
  EXPECT_FALSE(outcome.resolved);
  ASSERT_TRUE(outcome.value.is_string()) << outcome.value.dump();
  const std::string answer = outcome.value.get<std::string>();
  if (c.whole) {
    EXPECT_EQ(answer, c.answer);
  } else {
    EXPECT_EQ(answer.substr(0, c.answer.size()), c.answer);
  }
  // That wording belongs to calls that sent raw bytes. A text that can't be read must not be
  // reported as one.
  EXPECT_EQ(answer.find("bytes payload"), std::string::npos) << answer;
  // The inputs run to megabytes, so this bound makes sure that an answer quotes only a short piece
  // of them.
  EXPECT_LT(answer.size(), 600u) << "the rejection repeats the input";
  // The arguments are judged before the handler runs, so a refused call has no effect.
  EXPECT_EQ(ran_.load(), 0);
}

// An unreadable text is reported against the command's first argument, target, wherever in the
// text the fault is. orv_alive takes no arguments, so its message names none.
const std::string kUnreadable = "invalid args `target` for command `orv_print`: "
                                "the argument text could not be read: ";

// The positions follow from the texts. The outer object is level 1, so after the five characters
// of {"x": the 128th bracket is level 129, at column 5 + 128 = 133. A repeated key is reported at
// its closing quote: 10 characters before the target, 48 in it, 17 of print data, a comma and the
// 8 of "target" make 84. The oversized stamp is 3145728 bytes with 81 around it, 3145809 in all.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileArgumentText,
    ::testing::Values(
        Refused{"deep value before the arguments", "orv_print",
                R"({"x":)" + nested(100000) + R"(,"y":1})",
                kUnreadable + "nesting deeper than 128 arrays or objects at line 1 column 133"},
        Refused{"deep value after the arguments", "orv_print",
                R"({"target":)" + kTarget + R"(,"dataB64":"AAAA","x":)" + nested(30000) + "}",
                kUnreadable + "nesting deeper than 128 arrays or objects at ", false},
        Refused{"deep value to a command without arguments", "orv_alive",
                R"({"x":)" + nested(100000) + "}",
                "invalid args for command `orv_alive`: the argument text could not be read: "
                "nesting deeper than 128 arrays or objects at line 1 column 133"},
        Refused{"repeated key", "orv_print",
                R"({"target":)" + kTarget + R"(,"dataB64":"AAAA","target":)" + kTarget + "}",
                kUnreadable + "duplicate field `target` at line 1 column 84"},
        Refused{"repeated key inside the target", "orv_print",
                R"({"target":{"kind":"windows","name":"A","name":"B"},"dataB64":"AAAA"})",
                kUnreadable + "duplicate field `name` at line 1 column 45"},
        Refused{"lone surrogate escape", "orv_test_print",
                R"({"target":)" + kTarget + R"(,"width":48,"stamp":"\ud800"})",
                "invalid args `target` for command `orv_test_print`: the argument text could not "
                "be read: syntax error while parsing value - invalid string: surrogate "
                "U+D800..U+DBFF must be followed by U+DC00..U+DFFF",
                false},
        Refused{"bare NaN", "orv_print", R"({"target":NaN})",
                kUnreadable + "syntax error while parsing value - invalid literal", false},
        Refused{"bare Infinity", "orv_print", R"({"target":Infinity})",
                kUnreadable + "syntax error while parsing value - invalid literal", false},
        Refused{"number beyond a double", "orv_print", R"({"target":1e999})",
                kUnreadable + "number overflow parsing '1e999' at line 1 column 15"},
        Refused{"huge number", "orv_print", R"({"target":1)" + std::string(100000, '0') + "e999}",
                kUnreadable + "number overflow parsing '1000", false},
        Refused{"text after the object", "orv_print", R"({"target":1} {})",
                kUnreadable + "trailing characters at line 1 column 14"},
        Refused{"empty text", "orv_print", "", kUnreadable, false},
        Refused{"over the size limit", "orv_test_print",
                R"({"target":)" + kTarget + R"(,"width":48,"stamp":")" +
                    std::string(3 << 20, 's') + "\"}",
                "invalid args `target` for command `orv_test_print`: the argument text could not "
                "be read: the JSON text is too large: 3145809 bytes, at most 2097152 are read"},
        Refused{"an array instead of an object", "orv_print", "[1]",
                "invalid args `target` for command `orv_print`: "
                "the arguments must be a JSON object, not an array"},
        Refused{"a string instead of an object", "orv_alive", R"("x")",
                "invalid args for command `orv_alive`: the arguments must be a JSON object, "
                "not a string"},
        Refused{"absurd printer name", "orv_print",
                R"({"target":{"kind":"windows","name":")" + std::string(50000, 'n') +
                    R"("},"dataB64":"AAAA"})",
                "invalid args `target` for command `orv_print`: invalid length: string of 50000 "
                "bytes, expected at most 4096 bytes for `name`"},
        Refused{"absurd printer address", "orv_print",
                R"({"target":{"kind":"network","host":")" + std::string(5000, ' ') +
                    R"(","port":9100},"dataB64":"AAAA"})",
                "invalid args `target` for command `orv_print`: invalid length: string of 5000 "
                "bytes, expected at most 4096 bytes for `host`"},
        Refused{"absurd target kind", "orv_print",
                R"({"target":{"kind":")" + std::string(100000, 'k') + R"("},"dataB64":"AAAA"})",
                "invalid args `target` for command `orv_print`: invalid length: string of 100000 "
                "bytes, expected at most 4096 bytes for `kind`"},
        Refused{"absurd wrong-typed value", "orv_test_print",
                R"({"target":)" + kTarget + R"(,"width":")" + std::string(100000, 'w') + "\"}",
                "invalid args `width` for command `orv_test_print`: invalid type: string \"www",
                false}));

TEST_F(ArgumentText, LegalCallsAtTheLimitsStillPass) {
  // The largest print there can be, a 256-character name of four-byte
  // characters with white space around it, and nesting just inside the limit.
  const std::string largest_print(kMaxPrintBase64Length, 'A');
  // 100 spaces, 256 characters of four bytes and 100 more spaces make 1224 bytes, well inside the
  // 4096 a name may have. The limit counts bytes, so it has to leave room for names like this.
  std::string long_name = std::string(100, ' ');
  for (int i = 0; i < 256; ++i) long_name += "\xF0\x9F\x8D\xBA";
  long_name += std::string(100, ' ');
  // 127 arrays inside the outer object make 128 levels, the deepest that is still read; one more
  // is refused. The value sits under a key the command doesn't know, which is no error by itself.
  const std::string deep_extra = nested(127);

  Outcome print = call_text("orv_print", R"({"target":{"kind":"windows","name":")" + long_name +
                                             R"("},"dataB64":")" + largest_print +
                                             R"(","extra":)" + deep_extra + "}");
  // Failure output is cut to 300 characters, because the answer may hold a very long text.
  ASSERT_TRUE(print.resolved) << print.value.dump().substr(0, 300);
  EXPECT_EQ(print.value[1], kMaxPrintBase64Length);

  // A stamp is any text: the test page keeps what fits.
  Outcome stamp = call_text("orv_test_print", R"({"target":)" + kTarget +
                                                  R"(,"width":48,"stamp":")" +
                                                  std::string(5000, 's') + "\"}");
  ASSERT_TRUE(stamp.resolved) << stamp.value.dump().substr(0, 300);
  // 5000 is past the 4096 bytes allowed for a printer's name, address or kind; that limit doesn't
  // apply to the stamp.
  EXPECT_EQ(stamp.value, Json(5000));

  // An escaped surrogate pair is a character, not an error.
  Outcome pair = call_text("orv_test_print", R"({"target":)" + kTarget +
                                                 R"(,"width":48,"stamp":"\ud83c\udf7a"})");
  ASSERT_TRUE(pair.resolved) << pair.value.dump();
  // The two escapes join into one character, which takes four bytes in UTF-8. The handler answers
  // with bytes, so it gives 4 and not 1 or 2.
  EXPECT_EQ(pair.value, Json(4));
  // One run for each of the three calls above, none refused and none run twice.
  EXPECT_EQ(ran_.load(), 3);
}

// Print data too large for a print gets the print's own reply, however far
// past the argument text's limit it is, once the caller is allowed.
class OversizedPrintData : public ::testing::Test, public BridgeFixture {
 protected:
  // Binds the program's own print commands in place of counting handlers, because the reply under
  // test is made by them.
  void SetUp() override { bind_print_commands(commands); }
};

// The length is that of the base64 text alone; the target and the keys around it add 72 bytes to
// the argument text.
struct Oversized {
  std::string name;
  std::size_t base64_length;
};

void PrintTo(const Oversized& c, std::ostream* out) { *out << c.name; }

class OversizedPrint : public OversizedPrintData,
                       public ::testing::WithParamInterface<Oversized> {};

// Data that is too large resolves with ok false instead of rejecting, so the page gets an ordinary
// print result. The answer must be the same whether the data is one symbol too long or makes the
// whole argument text too large to be read.
TEST_P(OversizedPrint, ResolvesTooLargeWithThePrintDataText) {
  const std::string text = R"({"target":)" + kTarget + R"(,"dataB64":")" +
                           std::string(GetParam().base64_length, 'A') + "\"}";
  const Outcome outcome = call_text("orv_print", text);
  ASSERT_TRUE(outcome.answered);
  ASSERT_TRUE(outcome.resolved) << outcome.value.dump().substr(0, 300);
  EXPECT_EQ(outcome.value, (Json{{"ok", false},
                                 {"error", "too_large"},
                                 {"detail", "The print is larger than 256 KB"}}));
  // The size is judged before the printer is involved: no lock is made for it and no job is
  // started.
  EXPECT_EQ(locks.size(), 0u);
  EXPECT_EQ(host.spawned_jobs(), 0);
}

// The cases stand on both sides of the 2097152 byte limit for argument text. With 72 bytes around
// the data, a length of 2097152 - 72 makes a text of exactly the limit, which is still read;
// 2097152 makes one that is 72 bytes over.
INSTANTIATE_TEST_SUITE_P(
    Table, OversizedPrint,
    ::testing::Values(Oversized{"one symbol past the limit", kMaxPrintBase64Length + 1},
                      Oversized{"the longest argument text that is read", (2u << 20) - 72},
                      Oversized{"just over the argument text limit", 2u << 20},
                      Oversized{"three megabytes", 3u << 20}),
    orv::testing::ParamName{});

// Who is calling is settled before the size is looked at. Otherwise a foreign page would get a
// print result where it should get the refusal.
TEST_F(OversizedPrintData, AForeignPageIsStillRefusedFirst) {
  host.set_url("main", "https://elsewhere.example/");
  const Outcome outcome = call_text("orv_print", R"({"target":)" + kTarget + R"(,"dataB64":")" +
                                                     std::string(3u << 20, 'A') + "\"}");
  ASSERT_TRUE(outcome.answered);
  EXPECT_FALSE(outcome.resolved);
  EXPECT_EQ(outcome.value, Json("This page can't use the till bridge"));
}

TEST_F(ArgumentText, RawBytesKeepTheirOwnText) {
  PageCall page_call;
  page_call.command = "orv_print";
  // The last argument marks the payload as bytes. Its content then plays no part, and the answer
  // speaks of the kind of payload instead of a JSON error.
  read_call_arguments(page_call, "ignored", true);
  const Outcome outcome = dispatch(std::move(page_call));
  EXPECT_EQ(outcome.value, Json("invalid args `target` for command `orv_print`: command orv_print "
                                "expected a value for key target but the IPC call used a bytes "
                                "payload"));
  // A command without arguments ignores a bytes payload.
  PageCall alive;
  alive.command = "orv_alive";
  read_call_arguments(alive, "", true);
  EXPECT_TRUE(dispatch(std::move(alive)).resolved);
}

// The answers are thrown away; what counts is that the process lives through the calls. A reader
// that recursed once per level without a limit could use up the stack at 200000 levels. The second
// text never closes its braces, so it also covers input that just breaks off.
TEST_F(ArgumentText, TheTillKeepsAnsweringAfterHostileCalls) {
  for (int i = 0; i < 20; ++i) {
    (void)call_text("orv_alive", R"({"x":)" + nested(200000) + "}");
    (void)call_text("orv_print", R"({"x":)" + std::string(200000, '{') + "}");
  }
  // A plain call afterwards must still be answered, so the refused ones have left nothing behind
  // that blocks it.
  EXPECT_TRUE(call_text("orv_alive", "{}").resolved);
}

}  // namespace
}  // namespace orv::core
