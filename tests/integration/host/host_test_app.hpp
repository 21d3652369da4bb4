// What every host test program needs before its tests run: the web view's
// storage, the log and the single-instance socket in a folder of the run's
// own, the local scheme registered, and one application for the whole run.
#pragma once

namespace orv::testing {

// Runs the tests (gtest already initialised) inside that application.
int run_tests_in_application(int argc, char** argv);

}  // namespace orv::testing
