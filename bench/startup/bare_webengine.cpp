// The baseline for the start-up benchmark: a bare Qt WebEngine window that
// loads one URL and does nothing else. Prints "loaded <ms since process
// start> <url>" for each finished load, then quits after the page named by
// the second argument (a text in the URL) has loaded.
#include <QApplication>
#include <QElapsedTimer>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <ctime>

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

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bare_webengine URL TEXT-OF-LAST-URL\n");
    return 2;
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  const QString last = QString::fromUtf8(argv[2]);
  QWebEngineView view;
  QObject::connect(view.page(), &QWebEnginePage::loadFinished, [&](bool) {
    const QString url = view.url().toString();
    std::printf("loaded %.1f %s\n", ms_since_process_start(), url.toUtf8().constData());
    std::fflush(stdout);
    if (url.contains(last)) QCoreApplication::quit();
  });
  view.resize(1280, 800);
  view.show();
  view.setUrl(QUrl(QString::fromUtf8(argv[1])));
  return QApplication::exec();
}
