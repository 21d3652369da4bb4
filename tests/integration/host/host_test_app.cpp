#include "host_test_app.hpp"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "host/qt/engine_doors.hpp"
#include "host/qt/local_scheme.hpp"

namespace orv::testing {

int run_tests_in_application(int argc, char** argv) {
  // Keep the web view's storage, the log and the single-instance socket of
  // this run away from the user's own folders.
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());

  // The engine's switches as the program sets them.
  orv::host::close_engine_doors();
  std::string error;
  if (!orv::host::register_local_scheme("orvtill://localhost", &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace orv::testing
