#pragma once

#include "discovery/DeviceFilter.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <functional>

class QUdpSocket;

// The receive sockets of one scan. Each listens on its reply port on every local address, so that replies sent
// by broadcast and by unicast both arrive, and keeps only datagrams that came in on the scanned interface.
// Datagrams are read whenever they arrive, a bounded number at a time, so a flood cannot hold up the scan.
class ReplyReceiver final : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(ReplyKind, const QByteArray&, const QHostAddress&)>;
    static constexpr int kSocketBufferSize = 128000;
    // Kernel queue asked for each reply port: one probe brings thousands of replies at once on a large network, and
    // whatever overflows the queue while the thread is busy is dropped. The system grants at most
    // net.core.rmem_max.
    static constexpr int kReceiveQueueBytes = 4 << 20;
    static constexpr int kDatagramsPerWakeUp = 256;

    ReplyReceiver(int interfaceIndex, Handler handler, QObject* parent = nullptr);
    ~ReplyReceiver() override;

    // Binds the socket of one reply kind; false when the port could not be bound.
    bool listen(ReplyKind kind, quint16 port);
    // The bound socket of a kind, or null.
    QUdpSocket* socket(ReplyKind kind) const;

    // Reads up to maxDatagrams pending datagrams from a socket and hands those of the interface to the handler.
    void readPending(QUdpSocket* socket, ReplyKind kind, int maxDatagrams);

    // Serves the sockets one datagram at a time in their fixed order until none has a datagram pending or the
    // deadline has passed.
    void drain(QDeadlineTimer deadline);

    void closeAll();

private:
    struct Listener
    {
        ReplyKind kind;
        QUdpSocket* socket;
    };

    int m_interfaceIndex;
    Handler m_handler;
    QList<Listener> m_listeners;
};
