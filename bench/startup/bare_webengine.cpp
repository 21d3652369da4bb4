// The baseline for the start-up benchmark: a bare Qt WebEngine window that
// makes the till's hop and nothing else. It opens a small page under the
// till's local scheme that probes SITE/build.json and replaces itself with
// SITE/device, as the start page does, and prints
// "loaded <ms since process start> <url>" for each finished load until it is
// ended.
//
//   bench_bare_webengine SITE_ORIGIN [PIECE ...]
//
// Each PIECE adds one of the till's own start-up pieces, taken from the host
// library, so that the benchmark can say what each one costs:
//   plain-echo    the least a page-to-host round trip can cost: a web channel
//                 object whose invoke(command, argsText) returns "null" as
//                 the channel's own answer to the call, and a page-side
//                 window.__ORV_IPC__.invoke of one JSON.stringify and one
//                 JSON.parse (no ids, no queue, no size check: a call made
//                 before the channel is up fails)
//   echo-channel  the till's page-side invoke script instead, and a web
//                 channel object with the till's bridge slot and signal that
//                 answers every call at once with `null`, as `orv_alive` does
//   scripts       echo-channel plus the filled page shell script and the
//                 link-click script, injected as the till injects them
//   disk-profile  a named profile on disk (cookies, storage and cache kept
//                 across starts) instead of the default one in memory
//   start-page    the till's own start page (its four files, its content
//                 security policy) instead of the small hop page
//   keep-awake    the keep-awake request over D-Bus before the window
//   till-page     the till's page class (navigation, new-window and load
//                 hooks, the renderer watchdog's timer) instead of a plain
//                 page, with hooks that allow everything
//   full-screen   the window shown full screen the till's way (placed over
//                 its screen first, then following it) instead of Qt's own
//                 showFullScreen
//
// The window is full screen either way, as the till's is: a window of
// another size draws into buffers of another size, which moved the memory
// measured by several megabytes.
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "host/common/embedded_files.hpp"
#include "host/common/program_wiring.hpp"
#include "host/qt/full_screen.hpp"
#include "host/qt/keep_awake_dbus.hpp"
#include "host/qt/local_scheme.hpp"
#include "host/qt/page_scripts.hpp"
#include "host/qt/till_page.hpp"
#include "orv_build_settings.hpp"

namespace {

// Milliseconds since this process started, from the kernel's own clock.
double ms_since_process_start() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  FILE* stat = std::fopen("/proc/self/stat", "r");
  unsigned long long start_ticks = 0;
  if (stat) {
    char buffer[1024] = {};
    std::fread(buffer, 1, sizeof buffer - 1, stat);
    std::fclose(stat);
    const char* p = std::strrchr(buffer, ')');
    for (int field = 2; p && field < 22; ++field) p = std::strchr(p + 1, ' ');
    if (p) start_ticks = std::strtoull(p + 1, nullptr, 10);
  }
  const double start_ms = 1000.0 * static_cast<double>(start_ticks) / sysconf(_SC_CLK_TCK);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6 - start_ms;
}

// The least page that makes the start page's hop: one probe, then away.
QByteArray hop_page(const QString& site) {
  return QStringLiteral(
             "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>hop</title></head><body>"
             "<script>fetch('%1/build.json?shell-check=' + Date.now(), {mode: 'no-cors', cache: "
             "'no-store'}).then(function () { location.replace('%1/device'); });</script>"
             "</body></html>")
      .arg(site)
      .toUtf8();
}

// The build's site origin as the embedded start page and policy hold it.
QString build_site_origin() {
  QString url = QString::fromUtf8(orv::build::kSiteUrl.data(),
                                  static_cast<qsizetype>(orv::build::kSiteUrl.size()));
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}

// The till's start page, pointed at `site` instead of the build's site.
QHash<QString, QByteArray> start_page(const QString& site) {
  const QByteArray from = build_site_origin().toUtf8();
  QHash<QString, QByteArray> files;
  for (const orv::host::EmbeddedFile& file : orv::host::start_page_files()) {
    QByteArray bytes(reinterpret_cast<const char*>(file.data), static_cast<qsizetype>(file.size));
    if (QByteArray(file.path).endsWith(".js")) bytes.replace(from, site.toUtf8());
    files.insert(QString::fromUtf8(file.path), bytes);
  }
  return files;
}

QString start_page_policy(const QString& site) {
  QString policy =
      QString::fromUtf8(orv::build::kContentSecurityPolicy.data(),
                        static_cast<qsizetype>(orv::build::kContentSecurityPolicy.size()));
  return policy.replace(build_site_origin(), site);
}

// The page shell script with a configuration for `site`, as start-up fills it.
QString filled_shell_script(const QString& site, const QString& local_origin) {
  const QString config =
      QStringLiteral(R"({"localOrigin":"%1","origin":"%2","platform":"linux","version":"0.1.0"})")
          .arg(local_origin, site);
  return QString::fromStdString(orv::host::page_shell_script())
      .replace(QStringLiteral("__ORV_CONFIG__"), config);
}

// The plain echo's page side, with Qt's channel library inside it.
QString plain_echo_script() {
  QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!library.open(QIODevice::ReadOnly)) return {};
  return QStringLiteral(
             "(function () {\n"
             "var QWebChannel = (function (module, exports) {\n%1\n;return QWebChannel;\n})();\n"
             "var host = null;\n"
             "(function connect() {\n"
             "  var transport = window.qt && window.qt.webChannelTransport;\n"
             "  if (!transport) { setTimeout(connect, 10); return; }\n"
             "  new QWebChannel(transport, function (channel) { host = channel.objects.echo; });\n"
             "})();\n"
             "window.__ORV_IPC__ = { invoke: function (command, args) {\n"
             "  return new Promise(function (resolve) {\n"
             "    host.invoke(command, JSON.stringify(args), function (text) { resolve(JSON.parse(text)); });\n"
             "  });\n"
             "} };\n"
             "})();\n")
      .arg(QString::fromUtf8(library.readAll()));
}

}  // namespace

// The plain echo's host object: one method whose return value is the answer.
class PlainEcho : public QObject {
  Q_OBJECT
 public:
  Q_INVOKABLE QString invoke(const QString&, const QString&) { return QStringLiteral("null"); }
};

// Same slot and signal as the till's page bridge, with no checks and no work:
// every call is answered at once, in its return value.
class EchoHost : public QObject {
  Q_OBJECT
 public slots:
  QString call(const QString&, const QString&, const QString&, bool) {
    return QStringLiteral("+null");
  }
 signals:
  void reply(const QString& id, bool ok, const QString& json);
};

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: bench_bare_webengine SITE_ORIGIN "
                 "[plain-echo|echo-channel|scripts|disk-profile|start-page|keep-awake|till-page|"
                 "full-screen ...]\n");
    return 2;
  }
  const QString site = QString::fromUtf8(argv[1]);
  QSet<QString> pieces;
  const QSet<QString> known = {QStringLiteral("plain-echo"),   QStringLiteral("echo-channel"),
                               QStringLiteral("scripts"),
                               QStringLiteral("disk-profile"), QStringLiteral("start-page"),
                               QStringLiteral("keep-awake"),   QStringLiteral("till-page"),
                               QStringLiteral("full-screen")};
  for (int i = 2; i < argc; ++i) {
    const QString piece = QString::fromUtf8(argv[i]);
    // A misspelt piece would quietly measure the bare window under its name.
    if (!known.contains(piece)) {
      std::fprintf(stderr, "unknown piece: %s\n", argv[i]);
      return 2;
    }
    pieces.insert(piece);
  }
  const bool scripts = pieces.contains(QStringLiteral("scripts"));
  const bool echo = scripts || pieces.contains(QStringLiteral("echo-channel"));
  // The till's invoke script and the plain one define the same function.
  const bool plain_echo = !echo && pieces.contains(QStringLiteral("plain-echo"));

  // The till's own scheme, with the same flags.
  const std::string local_origin(orv::build::kLocalOrigin);
  std::string error;
  if (!orv::host::register_local_scheme(local_origin, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  int qt_argc = 1;
  QApplication app(qt_argc, argv);

  if (pieces.contains(QStringLiteral("keep-awake"))) (void)orv::host::keep_awake_through_dbus();

  std::unique_ptr<QWebEngineProfile> disk_profile;
  QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
  if (pieces.contains(QStringLiteral("disk-profile"))) {
    disk_profile = std::make_unique<QWebEngineProfile>(QStringLiteral("till"));
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    if (!data.isEmpty()) {
      const QString folder = QString::fromLocal8Bit(data) + QStringLiteral("/bench/webview");
      disk_profile->setPersistentStoragePath(folder);
      disk_profile->setCachePath(folder + QStringLiteral("/cache"));
    }
    profile = disk_profile.get();
  }

  const QUrl local(QString::fromStdString(local_origin));
  const bool till_start_page = pieces.contains(QStringLiteral("start-page"));
  QHash<QString, QByteArray> files;
  if (till_start_page) {
    files = start_page(site);
  } else {
    files.insert(QStringLiteral("index.html"), hop_page(site));
  }
  auto* handler = new orv::host::LocalSchemeHandler(
      local.host(), files, till_start_page ? start_page_policy(site) : QString(), profile);
  profile->installUrlSchemeHandler(local.scheme().toLatin1(), handler);

  QWebEnginePage* page = nullptr;
  if (pieces.contains(QStringLiteral("till-page"))) {
    orv::core::WindowSpec window;
    window.on_navigation = [](const std::string&) { return true; };
    window.on_new_window = [](const std::string&) {};
    window.on_page_load = [](const std::string&, orv::core::PageLoadEvent) {};
    page = new orv::host::TillPage(profile, window, orv::host::WatchdogTimings{});
  } else {
    page = new QWebEnginePage(profile);
  }
  EchoHost host;
  PlainEcho plain_host;
  QWebChannel channel;
  if (plain_echo) {
    page->scripts().insert(
        orv::host::document_start_script(QStringLiteral("plain-echo"), plain_echo_script(), false));
    channel.registerObject(QStringLiteral("echo"), &plain_host);
    page->setWebChannel(&channel, QWebEngineScript::MainWorld);
  }
  if (echo) {
    page->scripts().insert(orv::host::document_start_script(
        QStringLiteral("orv-ipc"), orv::host::ipc_bootstrap_script(), false));
    channel.registerObject(QStringLiteral("__orvHost"), &host);
    page->setWebChannel(&channel, QWebEngineScript::MainWorld);
  }
  if (scripts) {
    const QString local_text = local.scheme() + QStringLiteral("://") + local.host();
    page->scripts().insert(orv::host::document_start_script(
        QStringLiteral("orv-init"), filled_shell_script(site, local_text), false));
    page->scripts().insert(orv::host::document_start_script(QStringLiteral("orv-opener"),
                                                            orv::host::opener_script(), true));
  }
  QObject::connect(page, &QWebEnginePage::loadFinished, [page](bool) {
    std::printf("loaded %.1f %s\n", ms_since_process_start(),
                page->url().toString().toUtf8().constData());
    std::fflush(stdout);
  });

  auto view = std::make_unique<QWebEngineView>();
  view->setPage(page);
  page->setUrl(local.resolved(QUrl(QStringLiteral("index.html"))));
  if (pieces.contains(QStringLiteral("full-screen"))) {
    orv::host::show_full_screen(view.get());
  } else {
    view->showFullScreen();
  }
  const int code = QApplication::exec();
  view.reset();
  delete page;
  return code;
}

#include "bare_webengine.moc"
