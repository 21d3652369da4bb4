#include "host/qt/local_scheme.hpp"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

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

QByteArray escape_attribute(const QString& value) {
  return value.toHtmlEscaped().toUtf8();  // &, <, >, "
}

// Index just past the '>' of the first tag named `tag` (case-insensitive), or -1.
qsizetype after_open_tag(const QByteArray& html, const QByteArray& tag) {
  const QByteArray lower = html.toLower();
  qsizetype from = 0;
  while (true) {
    const qsizetype at = lower.indexOf("<" + tag, from);
    if (at < 0) return -1;
    const qsizetype next = at + 1 + tag.size();
    // "<header" is not "<head": the name must end here.
    if (next < lower.size()) {
      const char c = lower.at(next);
      if (c == '>' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '\f') {
        const qsizetype end = lower.indexOf('>', next);
        return end < 0 ? -1 : end + 1;
      }
    }
    from = next;
  }
}

}  // namespace

QByteArray with_csp_meta(const QByteArray& html, const QString& policy) {
  const QByteArray meta =
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" + escape_attribute(policy) + "\">";
  QByteArray out = html;
  if (qsizetype at = after_open_tag(html, "head"); at >= 0) {
    out.insert(at, meta);
    return out;
  }
  const QByteArray head = "<head>" + meta + "</head>";
  if (qsizetype at = after_open_tag(html, "html"); at >= 0) {
    out.insert(at, head);
    return out;
  }
  // No html element: after the doctype, or at the very start.
  qsizetype at = 0;
  if (html.toLower().trimmed().startsWith("<!doctype")) {
    at = html.indexOf('>') + 1;
  }
  out.insert(at, head);
  return out;
}

QByteArray content_type_for(const QString& name) {
  if (name.endsWith(".html")) return "text/html";
  if (name.endsWith(".js")) return "text/javascript";
  if (name.endsWith(".css")) return "text/css";
  if (name.endsWith(".png")) return "image/png";
  if (name.endsWith(".svg")) return "image/svg+xml";
  if (name.endsWith(".json")) return "application/json";
  return "application/octet-stream";
}

LocalSchemeHandler::LocalSchemeHandler(QString host, QHash<QString, QByteArray> files,
                                       QString policy, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent),
      host_(std::move(host)),
      files_(std::move(files)),
      policy_(std::move(policy)) {
  // Add the policy once, so every visit serves the same bytes.
  for (auto it = files_.begin(); it != files_.end(); ++it) {
    if (it.key().endsWith(".html")) it.value() = with_csp_meta(it.value(), policy_);
  }
}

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
  // Only the exact names of the embedded files; nothing is looked up on disk,
  // so no path can leave the set.
  QString path = url.path(QUrl::FullyEncoded);
  if (path == "/" || path.isEmpty()) path = "/index.html";
  const QString name = path.mid(1);
  const auto found = files_.constFind(name);
  if (!path.startsWith('/') || found == files_.constEnd()) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* body = new QBuffer(job);
  body->setData(found.value());
  body->open(QIODevice::ReadOnly);
  job->reply(content_type_for(name), body);
}

}  // namespace orv::host
