// Host tests need the local scheme registered before the application, and
// one application for the whole run. Listing the tests needs neither.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "host/qt/local_scheme.hpp"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  // Keep the web view's storage, the log and the single-instance socket of
  // this run away from the user's own folders.
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());

  std::string error;
  if (!orv::host::register_local_scheme("orvtill://localhost", &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
