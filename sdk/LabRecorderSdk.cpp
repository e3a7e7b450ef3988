/*
 * Gives the program the recorder SDK over the lab protocol. Recorders are discovered by UDP
 * broadcast, and the answers are gathered by MAC in m_found. login opens one TCP connection per
 * handle, and every later operation goes through exchange. exchange writes one JSON line and reads
 * one answer line under a deadline and a size cap, and sets m_lastError. Login and upgrade handles
 * come from one counter. An upgrade handle maps to its login's session until logout, which drops
 * those mappings together with the socket.
 */
#include "sdk/LabRecorderSdk.h"

#include "sdk/LabMessages.h"
#include "sdk/LabWire.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>

namespace {

// These are the codes lastError reports. kNoError is set only by a successful exchange.
enum LabError : quint32 {
    kNoError = 0,
    kConnectFailed = 1,
    kNoAnswer = 2,
    kRefused = 3,
    kBadHandle = 4,
    kFileUnreadable = 5,
};

QString jsonText(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

} // namespace

LabRecorderSdk::LabRecorderSdk(QObject* parent) : QObject(parent) {}

LabRecorderSdk::~LabRecorderSdk()
{
    cleanup();
}

bool LabRecorderSdk::init()
{
    // A second init keeps the existing socket and everything found so far.
    if (m_discoverySocket)
        return true;
    m_discoverySocket = new QUdpSocket(this);
    if (!m_discoverySocket->bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        delete m_discoverySocket;
        m_discoverySocket = nullptr;
        return false;
    }
    // Announcements are read once per scan cycle; a large site's must wait in the kernel's queue until then.
    m_discoverySocket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                       labwire::kAnnouncementQueueBytes);
    connect(m_discoverySocket, &QUdpSocket::readyRead, this, &LabRecorderSdk::readDiscoveryAnswers);
    return true;
}

bool LabRecorderSdk::cleanup()
{
    // Sessions are closed by deleting their sockets, without sending a logout.
    for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it)
        delete it.value();
    m_sessions.clear();
    m_upgradeSessions.clear();
    delete m_discoverySocket;
    m_discoverySocket = nullptr;
    m_found.clear();
    return true;
}

void LabRecorderSdk::readDiscoveryAnswers()
{
    if (!m_discoverySocket)
        return;
    while (m_discoverySocket->hasPendingDatagrams()) {
        const auto message = labwire::decode(m_discoverySocket->receiveDatagram().data());
        if (!message)
            continue;
        // A second announcement from the same MAC replaces the earlier entry. Entries stay until
        // cleanup, so a recorder that has gone quiet is still listed.
        if (const auto entry = labmessages::recorderEntryFrom(*message))
            m_found.insert(labwire::formatMac(entry->mac), *entry);
    }
}

int LabRecorderSdk::discoverDevice(RecorderDiscoveryEntry* entries, int maxEntries, int /*waitMs*/)
{
    if (!m_discoverySocket || !entries || maxEntries <= 0)
        return 0;
    // Answers to the broadcast sent below arrive after this returns, so only a later call reports
    // them. waitMs is not used.
    readDiscoveryAnswers();
    QJsonObject request{{"op", "tvt.discover"}};
    m_discoverySocket->writeDatagram(labwire::encode(request), QHostAddress::Broadcast,
                                     labwire::kRecorderDiscoveryPort);
    int filled = 0;
    // m_found is ordered by MAC text. For example, with three recorders found and maxEntries 2,
    // each call returns the same two lowest MACs.
    for (auto it = m_found.cbegin(); it != m_found.cend() && filled < maxEntries; ++it)
        entries[filled++] = it.value();
    return filled;
}

int LabRecorderSdk::login(const QByteArray& ip, quint16 port, const QByteArray& user, const QByteArray& password,
                          RecorderDeviceInfo* info)
{
    auto* socket = new QTcpSocket(this);
    socket->connectToHost(QString::fromLatin1(ip), port);
    if (!socket->waitForConnected(labwire::kConnectTimeoutMs)) {
        m_lastError = kConnectFailed;
        delete socket;
        return kLoginFailed;
    }
    // The socket is registered under its handle before the login exchange, because exchange finds
    // the socket by handle.
    const int handle = m_nextHandle++;
    m_sessions.insert(handle, socket);
    const auto answer = exchange(
        handle, {{"op", "login"}, {"user", QString::fromUtf8(user)}, {"password", QString::fromUtf8(password)}});
    if (!answer) {
        // After a failed login, the socket is deleted and its handle dropped. That handle number
        // is never issued again.
        delete m_sessions.take(handle);
        return kLoginFailed;
    }
    // info is only filled after a successful login. deviceName stays empty if the answer has none.
    if (info)
        info->deviceName = jsonText(*answer, "deviceName").toUtf8();
    return handle;
}

std::optional<QJsonObject> LabRecorderSdk::exchange(int handle, const QJsonObject& request)
{
    QTcpSocket* socket = m_sessions.value(handle);
    if (!socket) {
        m_lastError = kBadHandle;
        return std::nullopt;
    }
    // The newline ends the request, and the answer is read as one line in the same way.
    socket->write(labwire::encode(request) + '\n');
    socket->flush();
    // One deadline for the whole answer, and a cap on its length: a device that drips bytes, or sends without end,
    // gets no more of our time or memory than a silent one. Its session is closed.
    socket->setReadBufferSize(kMaxAnswerBytes);
    QDeadlineTimer deadline(labwire::kAnswerTimeoutMs);
    while (!socket->canReadLine()) {
        // For example, a recorder that sends 1 MiB with no newline fills the capped buffer.
        // bytesAvailable then reaches kMaxAnswerBytes and the exchange ends with kNoAnswer.
        const bool overlong = socket->bytesAvailable() >= kMaxAnswerBytes;
        if (overlong || deadline.hasExpired() || !socket->waitForReadyRead(int(deadline.remainingTime()))) {
            m_lastError = kNoAnswer;
            // The aborted socket stays registered under its handle until logout.
            socket->abort();
            return std::nullopt;
        }
    }
    const QByteArray line = socket->readLine(kMaxAnswerBytes);
    const auto answer = labwire::decodeObject(line);
    // An unparseable line and an answer without "ok": true both count as a refusal. Unlike decode,
    // decodeObject does not require an "op".
    if (!answer || !answer->value(QStringLiteral("ok")).toBool()) {
        m_lastError = kRefused;
        return std::nullopt;
    }
    m_lastError = kNoError;
    return *answer;
}

bool LabRecorderSdk::getDvrConfig(int handle, quint32 command, int channel, QByteArray* buffer, quint32* returned,
                                  bool defaultConfig)
{
    const auto answer = exchange(
        handle, {{"op", "getConfig"}, {"command", qint64(command)}, {"channel", channel}, {"default", defaultConfig}});
    if (!answer)
        return false;
    const QByteArray data = QByteArray::fromHex(jsonText(*answer, "data").toLatin1());
    if (buffer) {
        // The buffer's incoming size is its capacity. With 296 bytes (kNetworkConfigSize) and 300
        // bytes of data, the first 296 are kept. With 100 bytes of data, 196 zero bytes are
        // appended. In both cases returned gets the full data size, which can exceed the capacity.
        const int capacity = buffer->size();
        *buffer = data.left(capacity);
        buffer->append(QByteArray(capacity - buffer->size(), '\0'));
    }
    if (returned)
        *returned = quint32(data.size());
    return true;
}

bool LabRecorderSdk::transparentConfig(int handle, const QByteArray& requestXml, const QByteArray& command,
                                       QByteArray* output, int outputSize, quint32* returned)
{
    const auto answer = exchange(handle, {{"op", "transparentConfig"},
                                          {"command", QString::fromLatin1(command)},
                                          {"xml", QString::fromUtf8(requestXml)}});
    if (!answer)
        return false;
    // The output is cut to outputSize bytes, and returned reports the length after the cut, unlike
    // getDvrConfig.
    const QByteArray text = jsonText(*answer, "output").toUtf8().left(outputSize);
    if (output)
        *output = text;
    if (returned)
        *returned = quint32(text.size());
    return true;
}

int LabRecorderSdk::upgradeIpc(int handle, const QByteArray& firmwarePath, int /*reserved*/)
{
    QFile file(QString::fromLatin1(firmwarePath));
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = kFileUnreadable;
        return -1;
    }
    // The file goes in chunks read from disk as they are sent: never whole in memory, never one huge message.
    if (!exchange(handle, {{"op", "upgradeBegin"}, {"name", QFileInfo(file).fileName()}, {"size", file.size()}}))
        return -1;
    while (!file.atEnd()) {
        // Each 65536-byte chunk becomes 87384 base64 characters in its message.
        const QByteArray chunk = file.read(kUpgradeChunkSize);
        // A read error ends the upgrade with -1 and sends no upgradeEnd.
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError) {
            m_lastError = kFileUnreadable;
            return -1;
        }
        // A failed chunk ends the upgrade, and lastError keeps the code exchange set.
        if (!exchange(handle, {{"op", "upgradeChunk"}, {"data", QString::fromLatin1(chunk.toBase64())}}))
            return -1;
    }
    if (!exchange(handle, {{"op", "upgradeEnd"}}))
        return -1;
    // Upgrade handles come from the same counter as login handles, so the two never collide.
    const int upgradeHandle = m_nextHandle++;
    m_upgradeSessions.insert(upgradeHandle, handle);
    return upgradeHandle;
}

std::optional<QJsonObject> LabRecorderSdk::upgradeStatus(int upgradeHandle)
{
    if (!m_upgradeSessions.contains(upgradeHandle)) {
        m_lastError = kBadHandle;
        return std::nullopt;
    }
    // The question goes over the login's own session, because only an upgrade handle's mapping
    // leads to it.
    return exchange(m_upgradeSessions.value(upgradeHandle), {{"op", "upgradeState"}});
}

int LabRecorderSdk::upgradeState(int upgradeHandle)
{
    const auto answer = upgradeStatus(upgradeHandle);
    // On failure this returns 0, which is none of the interface's state codes (1, 2, 3, 5).
    if (!answer)
        return 0;
    // One question answers both: the progress asked right after the state is the one that came with it.
    m_lastProgress.insert(upgradeHandle, answer->value(QStringLiteral("progress")).toInt());
    return answer->value(QStringLiteral("state")).toInt();
}

int LabRecorderSdk::upgradeProgress(int upgradeHandle)
{
    // For example, upgradeState then upgradeProgress returns the cached progress and removes it,
    // so the next upgradeProgress asks the device again.
    if (m_lastProgress.contains(upgradeHandle))
        return m_lastProgress.take(upgradeHandle);
    const auto answer = upgradeStatus(upgradeHandle);
    // Returns -1 when the status question fails.
    return answer ? answer->value(QStringLiteral("progress")).toInt() : -1;
}

quint32 LabRecorderSdk::lastError()
{
    // This is the code from the last operation that set one. Calls that set none, such as
    // discoverDevice, leave it unchanged.
    return m_lastError;
}

bool LabRecorderSdk::logout(int handle)
{
    if (!m_sessions.contains(handle))
        return false;
    // The session is removed whether or not the device answers the logout. The return value only
    // says whether it answered.
    const bool ok = exchange(handle, {{"op", "logout"}}).has_value();
    // Every upgrade handle started on this login is dropped, so a later upgradeState or
    // upgradeProgress on it fails with kBadHandle.
    for (auto it = m_upgradeSessions.begin(); it != m_upgradeSessions.end();) {
        it = it.value() == handle ? m_upgradeSessions.erase(it) : std::next(it);
    }
    delete m_sessions.take(handle);
    return ok;
}
