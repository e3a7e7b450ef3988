/*
 * Gives the program the Cellinx client over UDP broadcast, with JSON messages on the Cellinx port.
 * init binds the socket, and readAnswers drains it into a camera table keyed by MAC text and a
 * table of set-network results keyed by sequence number. search broadcasts a request and queues
 * every known camera, and fetch then hands those cameras out one per call. setNetwork broadcasts a
 * record and blocks until its numbered answer arrives or kSetNetworkTimeoutMs passes. Every call
 * before init, or after release, finds no socket and returns its failure value.
 */
#include "sdk/LabCellinxClient.h"

#include "sdk/LabMessages.h"
#include "sdk/LabWire.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

LabCellinxClient::LabCellinxClient(QObject* parent) : QObject(parent) {}

LabCellinxClient::~LabCellinxClient()
{
    release();
}

bool LabCellinxClient::init()
{
    // A second init keeps the existing socket and its tables.
    if (m_socket)
        return true;
    m_socket = new QUdpSocket(this);
    // Port 0 lets the system pick a free port. If the bind fails, the socket is deleted and the
    // pointer is set back to null, so later calls see no socket and fail.
    if (!m_socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        delete m_socket;
        m_socket = nullptr;
        return false;
    }
    // Announcements are read once per scan cycle; a large site's must wait in the kernel's queue until then.
    m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, labwire::kAnnouncementQueueBytes);
    // readyRead only fires while an event loop runs. search, fetch and setNetwork also call
    // readAnswers themselves, so they see answers without one.
    connect(m_socket, &QUdpSocket::readyRead, this, &LabCellinxClient::readAnswers);
    return true;
}

void LabCellinxClient::version(CellinxVersion* out)
{
    if (out)
        out->parts = {2, 1, 0, 4};
}

void LabCellinxClient::readAnswers()
{
    if (!m_socket)
        return;
    while (m_socket->hasPendingDatagrams()) {
        const auto message = labwire::decode(m_socket->receiveDatagram().data());
        if (!message)
            continue;
        if (const auto camera = labmessages::cellinxCameraFrom(*message)) {
            const QString key = labwire::formatMac(camera->mac);
            // Only a MAC that has not been seen is queued. A repeat announcement just replaces the
            // stored settings, so a camera announced twice between fetches is returned once, with
            // its latest settings.
            if (!m_cameras.contains(key))
                m_toFetch << key;
            m_cameras.insert(key, *camera);
        } else if (const auto answer = labmessages::setNetworkResultFrom(*message)) {
            // A result stays here until the setNetwork call waiting for that sequence takes it.
            m_setNetworkResults.insert(answer->seq, answer->result);
        }
    }
}

int LabCellinxClient::search(int /*mode*/, int /*reserved*/)
{
    if (!m_socket)
        return 0;
    readAnswers();
    // Every camera seen so far is queued again, in sorted MAC-text order, including cameras from
    // earlier cycles. Answers to this broadcast come later and are appended by readAnswers as new
    // MACs.
    m_toFetch = m_cameras.keys();
    const QJsonObject request{{"op", "cellinx.search"}};
    m_socket->writeDatagram(labwire::encode(request), QHostAddress::Broadcast, labwire::kCellinxPort);
    return 1;
}

int LabCellinxClient::fetch(CellinxCamera* out)
{
    if (!m_socket || !out)
        return 0;
    readAnswers();
    if (m_toFetch.isEmpty())
        return 0;
    *out = m_cameras.value(m_toFetch.takeFirst());
    return 1;
}

int LabCellinxClient::setNetwork(const QByteArray& networkRecord)
{
    // A record shorter than six bytes has no MAC to address.
    if (!m_socket || networkRecord.size() < 6)
        return -1;
    std::array<quint8, 6> mac{};
    for (int i = 0; i < 6; ++i)
        mac[size_t(i)] = quint8(networkRecord.at(i));
    // Sequences start at 1 and go up by one per call, so an answer is matched to its request by
    // its seq.
    const int sequence = m_nextSequence++;
    const QJsonObject request{{"op", "cellinx.setNetwork"},
                              {"seq", sequence},
                              {"mac", labwire::formatMac(mac)},
                              {"record", QString::fromLatin1(networkRecord.toHex())}};
    m_socket->writeDatagram(labwire::encode(request), QHostAddress::Broadcast, labwire::kCellinxPort);

    QDeadlineTimer deadline(kSetNetworkTimeoutMs);
    while (!m_setNetworkResults.contains(sequence)) {
        // Waits only for the time left on the one deadline, so the total wait stays under
        // kSetNetworkTimeoutMs however many unrelated datagrams arrive.
        if (deadline.hasExpired() || !m_socket->waitForReadyRead(int(deadline.remainingTime())))
            break;
        readAnswers();
    }
    // Returns -1 when no answer for this sequence came in time. Otherwise the device's result is
    // returned and removed from the table.
    return m_setNetworkResults.contains(sequence) ? m_setNetworkResults.take(sequence) : -1;
}

void LabCellinxClient::release()
{
    // After release, init can be called again, because the socket pointer is null.
    delete m_socket;
    m_socket = nullptr;
    m_cameras.clear();
    m_toFetch.clear();
    m_setNetworkResults.clear();
}
