#include "discovery/COnvifSearcher.h"

#include "protocols/WsDiscovery.h"

#include <QElapsedTimer>
#include <QUdpSocket>
#include <QUuid>
#include <memory>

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
    if (!sender->bind(address, wsdiscovery::kPort, mode) || !receiver->bind(address, wsdiscovery::kPort, mode))
        return;

    sender->writeDatagram(probe, QHostAddress::Broadcast, wsdiscovery::kPort);
    sender->close();

    // Collection ends on time however many replies keep arriving.
    QElapsedTimer sinceProbe;
    sinceProbe.start();
    while (sinceProbe.elapsed() <= kCollectMs - 1) {
        if (!receiver->hasPendingDatagrams()) {
            receiver->waitForReadyRead(int(qMax<qint64>(1, kCollectMs - sinceProbe.elapsed())));
            continue;
        }
        QByteArray datagram(int(qMax<qint64>(0, receiver->pendingDatagramSize())), '\0');
        const qint64 size = receiver->readDatagram(datagram.data(), datagram.size());
        if (size < 0)
            continue;
        datagram.truncate(int(size));
        if (const auto camera = wsdiscovery::parseProbeMatch(datagram, probe))
            emit sendCameraDiscovery(*camera);
    }
}
