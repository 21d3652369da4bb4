// The local origin: the start page files served from memory under a custom
// scheme, with the start page's content security policy enforced through a
// meta element (the scheme reply cannot carry response headers).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QWebEngineUrlSchemeHandler>
#include <string>

namespace orv::host {

// Registers the scheme of `local_origin` (e.g. "orvtill://localhost") as a
// secure scheme with a host and no port, whose pages may use their own
// origin. Must run before the QApplication exists. Fails for an origin that
// is not of the form scheme://host.
bool register_local_scheme(const std::string& local_origin, std::string* error);

// Puts <meta http-equiv="Content-Security-Policy" content="..."> in front of
// everything else inside <head> (adding a head when there is none).
QByteArray with_csp_meta(const QByteArray& html, const QString& policy);

// The content type the local origin serves a file name with.
QByteArray content_type_for(const QString& name);

class LocalSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  // `files`: name ("index.html") -> bytes. HTML files get the policy.
  LocalSchemeHandler(QString host, QHash<QString, QByteArray> files, QString policy,
                     QObject* parent = nullptr);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  QString host_;
  QHash<QString, QByteArray> files_;
  QString policy_;
};

}  // namespace orv::host
