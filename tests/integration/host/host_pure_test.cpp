// The Qt host's own decisions that need no running web engine: web error
// status numbers and the files built into it.
#include <QDir>
#include <QFile>
#include <cstring>
#include <gtest/gtest.h>

#include "host/common/embedded_files.hpp"
#include "host/qt/qt_host.hpp"
#include "orv_build_settings.hpp"

#include "host/qt/page_scripts.hpp"
#include "host/qt/till_page.hpp"

namespace orv::host {
namespace {

TEST(WebErrorStatus, MapsNetErrorsToWebViewNumbers) {
  using D = QWebEngineLoadingInfo::ErrorDomain;
  struct Case {
    D domain;
    int code;
    int status;
  };
  const Case cases[] = {
      {D::InternalErrorDomain, -3, 14},       // aborted, or cancelled by the hook
      {D::ConnectionErrorDomain, -102, 12},   // connection refused
      {D::ConnectionErrorDomain, -101, 10},   // reset
      {D::ConnectionErrorDomain, -103, 9},    // aborted connection
      {D::ConnectionErrorDomain, -106, 11},   // internet disconnected
      {D::ConnectionErrorDomain, -118, 7},    // timed out
      {D::ConnectionErrorDomain, -109, 6},    // address unreachable
      {D::DnsErrorDomain, -105, 13},          // name not resolved
      {D::CertificateErrorDomain, -200, 1},
      {D::CertificateErrorDomain, -201, 2},
      {D::CertificateErrorDomain, -206, 4},
      {D::CertificateErrorDomain, -202, 5},   // authority invalid: another certificate fault
      {D::ConnectionErrorDomain, -110, 3},
      {D::HttpErrorDomain, -310, 15},         // too many redirects
      {D::HttpErrorDomain, -320, 8},          // invalid response
      {D::ConnectionErrorDomain, 102, 12},    // a positive number is the same error
      {D::ConnectionErrorDomain, -127, 18},
      {D::HttpStatusCodeDomain, 401, 17},
      {D::HttpStatusCodeDomain, 500, 8},      // the engine's error page for a bare status
      {D::HttpStatusCodeDomain, 503, 8},
      {D::InternalErrorDomain, -2, 16},
      {D::NoErrorDomain, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(web_error_status_for(c.domain, c.code), c.status) << c.code;
  }
}

}  // namespace
}  // namespace orv::host

namespace orv::host {
namespace {

QByteArray read_source_file(const QString& relative) {
  QFile file(QStringLiteral(ORV_SOURCE_DIR "/") + relative);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(EmbeddedStartPage, HoldsTheFourFilesByteForByteWithTheBuildsSiteOrigin) {
  const HostConfig config = default_host_config();
  std::string site_origin(orv::build::kSiteUrl);
  if (!site_origin.empty() && site_origin.back() == '/') site_origin.pop_back();
  for (const char* name : {"index.html", "start.js", "start.css", "icon.png"}) {
    QByteArray expected = read_source_file(QStringLiteral("web/ui/") + name);
    ASSERT_FALSE(expected.isEmpty()) << name;
    if (QString(name) == "start.js") {
      expected.replace("https://till.orvane.example", QByteArray::fromStdString(site_origin));
    }
    ASSERT_TRUE(config.start_page_files.contains(name)) << name;
    EXPECT_EQ(config.start_page_files.value(name), expected) << name;
  }
  EXPECT_EQ(config.start_page_files.size(), 4);
}

QByteArray embedded(const EmbeddedFile& file) {
  return QByteArray(reinterpret_cast<const char*>(file.data), static_cast<qsizetype>(file.size));
}

// The shell script is joined from web/shell/ when building: every source file is
// in it byte for byte, in one outer function, with menu.css as a single-quoted
// string where a file asks for it, and the config placeholder once.
TEST(EmbeddedPageScripts, ShellHoldsEverySourceOnceWithTheConfigPlaceholderOnce) {
  ASSERT_EQ(page_shell_files().size(), 1u);
  EXPECT_STREQ(page_shell_files()[0].path, "shell.js");
  const QByteArray shell = embedded(page_shell_files()[0]);
  const QByteArray style_marker = "__ORV_MENU_CSS__";
  const QStringList sources =
      QDir(QStringLiteral(ORV_SOURCE_DIR "/web/shell")).entryList({QStringLiteral("*.js")}, QDir::Files);
  ASSERT_FALSE(sources.isEmpty());
  int style_markers = 0;
  for (const QString& source : sources) {
    const QByteArray text = read_source_file(QStringLiteral("web/shell/") + source);
    ASSERT_FALSE(text.isEmpty()) << source.toStdString();
    style_markers += int(text.count(style_marker));
    qsizetype from = 0;
    for (;;) {
      const qsizetype at = text.indexOf(style_marker, from);
      const QByteArray piece = text.mid(from, at < 0 ? -1 : at - from);
      EXPECT_EQ(shell.count(piece), 1) << source.toStdString() << " is not in the built script once";
      if (at < 0) break;
      from = at + style_marker.size();
    }
  }
  EXPECT_EQ(style_markers, 1);
  QByteArray css = read_source_file(QStringLiteral("web/shell/menu.css"));
  ASSERT_FALSE(css.isEmpty());
  while (css.endsWith('\n')) css.chop(1);
  css.replace("\\", "\\\\").replace("'", "\\'").replace("\n", "\\n");
  EXPECT_EQ(shell.count("'" + css + "'"), 1);
  EXPECT_EQ(shell.count("__ORV_CONFIG__"), 1);
  EXPECT_EQ(shell.count(style_marker), 0);
  EXPECT_EQ(shell.count("(function () {\n'use strict';\n"), 1);
  EXPECT_TRUE(shell.endsWith("})();\n"));
}

// The host's scripts are web/host/'s files: the IPC script holds the piece
// every host shares, then Qt's channel piece with the channel library in
// place of its marker, each once, and the host's call limit in the shared one.
TEST(EmbeddedPageScripts, HostScriptsAreTheWebHostFilesWithTheChannelLibraryInPlace) {
  const QByteArray shared_source = read_source_file(QStringLiteral("web/host/invoke_calls.js"));
  ASSERT_EQ(shared_source.count("__ORV_CALL_LIMIT__"), 1);
  const QByteArray shared = QByteArray::fromStdString(call_limit_script(shared_source.toStdString()));
  ASSERT_EQ(shared.count("Number('2097152')"), 1);
  const QByteArray channel = read_source_file(QStringLiteral("web/host/ipc.js"));
  ASSERT_FALSE(shared.isEmpty());
  const qsizetype at = channel.indexOf(kQWebChannelMarker);
  ASSERT_GT(at, 0);
  QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  ASSERT_TRUE(library.open(QIODevice::ReadOnly));
  const QByteArray channel_with_library = channel.left(at) + library.readAll() +
                                          channel.mid(at + qsizetype(std::strlen(kQWebChannelMarker)));
  const QByteArray script = ipc_bootstrap_script().toUtf8();
  EXPECT_EQ(script.count(shared), 1);
  EXPECT_EQ(script.count(channel_with_library), 1);
  EXPECT_LT(script.indexOf(shared), script.indexOf(channel_with_library));
  EXPECT_EQ(script.count(kQWebChannelMarker), 0);
  EXPECT_EQ(script.count("__ORV_CALL_LIMIT__"), 0);
  EXPECT_EQ(opener_script().toUtf8(), read_source_file(QStringLiteral("web/host/opener.js")));
}

}  // namespace
}  // namespace orv::host
