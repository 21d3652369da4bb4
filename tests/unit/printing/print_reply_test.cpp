#include <gtest/gtest.h>

#include "core/printing/print_reply.hpp"

namespace orv::core {
namespace {

TEST(PrintReplyJson, SuccessIsOnlyOk) {
  EXPECT_EQ(print_reply_to_json(reply_ok()).dump(), R"({"ok":true})");
}

TEST(PrintReplyJson, FailureCarriesCodeThenDetail) {
  EXPECT_EQ(print_reply_to_json(reply_failure("io", "x \"y\"")).dump(),
            R"({"ok":false,"error":"io","detail":"x \"y\""})");
}

struct MappingCase {
  PrintReply reply;
  std::string code;
  std::string detail;
};

class FailureMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(FailureMapping, EachGroupMapsToItsCodeAndText) {
  EXPECT_FALSE(GetParam().reply.ok);
  EXPECT_EQ(GetParam().reply.error, GetParam().code);
  EXPECT_EQ(GetParam().reply.detail, GetParam().detail);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailureMapping,
    ::testing::Values(
        MappingCase{to_reply(CheckFailure::NotAllowed), "not_allowed",
                    "Network printers must use a local IP address (10.x, 172.16-31.x or "
                    "192.168.x) and a port from 9100 to 9109"},
        MappingCase{to_reply(CheckFailure::NoPrinterName), "not_found",
                    "No printer name was given"},
        MappingCase{to_reply(CheckFailure::TooLarge), "too_large",
                    "The print is larger than 256 KB"},
        MappingCase{to_reply(CheckFailure::BadData), "bad_data", "The print data was not valid"},
        MappingCase{to_reply(NetFailure{NetFailure::Kind::Offline, "10.0.0.1:9100 closed the connection"}),
                    "offline", "10.0.0.1:9100 closed the connection"},
        MappingCase{to_reply(NetFailure{NetFailure::Kind::Timeout, "ignored"}), "timeout",
                    "The printer did not answer in time"},
        MappingCase{to_reply(NetFailure{NetFailure::Kind::Timeout, kNotTakenText}), "timeout",
                    "The printer did not take the whole receipt"},
        MappingCase{to_reply(NetFailure{NetFailure::Kind::Io, "10.0.0.1:9100: boom"}), "io",
                    "10.0.0.1:9100: boom"},
        MappingCase{to_reply(SpoolFailure{SpoolFailure::Kind::NotInstalled, {}}), "not_found",
                    "That printer isn't installed on this PC"},
        MappingCase{to_reply(SpoolFailure{SpoolFailure::Kind::Driver,
                                          "This printer's Windows driver doesn't accept receipt "
                                          "data. Install the maker's driver, or use \"Generic / "
                                          "Text Only\"."}),
                    "driver",
                    "This printer's Windows driver doesn't accept receipt data. Install the "
                    "maker's driver, or use \"Generic / Text Only\"."},
        MappingCase{to_reply(SpoolFailure{SpoolFailure::Kind::Offline,
                                          "The printer is out of paper"}),
                    "offline", "The printer is out of paper"},
        MappingCase{to_reply(SpoolFailure{SpoolFailure::Kind::Spooler, "Access is denied. (5)"}),
                    "spooler", "Access is denied. (5)"},
        MappingCase{to_reply(SpoolFailure{SpoolFailure::Kind::Unsupported, {}}), "unsupported",
                    "Printing to installed printers only works on Windows"}));

}  // namespace
}  // namespace orv::core
