/*
 * Answers a GET from a table of replies keyed by path, then ends the connection, so a client opens
 * a new one for its next request. All of it runs on signals, so replies go out while the event
 * loop of the server's thread runs.
 */
#include "test_http_server.hpp"

#include <QHostAddress>
#include <QTcpSocket>

namespace orv::test {

namespace {

QByteArray reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent) {
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        // A request may arrive in pieces: they gather in a property of the socket until the blank
        // line that ends the head.
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        socket->setProperty("request", request);
        if (!request.contains("\r\n\r\n")) return;
        const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
        QString path = first.size() > 1 ? QString::fromLatin1(first[1]) : QStringLiteral("/");
        // The query plays no part in the lookup: "/a?b=1" is answered as "/a".
        path = path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?'));
        HttpReply reply = replies_.value(path, HttpReply{404, "text/plain", "not here"});
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + reason(reply.status) +
                          "\r\nContent-Type: " + reply.content_type +
                          "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                          "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
        socket->write(head + reply.body);
        // Qt sends what is still buffered before it closes, and the disconnected signal then
        // deletes the socket.
        socket->disconnectFromHost();
      });
    }
  });
}

bool TestHttpServer::start() { return server_.listen(QHostAddress::LocalHost, 0); }

quint16 closed_port() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  // Port 0 lets the system choose; the number must be read before close(), which resets it.
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

}  // namespace orv::test
