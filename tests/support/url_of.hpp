// The parsed form of a URL text a test knows to be valid; a text that does
// not parse fails the test and gives an empty URL.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "core/url/url.hpp"

namespace orv::testing {

inline orv::core::Url url_of(std::string_view text) {
  auto parsed = orv::core::parse_url(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() ? parsed.value() : orv::core::Url{};
}

}  // namespace orv::testing
