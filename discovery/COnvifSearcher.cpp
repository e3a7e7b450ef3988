#include "discovery/COnvifSearcher.h"

#include "protocols/WsDiscovery.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <QUuid>
#include <memory>

namespace {

// Every reply is read into one buffer of the largest UDP payload.
constexpr int kLargestDatagram = 65536;

QNetworkInterface interfaceHolding(const QHostAddress& address)
{
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            if (entry.ip() == address)
                return nic;
        }
    }
    return {};
}

} // namespace

COnvifSearcher::COnvifSearcher(const QList<QHostAddress>& addresses, QObject* parent)
    : QObject(parent), m_addresses(addresses)
{
}

void COnvifSearcher::search()
{
    const QString messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray probe = wsdiscovery::buildProbe(messageId);
    for (const QHostAddress& address : qAsConst(m_addresses))
        searchFrom(address, probe);
    emit finished();
}

void COnvifSearcher::searchFrom(const QHostAddress& address, const QByteArray& probe)
{
    const auto mode = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    auto sender = std::make_unique<QUdpSocket>();
    auto receiver = std::make_unique<QUdpSocket>();
    if (!sender->bind(address, wsdiscovery::kPort, mode) || !receiver->bind(address, wsdiscovery::kPort, mode)) {
        emit notListened(QStringLiteral("UDP port %1 on %2").arg(wsdiscovery::kPort).arg(address.toString()));
        return;
    }
    // Thousands of devices answer within a few hundred milliseconds; while this thread waits for the processor
    // their replies must fit in the kernel's queue, which drops what overflows it.
    receiver->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferBytes);
    const int granted = receiver->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
    if (granted < kReceiveBufferBytes)
        qDebug() << "ONVIF replies to" << address << "get a receive queue of" << granted << "bytes (asked for"
                 << kReceiveBufferBytes << "; net.core.rmem_max caps it)";

    sender->writeDatagram(probe, QHostAddress::Broadcast, wsdiscovery::kPort);
    // The same probe (one message ID) goes to the WS-Discovery group too, for devices that listen only there. It
    // leaves through this address's interface, and the replies to it come back by unicast to this address.
    const QNetworkInterface nic = interfaceHolding(address);
    if (nic.isValid()) {
        sender->setMulticastInterface(nic);
        sender->writeDatagram(probe, QHostAddress(QLatin1String(wsdiscovery::kMulticastGroup)), wsdiscovery::kPort);
    }
    sender->close();
    collectReplies(*receiver, probe);
}

void COnvifSearcher::collectReplies(QUdpSocket& receiver, const QByteArray& probe)
{
    QByteArray buffer(kLargestDatagram, Qt::Uninitialized);
    // Collection ends on time however many replies keep arriving.
    QElapsedTimer sinceProbe;
    sinceProbe.start();
    while (sinceProbe.elapsed() < kCollectMs) {
        const qint64 size = receiver.readDatagram(buffer.data(), buffer.size());
        if (size < 0) {
            receiver.waitForReadyRead(int(qMax<qint64>(1, kCollectMs - sinceProbe.elapsed())));
            continue;
        }
        const QByteArray datagram = QByteArray::fromRawData(buffer.constData(), int(size));
        if (const auto camera = wsdiscovery::parseProbeMatch(datagram, probe))
            emit sendCameraDiscovery(*camera);
    }
}
