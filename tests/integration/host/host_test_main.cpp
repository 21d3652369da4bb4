// Host tests need the local scheme registered before the application, and
// one application for the whole run. Listing the tests needs neither.
#include <gtest/gtest.h>

#include "host_test_app.hpp"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  return orv::testing::run_tests_in_application(argc, argv);
}
