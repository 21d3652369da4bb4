#include "core/updates/endpoint.hpp"

#include <gtest/gtest.h>

namespace orv::core {
namespace {

TEST(EndpointPlaceholders, PlainAndPercentEncodedFormsAreFilledIn) {
  const EndpointValues values{"0.1.0", "windows", "x86_64", "nsis"};
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"https://u.example/storage/v1/object/public/till-windows/latest.json",
       "https://u.example/storage/v1/object/public/till-windows/latest.json"},
      {"https://u.example/{{target}}/{{arch}}/{{current_version}}?kind={{bundle_type}}",
       "https://u.example/windows/x86_64/0.1.0?kind=nsis"},
      {"https://u.example/%7B%7Btarget%7D%7D-%7b%7barch%7d%7d/%7B%7Bcurrent_version%7D%7D",
       "https://u.example/windows-x86_64/0.1.0"},
      {"https://u.example/{{target}}{{target}}", "https://u.example/windowswindows"},
      // Unknown names and half placeholders stay as written.
      {"https://u.example/{{version}}/{target}/%7Btarget%7D",
       "https://u.example/{{version}}/{target}/%7Btarget%7D"},
      {"https://u.example/{{{target}}}", "https://u.example/{windows}"},
      {"https://u.example/%20{{arch}}", "https://u.example/%20x86_64"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fill_endpoint_placeholders(c.in, values), c.out) << c.in;
  }
}

}  // namespace
}  // namespace orv::core
