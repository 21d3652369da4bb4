// The baseline for the start-up benchmark: a bare Qt WebEngine window that
// loads one URL and does nothing else. Prints "loaded <ms since process
// start> <url>" for each finished load and runs until it is ended.
//
// With --echo-channel it also carries the till's own page-side invoke script
// and a web channel object that answers every call at once with `null`, as
// `orv_alive` does: the least a page-to-host round trip can cost in Qt
// WebEngine, against which the till's checked and dispatched `orv_alive` is
// measured.
#include <QApplication>
#include <QObject>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "host/qt/page_scripts.hpp"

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

}  // namespace

// Same slot and signal as the till's page bridge, with no checks and no work.
class EchoHost : public QObject {
  Q_OBJECT
 public slots:
  void call(const QString& id, const QString&, const QString&, bool) {
    emit reply(id, true, QStringLiteral("null"));
  }
 signals:
  void reply(const QString& id, bool ok, const QString& json);
};

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_webengine URL [--echo-channel]\n");
    return 2;
  }
  const bool echo = argc > 2 && std::strcmp(argv[2], "--echo-channel") == 0;
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QWebEngineView view;
  EchoHost host;
  QWebChannel channel;
  if (echo) {
    QWebEngineScript script;
    script.setName(QStringLiteral("orv-ipc"));
    script.setSourceCode(orv::host::ipc_bootstrap_script());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    view.page()->scripts().insert(script);
    channel.registerObject(QStringLiteral("__orvHost"), &host);
    view.page()->setWebChannel(&channel, QWebEngineScript::MainWorld);
  }
  QObject::connect(view.page(), &QWebEnginePage::loadFinished, [&](bool) {
    std::printf("loaded %.1f %s\n", ms_since_process_start(), view.url().toString().toUtf8().constData());
    std::fflush(stdout);
  });
  view.resize(1280, 800);
  view.show();
  view.setUrl(QUrl(QString::fromUtf8(argv[1])));
  return QApplication::exec();
}

#include "bare_webengine.moc"
