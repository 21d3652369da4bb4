// A small HTTP/1.1 server on 127.0.0.1 for pages of the "till site" and of a
// foreign origin in host tests.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

namespace orv::test {

struct HttpReply {
  int status = 200;
  QByteArray content_type = "text/html";
  QByteArray body;
};

class TestHttpServer : public QObject {
  Q_OBJECT
 public:
  explicit TestHttpServer(QObject* parent = nullptr);
  // Listens on a free loopback port.
  bool start();
  quint16 port() const { return server_.serverPort(); }
  QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
  void set(const QString& path, HttpReply reply) { replies_.insert(path, std::move(reply)); }

 private:
  QTcpServer server_;
  QHash<QString, HttpReply> replies_;
};

// A loopback port that nothing listens on.
quint16 closed_port();

}  // namespace orv::test
