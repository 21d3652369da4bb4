/*
 * Makes the scripts the host injects into its pages and finds their source text. The host's own
 * scripts are looked up by name among the files built into the program, and Qt's channel library
 * is read from Qt's resources. A source that can't be found gives an empty text, not an error. The
 * channel library is put into the bootstrap text here, so the page gets both as one script.
 */
#include "host/qt/page_scripts.hpp"

#include <QFile>
#include <string_view>

#include "host/common/embedded_files.hpp"
#include "host/common/page_call_gate.hpp"

namespace orv::host {

namespace {

QString read_qwebchannel_js() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

QString host_script(std::string_view name) {
  for (const auto& file : page_host_files()) {
    if (name == file.path) {
      return QString::fromUtf8(reinterpret_cast<const char*>(file.data),
                               static_cast<qsizetype>(file.size));
    }
  }
  return {};
}

}  // namespace

QWebEngineScript document_start_script(const QString& name, const QString& source,
                                       bool sub_frames) {
  QWebEngineScript script;
  script.setName(name);
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(sub_frames);
  return script;
}

QString ipc_bootstrap_script() {
  // Only the first marker: the library's own text is never searched.
  QString script = QString::fromStdString(call_limit_script(host_script("ipc.js").toStdString()));
  const QString marker = QString::fromLatin1(kQWebChannelMarker);
  const qsizetype at = script.indexOf(marker);
  // indexOf gives -1 when the marker is absent, and the script then goes out without the library.
  if (at >= 0) script.replace(at, marker.size(), read_qwebchannel_js());
  return script;
}

QString opener_script() {
  return host_script("opener.js");
}

}  // namespace orv::host
