#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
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
        bool silent = false;    // accept and never answer
        bool challenge = false; // a request without credentials first gets 401 with a Basic challenge
    };
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QByteArray authorization;
        QByteArray body;
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    QHash<QByteArray, Answer> answers;
    QList<Request> requests;

    // Port 0 takes any free port; check isListening() when asking for a fixed one.
    explicit LoopbackHttpServer(quint16 port = 0)
    {
        listen(QHostAddress::LocalHost, port);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }

    QString port() const { return QString::number(serverPort()); }

    // The request targets in the order they arrived.
    QList<QByteArray> targets() const
    {
        QList<QByteArray> list;
        for (const Request& request : requests)
            list << request.target;
        return list;
    }

    // The Authorization value a client sends for these credentials with Basic authentication.
    static QByteArray basic(const QString& user, const QString& password)
    {
        return "Basic " + (user + QLatin1Char(':') + password).toLatin1().toBase64();
    }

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
        for (const QByteArray& line : lines.mid(1)) {
            const int colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.insert(name, value);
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
        Answer answer = answers.value(request.target, answers.value(path, Answer{404, "not found", false, false}));
        if (answer.silent)
            return;
        if (answer.challenge && request.authorization.isEmpty())
            answer = Answer{401, "credentials wanted", false, false};
        const QByteArray challenge = answer.status == 401 ? "WWW-Authenticate: Basic realm=\"lab\"\r\n" : "";
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\nContent-Type: text/plain\r\n" +
                      challenge + "Content-Length: " + QByteArray::number(answer.body.size()) +
                      "\r\nConnection: close\r\n\r\n" + answer.body);
        socket->disconnectFromHost();
    }

    QHash<QTcpSocket*, QByteArray> m_buffers;
};
