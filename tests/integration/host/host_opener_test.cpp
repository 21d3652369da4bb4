// The opener hands the address to xdg-open as one argument, detached; here a
// recording xdg-open stands first on PATH.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "host/qt/xdg_opener.hpp"

namespace {

TEST(Opener, StartsXdgOpenWithTheAddressAsOneArgument) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString record = dir.filePath("opened.txt");
  QFile script(dir.filePath("xdg-open"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + record + "'\n").toUtf8());
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray old_path = qgetenv("PATH");
  qputenv("PATH", dir.path().toUtf8() + ":" + old_path);

  orv::host::XdgOpener opener;
  const std::string address = "https://other.example/a b?x=1&y='2';touch /tmp/x";
  EXPECT_TRUE(opener.open_url(address).ok());
  // An address that reads like an option is not passed on.
  EXPECT_FALSE(opener.open_url("--help").ok());
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 10000));
  QTest::qWait(200);
  QFile recorded(record);
  ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
  EXPECT_EQ(recorded.readAll().toStdString(), "1|" + address + "\n");
  qputenv("PATH", old_path);
}

}  // namespace
