// The local origin on Qt: the start page files (LocalOriginFiles) served
// under a custom scheme of the web engine.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QWebEngineUrlSchemeHandler>
#include <string>

#include "host/common/local_origin_files.hpp"

namespace orv::host {

// Registers the scheme of `local_origin` (e.g. "orvtill://localhost") as a
// secure scheme with a host and no port, whose pages may use their own
// origin. Must run before the QApplication exists. Fails for an origin that
// is not of the form scheme://host.
bool register_local_scheme(const std::string& local_origin, std::string* error);

class LocalSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  // `files`: name ("index.html") -> bytes. HTML files get the policy.
  LocalSchemeHandler(QString host, QHash<QString, QByteArray> files, QString policy,
                     QObject* parent = nullptr);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  QString host_;
  LocalOriginFiles files_;
};

}  // namespace orv::host
