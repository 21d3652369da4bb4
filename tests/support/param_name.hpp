// Readable names for the rows of a parameterised test: the row's own `name`
// with every character GoogleTest does not allow in a test name made '_'.
//
//   INSTANTIATE_TEST_SUITE_P(Table, Suite, ::testing::Values(...),
//                            orv::testing::ParamName{});
#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace orv::testing {

struct ParamName {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    std::string name = row.param.name;
    for (auto& c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
  }
};

}  // namespace orv::testing
