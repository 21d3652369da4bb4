#include "host/qt/local_scheme.hpp"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <cstddef>
#include <vector>

namespace orv::host {

bool register_local_scheme(const std::string& local_origin, std::string* error) {
  const QUrl origin(QString::fromStdString(local_origin));
  const QString scheme = origin.scheme();
  if (!origin.isValid() || scheme.isEmpty() || origin.host().isEmpty() ||
      (origin.path() != "" && origin.path() != "/")) {
    if (error) *error = "the local origin " + local_origin + " is not of the form scheme://host";
    return false;
  }
  // http and https are served by the network stack; a loopback server would be
  // needed for them, and the build uses a scheme of its own instead.
  if (scheme == "http" || scheme == "https") {
    if (error) *error = "the local origin " + local_origin + " must use a scheme of its own";
    return false;
  }
  QWebEngineUrlScheme url_scheme(scheme.toLatin1());
  url_scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Not marked secure: the start page must reach a till site on plain http
  // in test builds, which a secure page would block as mixed content (the
  // local origin stands for an http origin). Not local either: local pages
  // may not reach the network. CORS enabled: fetch() to the scheme works.
  // The content security policy stays enforced.
  url_scheme.setFlags(QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(url_scheme);
  return true;
}

namespace {

LocalOriginFiles local_origin_files(const QHash<QString, QByteArray>& files, const QString& policy) {
  // The names and bytes stay in `files` while LocalOriginFiles copies them.
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(files.size()));
  for (auto it = files.constBegin(); it != files.constEnd(); ++it) names.push_back(it.key().toStdString());
  std::vector<EmbeddedFile> embedded;
  std::size_t index = 0;
  for (auto it = files.constBegin(); it != files.constEnd(); ++it, ++index) {
    embedded.push_back({names[index].c_str(), reinterpret_cast<const unsigned char*>(it.value().constData()),
                        static_cast<std::size_t>(it.value().size())});
  }
  return LocalOriginFiles(embedded, policy.toStdString());
}

}  // namespace

LocalSchemeHandler::LocalSchemeHandler(QString host, QHash<QString, QByteArray> files,
                                       QString policy, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent),
      host_(std::move(host)),
      files_(local_origin_files(files, policy)) {}

void LocalSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  const QByteArray method = job->requestMethod();
  if (method != "GET" && method != "HEAD") {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  if (url.host().compare(host_, Qt::CaseInsensitive) != 0) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  const LocalResponse response =
      files_.respond(method.toStdString(), url.path(QUrl::FullyEncoded).toStdString());
  if (response.status != 200) {
    job->fail(response.status == 405 ? QWebEngineUrlRequestJob::RequestDenied
                                     : QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* body = new QBuffer(job);
  body->setData(QByteArray::fromStdString(response.body));
  body->open(QIODevice::ReadOnly);
  job->reply(QByteArray::fromStdString(response.content_type), body);
}

}  // namespace orv::host
