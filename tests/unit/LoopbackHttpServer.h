#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

// A one-request-per-connection HTTP server on 127.0.0.1 for dialog tests: answers each path (query included, or the
// path alone) with a fixed status and body, and records what it was asked.
class LoopbackHttpServer : public QTcpServer
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        bool silent = false; // accept and never answer
    };
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QByteArray authorization;
        QByteArray body;
    };

    QHash<QByteArray, Answer> answers;
    QList<Request> requests;

    LoopbackHttpServer()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }

    QString port() const { return QString::number(serverPort()); }

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        int length = 0;
        for (const QByteArray& line : lines) {
            const int colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "authorization")
                request.authorization = value;
            else if (name == "content-length")
                length = value.toInt();
        }
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        requests << request;
        m_buffers.remove(socket);
        const QByteArray path = request.target.left(request.target.indexOf('?'));
        const Answer answer = answers.value(request.target, answers.value(path, Answer{404, "not found", false}));
        if (answer.silent)
            return;
        const QByteArray challenge = answer.status == 401 ? "WWW-Authenticate: Basic realm=\"lab\"\r\n" : "";
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\nContent-Type: text/plain\r\n" +
                      challenge + "Content-Length: " + QByteArray::number(answer.body.size()) +
                      "\r\nConnection: close\r\n\r\n" + answer.body);
        socket->disconnectFromHost();
    }

    QHash<QTcpSocket*, QByteArray> m_buffers;
};
