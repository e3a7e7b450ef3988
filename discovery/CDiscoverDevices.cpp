/*
 * Runs one device scan on the selected network interface. For ONVIF it hands the search to a
 * COnvifSearcher on its own thread. For the other families it opens reply sockets, then broadcasts
 * each protocol's probe from every IPv4 address of the interface for m_cycles rounds, queries the
 * Cellinx library and recorder SDK, and waits in a local event loop between rounds. Replies are
 * parsed by kind and pass through store, which keeps only usable MACs that the chosen device
 * filter admits, into m_table. m_listening records which sockets and libraries could be used, and
 * each scan ends with finished, emitted here or by the searcher.
 */
#include "discovery/CDiscoverDevices.h"

#include "discovery/COnvifSearcher.h"
#include "discovery/NetworkContext.h"
#include "discovery/ReplyReceiver.h"
#include "discovery/VendorRecords.h"
#include "platform/LocalWait.h"
#include "protocols/DeviceAddress.h"
#include "protocols/EncpProtocol.h"
#include "protocols/HitronProtocol.h"
#include "protocols/NasProtocol.h"
#include "protocols/PravisProtocol.h"
#include "protocols/QvBinaryProtocol.h"
#include "protocols/TextProtocol.h"
#include "record/FamilyRules.h"
#include "record/MacAddress.h"
#include "sdk/LabCellinxClient.h"
#include "sdk/LabRecorderSdk.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>
#include <initializer_list>
#include <vector>

namespace {

// Sharing lets the short-lived probe sockets bind the same ports that the ReplyReceiver's sockets
// listen on, such as textproto::kPort and qvbinary::kPort.
constexpr auto kBindMode = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
// How long a drain may read before the scan moves on, so that a flood of datagrams cannot stall it.
constexpr int kDrainBudgetMs = 100;
// A fetch loop ends after this many cameras even if the library keeps reporting more.
constexpr int kMaxCellinxFetches = 4096;

bool oneOf(int deviceIndex, std::initializer_list<int> indexes)
{
    for (const int index : indexes) {
        if (index == deviceIndex)
            return true;
    }
    return false;
}

// The recorder SDK object is shared by every scan. The Cellinx client is a factory, so each scan
// that asks libraries makes a new client and drops it when that scan ends.
DiscoveryLibraries labLibraries()
{
    DiscoveryLibraries libraries;
    libraries.recorderSdk = std::make_shared<LabRecorderSdk>();
    libraries.makeCellinxClient = [] { return std::make_unique<LabCellinxClient>(); };
    return libraries;
}

} // namespace

CDiscoverDevices::CDiscoverDevices(QObject* parent) : CDiscoverDevices(labLibraries(), parent) {}

CDiscoverDevices::CDiscoverDevices(DiscoveryLibraries libraries, QObject* parent)
    : QObject(parent), m_libraries(std::move(libraries))
{
    ensureUsableInterfaces();
    // The MAC goes into every binary probe. It is read again at the start of each scan, in case
    // another interface was chosen since.
    m_localMac = networkContext().selectedInterface().hardwareAddress();
    startSearcher();
}

CDiscoverDevices::~CDiscoverDevices()
{
    closeDiscover();
}

void CDiscoverDevices::startSearcher()
{
    // The searcher starts with the addresses of the interface chosen at construction;
    // discoverOnvifDevices replaces them when the interface has changed.
    m_searcher = new COnvifSearcher(ipv4AddressesOf(networkContext().selectedInterface()));
    m_searcherThread = new QThread;
    m_searcher->moveToThread(m_searcherThread);
    // The searcher is deleted in its own thread once that thread finishes, which is why
    // closeDiscover only clears the pointer.
    connect(m_searcherThread, &QThread::finished, m_searcher, &QObject::deleteLater);
    connect(m_searcher, &COnvifSearcher::finished, this, &CDiscoverDevices::finished);
    connect(m_searcher, &COnvifSearcher::sendCameraDiscovery, this, &CDiscoverDevices::receiveONVIFCamera);
    connect(m_searcher, &COnvifSearcher::notListened, this, [this](const QString& what) {
        m_listening.notListened(what, QStringLiteral("ONVIF"));
        // Each address the searcher could not listen on counts as a miss. When the misses reach
        // the number of searcher addresses, ONVIF is recorded as listened nowhere.
        if (m_listening.missedCount() >= m_searcher->addresses().size())
            m_listening.listenedNowhere();
    });
    m_searcherThread->start(QThread::InheritPriority);
}

void CDiscoverDevices::closeDiscover()
{
    if (!m_searcherThread)
        return;
    // Quit is repeated and the thread is waited on in 10 ms steps until it stops, so the QThread
    // is never deleted while it is running.
    while (m_searcherThread->isRunning()) {
        m_searcherThread->quit();
        qDebug() << "Running Onvif Searcher thread.(wait 10ms)";
        m_searcherThread->wait(10);
    }
    delete m_searcherThread;
    m_searcherThread = nullptr;
    m_searcher = nullptr; // deleted in its own thread when that thread finished
}

// No checks are made. With zero cycles no probes go out, but the drain still runs and finished is
// still emitted. With 3 cycles of 1000 ms, a scan takes at least 3 s plus up to kDrainBudgetMs.
void CDiscoverDevices::setCycleTiming(int cycles, int cycleWaitMs)
{
    m_cycles = cycles;
    m_cycleWaitMs = cycleWaitMs;
}

void CDiscoverDevices::incrementQVSequence()
{
    ++m_sequence;
}

void CDiscoverDevices::receiveONVIFCamera(camInfo onvifCam)
{
    // ONVIF records go in through storeIfAbsent rather than store, so they skip the MAC and
    // device-filter checks. Records that arrive before a table is set are dropped.
    if (m_table)
        storeIfAbsent(*m_table, onvifCam);
}

void CDiscoverDevices::discoverOnvifDevices()
{
    // Status from the previous scan is cleared, so the report covers this scan only.
    m_listening.clear();
    if (!m_searcher) {
        // Without a searcher there is nothing to wait for; the owner still needs to hear the scan is over.
        emit finished();
        return;
    }
    const QNetworkInterface nic = networkContext().selectedInterface();
    const QList<QHostAddress> addresses = ipv4AddressesOf(nic);
    // The search runs even without an address; in that case the searcher, not this method, emits
    // finished.
    if (addresses.isEmpty())
        m_listening.noAddress(nic.humanReadableName());
    else
        m_listening.listened();
    // The addresses are replaced only when they differ, i.e. when the interface or its addresses
    // changed since the last search.
    if (addresses != m_searcher->addresses())
        m_searcher->setAddresses(addresses);
    m_searcher->search();
}

void CDiscoverDevices::discoverDevices(int deviceIndex)
{
    if (deviceIndex == ONVIF_DEVICES) {
        discoverOnvifDevices();
        return;
    }
    m_listening.clear();
    const QNetworkInterface nic = networkContext().selectedInterface();
    const QList<QHostAddress> addresses = ipv4AddressesOf(nic);
    // Without an IPv4 address, no socket is opened; the scan ends at once and still emits
    // finished.
    if (addresses.isEmpty()) {
        m_listening.noAddress(nic.humanReadableName());
        emit finished();
        return;
    }
    // This is set before any reply can arrive, because sendProbes and store read it to pick the
    // families.
    m_deviceIndex = deviceIndex;
    m_localMac = nic.hardwareAddress();

    ReplyReceiver receiver(nic.index(), [this](ReplyKind kind, const QByteArray& datagram, const QHostAddress& sender) {
        handleReply(kind, datagram, sender);
    });
    // Every port is recorded as listened or not listened; a port that cannot be bound does not
    // stop the scan.
    const auto listen = [this, &receiver](ReplyKind kind, quint16 port) {
        if (receiver.listen(kind, port))
            m_listening.listened();
        else
            m_listening.notListened(QStringLiteral("UDP port %1").arg(port), kind);
    };
    // Each device index listens only on its families' reply ports. For example, KRYX opens the
    // Binary, Hitron and Pravis ports, while ALL opens all six.
    if (oneOf(deviceIndex, {ALL, QV_CAMERA}))
        listen(ReplyKind::Text, textproto::kPort);
    if (oneOf(deviceIndex, {ALL, QV_CAMERA, KRYX}))
        listen(ReplyKind::Binary, qvbinary::kPort);
    if (oneOf(deviceIndex, {ALL, QV_CAMERA, TSNAS, TSMINI}))
        listen(ReplyKind::Nas, nasproto::kReplyPort);
    if (oneOf(deviceIndex, {ALL, QV_CAMERA}))
        listen(ReplyKind::Encp, encp::kReplyPort);
    if (oneOf(deviceIndex, {ALL, QV_CAMERA, KRYX}))
        listen(ReplyKind::Hitron, hitron::kReplyPort);
    if (oneOf(deviceIndex, {ALL, KRYX}))
        listen(ReplyKind::Pravis, pravis::kReplyPort);

    const bool askLibraries = oneOf(deviceIndex, {ALL, QV_CAMERA});
    std::unique_ptr<ICellinxClient> cellinx;
    if (askLibraries) {
        // A Cellinx client whose init fails is reset, so queryLibraries receives null and skips
        // it. A recorder SDK whose init fails is only recorded as not listened.
        cellinx = m_libraries.makeCellinxClient ? m_libraries.makeCellinxClient() : nullptr;
        if (cellinx && cellinx->init()) {
            m_listening.listened();
        } else if (cellinx) {
            m_listening.notListened(QStringLiteral("the Cellinx library"), ReplyKind::CellinxLibrary);
            cellinx.reset();
        }
        if (m_libraries.recorderSdk && m_libraries.recorderSdk->init())
            m_listening.listened();
        else if (m_libraries.recorderSdk)
            m_listening.notListened(QStringLiteral("the recorder SDK"), ReplyKind::RecorderSdk);
    }

    // Each cycle probes every address, then queries the libraries, then waits. Two addresses and 3
    // cycles give 6 probe rounds.
    for (int cycle = 0; cycle < m_cycles; ++cycle) {
        for (const QHostAddress& address : addresses)
            sendProbes(address, nic.index(), receiver);
        if (askLibraries)
            queryLibraries(cellinx.get());
        // Replies are read as they arrive, during this wait too.
        waitInLocalLoop(m_cycleWaitMs);
    }
    // Replies of the last wait are still in the sockets.
    receiver.drain(QDeadlineTimer(kDrainBudgetMs));
    // Sockets close only after the drain, so late replies are still read and stored.
    receiver.closeAll();

    if (askLibraries) {
        // Only a Cellinx client whose init succeeded is still held here to be released.
        if (cellinx)
            cellinx->release();
        if (m_libraries.recorderSdk)
            m_libraries.recorderSdk->cleanup();
    }
    emit finished();
}

void CDiscoverDevices::sendProbes(const QHostAddress& address, int interfaceIndex, ReplyReceiver& receiver)
{
    // The index is read once, so every family check in this round uses the same value.
    const int index = m_deviceIndex;
    // The probe sockets are local, so they close when this method returns and each round binds
    // them again.
    QUdpSocket textSocket;
    QUdpSocket binarySocket;
    QUdpSocket nasSocket;
    QUdpSocket pravisSocket;
    // A device may answer before these sockets close; its reply then lands here, not on the receive socket.
    auto keepEarlyReplies = [&] {
        if (binarySocket.state() == QAbstractSocket::BoundState)
            receiver.readPending(&binarySocket, ReplyKind::Binary, ReplyReceiver::kDatagramsPerWakeUp);
        if (textSocket.state() == QAbstractSocket::BoundState)
            receiver.readPending(&textSocket, ReplyKind::Text, ReplyReceiver::kDatagramsPerWakeUp);
    };

    // If the text socket cannot bind, this address gets no probe of any family in this round;
    // nothing is bound yet, so there is nothing to read.
    if (oneOf(index, {ALL, QV_CAMERA}) && !textSocket.bind(address, textproto::kPort, kBindMode))
        return;

    if (oneOf(index, {ALL, QV_CAMERA, KRYX})) {
        // The Hitron probe is sent only when its receive socket is open; its replies come back to
        // that socket.
        if (QUdpSocket* hitronSocket = receiver.socket(ReplyKind::Hitron)) {
            // The Hitron receive socket listens on every address; name the source so the probe leaves through
            // the scanned interface.
            QNetworkDatagram probe(hitron::buildDiscoveryProbe(), QHostAddress::Broadcast, hitron::kPort);
            probe.setSender(address);
            probe.setInterfaceIndex(uint(interfaceIndex));
            hitronSocket->writeDatagram(probe);
        }
        // A failed bind ends the round for this address: replies already on the bound sockets are
        // read, and the families after this one are not probed.
        if (!binarySocket.bind(address, qvbinary::kPort, kBindMode))
            return keepEarlyReplies();
        binarySocket.writeDatagram(qvbinary::buildDiscoveryProbe(quint32(m_sequence), m_localMac),
                                   QHostAddress::Broadcast, qvbinary::kPort);
        // The sequence advances with each binary probe: 2 addresses and 3 cycles move it by 6.
        ++m_sequence;
    }

    if (oneOf(index, {ALL, QV_CAMERA, TSNAS, TSMINI})) {
        if (!nasSocket.bind(address, nasproto::kPort, kBindMode))
            return keepEarlyReplies();
        nasSocket.writeDatagram(nasproto::buildDiscoveryProbe(), QHostAddress::Broadcast, nasproto::kPort);
        // The ENCP probe goes out from the NAS socket, and only for ALL and QV_CAMERA; its replies
        // arrive on the ENCP receive port.
        if (oneOf(index, {ALL, QV_CAMERA}))
            nasSocket.writeDatagram(encp::buildDiscoveryProbe(), QHostAddress::Broadcast, encp::kPort);
    }

    if (oneOf(index, {ALL, KRYX})) {
        if (!pravisSocket.bind(address, pravis::kPort, kBindMode))
            return keepEarlyReplies();
        pravisSocket.writeDatagram(pravis::buildDiscoveryProbe(), QHostAddress::Broadcast, pravis::kPort);
    }

    if (oneOf(index, {ALL, QV_CAMERA}))
        textSocket.writeDatagram(textproto::buildDiscoveryProbe(), QHostAddress::Broadcast, textproto::kPort);
    // This last read catches replies that reached the probe sockets before they close.
    keepEarlyReplies();
}

void CDiscoverDevices::queryLibraries(ICellinxClient* cellinx)
{
    // Fetching ends when the library reports no more cameras or after kMaxCellinxFetches,
    // whichever comes first.
    if (cellinx && cellinx->search(1, 0) > 0) {
        // Every camera the library reports is fetched, not only the first.
        CellinxCamera camera;
        for (int fetched = 0; fetched < kMaxCellinxFetches && cellinx->fetch(&camera) > 0; ++fetched)
            store(ReplyKind::CellinxLibrary, cellinxRecord(camera));
    }

    if (!m_libraries.recorderSdk)
        return;
    std::vector<RecorderDiscoveryEntry> entries(kRecorderEntryCapacity);
    const int found = m_libraries.recorderSdk->discoverDevice(entries.data(), int(entries.size()), 0);
    // The count the SDK returns is limited to the buffer size, so an over-large count cannot read
    // past the entries.
    for (int i = 0; i < found && i < int(entries.size()); ++i)
        storeRecorder(entries[size_t(i)]);
}

void CDiscoverDevices::storeRecorder(const RecorderDiscoveryEntry& entry)
{
    const NetworkContext& context = networkContext();
    // Without a login, or with a failed login, the record is stored without login details.
    std::optional<RecorderLoginDetails> details;
    // The page login goes only to a recorder that names a well-formed address.
    if (!context.loginUser.isEmpty() && deviceaddress::usable(QString::fromLatin1(entry.ip))) {
        IRecorderSdk& sdk = *m_libraries.recorderSdk;
        RecorderDeviceInfo info;
        const int handle =
            sdk.login(entry.ip, entry.dataPort, context.loginUser.toUtf8(), context.loginPassword.toUtf8(), &info);
        if (handle != IRecorderSdk::kLoginFailed) {
            // If the network config cannot be read, the device name is still kept, with an empty
            // config.
            QByteArray config(IRecorderSdk::kNetworkConfigSize, '\0');
            quint32 returned = 0;
            const bool haveConfig =
                sdk.getDvrConfig(handle, IRecorderSdk::kNetworkConfigCommand, -1, &config, &returned, false);
            details = RecorderLoginDetails{info.deviceName, haveConfig ? config : QByteArray()};
            // Each recorder is logged out as soon as it has been read, so no session outlives the
            // scan.
            sdk.logout(handle);
        }
    }
    store(ReplyKind::RecorderSdk, recorderRecord(entry, details));
}

void CDiscoverDevices::handleReply(ReplyKind kind, const QByteArray& datagram, const QHostAddress& sender)
{
    std::optional<camInfo> record;
    switch (kind) {
    case ReplyKind::Binary:
        record = qvbinary::parseReply(datagram);
        break;
    case ReplyKind::Text:
        record = textproto::parseReply(datagram);
        break;
    case ReplyKind::Nas:
        record = nasproto::parseReply(datagram);
        break;
    case ReplyKind::Encp:
        // ENCP is the only parser given the sender address.
        record = encp::parseReply(datagram, sender);
        // A Cellinx camera already known (from its own library) keeps that record.
        if (record && record->type == family::SB && m_table && m_table->contains(record->mac))
            return;
        break;
    case ReplyKind::Hitron:
        record = hitron::parseReply(datagram);
        break;
    case ReplyKind::Pravis:
        record = pravis::parseReply(datagram);
        break;
    case ReplyKind::CellinxLibrary:
    // Library results never arrive as datagrams; queryLibraries and storeRecorder store them
    // directly.
    case ReplyKind::RecorderSdk:
        break;
    }
    if (record)
        store(kind, *record);
}

void CDiscoverDevices::store(ReplyKind kind, const camInfo& record)
{
    // A record is dropped when no table is set, when its MAC is not usable, or when the current
    // device filter does not admit its kind and record.
    if (m_table && isUsableMac(record.mac) && deviceFilterAdmits(kind, m_deviceIndex, record))
        storeDiscovered(*m_table, record);
}
