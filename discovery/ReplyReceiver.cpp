/*
 * Owns one UDP socket per reply kind, each a child of the receiver, and passes datagrams from the
 * scanned interface to the handler. Sockets are read as readyRead fires, at most
 * kDatagramsPerWakeUp per signal. drain empties them in drainRank order, and closeAll, also run by
 * the destructor, deletes every socket.
 */
#include "discovery/ReplyReceiver.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <algorithm>

namespace {
// Replies are served in this order when the sockets are drained.
int drainRank(ReplyKind kind)
{
    static const ReplyKind order[] = {ReplyKind::Nas,  ReplyKind::Pravis, ReplyKind::Binary,
                                      ReplyKind::Encp, ReplyKind::Hitron, ReplyKind::Text};
    // Kinds missing from the order, the two libraries, get rank 6 and come last.
    const auto* at = std::find(std::begin(order), std::end(order), kind);
    return int(at - std::begin(order));
}
} // namespace

ReplyReceiver::ReplyReceiver(int interfaceIndex, Handler handler, QObject* parent)
    : QObject(parent), m_interfaceIndex(interfaceIndex), m_handler(std::move(handler))
{
}

ReplyReceiver::~ReplyReceiver()
{
    closeAll();
}

bool ReplyReceiver::listen(ReplyKind kind, quint16 port)
{
    auto* udp = new QUdpSocket(this);
    if (!udp->bind(QHostAddress::AnyIPv4, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        // A failed bind leaves no listener, so socket() returns null for that kind.
        delete udp;
        return false;
    }
    udp->setReadBufferSize(kSocketBufferSize);
    udp->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveQueueBytes);
    connect(udp, &QUdpSocket::readyRead, this, [this, udp, kind] { readPending(udp, kind, kDatagramsPerWakeUp); });
    m_listeners.append({kind, udp});
    // The sort is stable, so kinds of equal rank keep their listen order; drain walks this list.
    std::stable_sort(m_listeners.begin(), m_listeners.end(),
                     [](const Listener& a, const Listener& b) { return drainRank(a.kind) < drainRank(b.kind); });
    return true;
}

QUdpSocket* ReplyReceiver::socket(ReplyKind kind) const
{
    for (const Listener& listener : m_listeners) {
        if (listener.kind == kind)
            return listener.socket;
    }
    return nullptr;
}

void ReplyReceiver::readPending(QUdpSocket* udp, ReplyKind kind, int maxDatagrams)
{
    for (int i = 0; i < maxDatagrams && udp->hasPendingDatagrams(); ++i) {
        const QNetworkDatagram datagram = udp->receiveDatagram();
        if (!datagram.isValid())
            continue;
        // An index of 0 means the system did not say; keep such datagrams.
        if (datagram.interfaceIndex() != 0 && m_interfaceIndex != 0 &&
            int(datagram.interfaceIndex()) != m_interfaceIndex)
            continue;
        m_handler(kind, datagram.data(), datagram.senderAddress());
    }
}

void ReplyReceiver::drain(QDeadlineTimer deadline)
{
    bool anyPending = true;
    while (anyPending && !deadline.hasExpired()) {
        anyPending = false;
        // Reads one datagram per socket per round, so a flooded port cannot starve the others; the
        // loop ends after a round finding nothing.
        for (const Listener& listener : qAsConst(m_listeners)) {
            if (listener.socket->hasPendingDatagrams()) {
                readPending(listener.socket, listener.kind, 1);
                anyPending = true;
            }
        }
    }
}

void ReplyReceiver::closeAll()
{
    for (const Listener& listener : qAsConst(m_listeners)) {
        listener.socket->close();
        delete listener.socket;
    }
    m_listeners.clear();
}
