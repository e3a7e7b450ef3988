// The discovery engine against the lab's simulated devices. Runs only inside the lab (tests/lab/lab.py), never on
// the machine's real interfaces.
#include "FakeLibraries.h"
#include "LabManifest.h"
#include "discovery/CDiscoverDevices.h"
#include "discovery/NetworkContext.h"
#include "protocols/NasProtocol.h"
#include "record/FamilyRules.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>
#include <atomic>

class TestEngineLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scanFindsEveryDeviceOnce();
    void probesSentPerCategory_data();
    void probesSentPerCategory();
    void failedBindSkipsProbes_data();
    void failedBindSkipsProbes();
    void receivePortsThatCouldNotListenAreTold_data();
    void receivePortsThatCouldNotListenAreTold();
    void onvifSightingKeepsVendorRecord();
    void repliesFromOtherInterfacesAreIgnored();
    void floodDoesNotHoldUpTheScan();
    void junkBecomesNoDevice();
    void vendorLibrariesAreBracketedPerScan_data();
    void vendorLibrariesAreBracketedPerScan();
    void noAddressEndsAtOnce();
    void everyAddressOfTheChosenInterfaceAndNoOther();

private:
    QStringList receivedSince(qint64 offset) const;
    qint64 receivedSize() const;

    LabManifest m_manifest;
    int m_labNic = -1;
};

// Every test below depends on this setup: the lab interface's index goes into the shared network
// context as selectedNic, and the manifest supplies the expected MACs.
void TestEngineLab::initTestCase()
{
    registerCamInfoMetaType();
    const QString iface = qEnvironmentVariable("SCOUTRIX_LAB_IFACE");
    // Without the variable the whole class is skipped, so no test falls back to scanning the
    // machine's real interfaces.
    if (iface.isEmpty())
        QSKIP("not inside the lab: run through tests/lab/lab.py");
    NetworkContext& context = networkContext();
    context.usableInterfaces = listUsableInterfaces();
    // Matches by interface name; if a name were listed twice, the last index found would be kept.
    for (int i = 0; i < context.usableInterfaces.size(); ++i) {
        if (context.usableInterfaces.at(i).name() == iface)
            m_labNic = i;
    }
    QVERIFY2(m_labNic >= 0, "the lab interface is not usable");
    // selectedNic is global state that every engine below reads; tests that change it put m_labNic
    // back afterwards.
    context.selectedNic = m_labNic;
    m_manifest = LabManifest::load();
    QVERIFY(!m_manifest.isEmpty());
}

qint64 TestEngineLab::receivedSize() const
{
    // QFileInfo reports 0 for a missing file, so a caller's offset then points at the start of the
    // log.
    return QFileInfo(qEnvironmentVariable("SCOUTRIX_LAB_RECEIVED")).size();
}

// Destination ports of the datagrams the simulator received after the given log offset.
QStringList TestEngineLab::receivedSince(qint64 offset) const
{
    QFile log(qEnvironmentVariable("SCOUTRIX_LAB_RECEIVED"));
    // A failed open or seek gives an empty list, which callers that expect probes see as nothing
    // sent.
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
        return {};
    QStringList ports;
    // Each line holds one JSON object. The empty piece after the final newline parses to an empty
    // object, and the proto check drops it. The result keeps one entry per logged UDP datagram, in
    // log order and with repeats.
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.value("proto").toString() == QLatin1String("udp"))
            ports << QString::number(entry.value("port").toInt());
    }
    return ports;
}

void TestEngineLab::scanFindsEveryDeviceOnce()
{
    DeviceTable table;
    CDiscoverDevices engine;
    engine.setDeviceTable(&table);
    // The spy is read right after discoverDevices returns, with no wait, so the scan must have
    // emitted finished exactly once by then.
    QSignalSpy finished(&engine, &CDiscoverDevices::finished);
    const qint32 sequenceBefore = engine.sequence();

    engine.discoverDevices(ALL);

    QCOMPARE(finished.count(), 1);
    const QStringList keys = table.keys();
    const QSet<QString> found(keys.begin(), keys.end());
    const QSet<QString> expected = m_manifest.macsFoundBy(ALL);
    // On a mismatch the message gives both set differences, e.g. "missing A; unexpected B", so a
    // failure shows which side is off.
    QVERIFY2(found == expected,
             qPrintable(QStringLiteral("missing %1; unexpected %2")
                            .arg(QStringList(QSet<QString>(expected).subtract(found).values()).join(' '),
                                 QStringList(QSet<QString>(found).subtract(expected).values()).join(' '))));
    // The table is keyed by MAC, and each record must carry the same MAC it is stored under.
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        QCOMPARE(it.value().mac, it.key());
    // One binary probe per cycle from the lab side's only address.
    QCOMPARE(engine.sequence(), sequenceBefore + 3);
    // incrementQVSequence moves the same counter, so after the scan it reads one past the scan's
    // own increments.
    engine.incrementQVSequence();
    QCOMPARE(engine.sequence(), sequenceBefore + 4);
}

void TestEngineLab::probesSentPerCategory_data()
{
    // deviceIndex is the category passed to discoverDevices, in the order the row names give.
    QTest::addColumn<int>("deviceIndex");
    QTest::addColumn<QStringList>("ports");
    // Discovery ports that probes go to, and the vendor libraries' lab ports.
    QTest::newRow("all") << 0 << QStringList{"1000", "1089", "20000", "32154", "37600", "37601", "40013", "42221"};
    QTest::newRow("QV CAMERA") << 1 << QStringList{"1000", "20000", "32154", "37600", "37601", "40013", "42221"};
    QTest::newRow("KRYX") << 2 << QStringList{"1000", "1089", "20000"};
    QTest::newRow("TSNAS") << 3 << QStringList{"40013"};
    QTest::newRow("TSMINI") << 4 << QStringList{"40013"};
}

void TestEngineLab::probesSentPerCategory()
{
    QFETCH(int, deviceIndex);
    QFETCH(QStringList, ports);
    DeviceTable table;
    CDiscoverDevices engine;
    engine.setDeviceTable(&table);
    // Three cycles, so every listed port must appear exactly three times in this scan's part of
    // the log.
    engine.setCycleTiming(3, 300);
    // Log size before the scan, so that only this scan's datagrams are read back.
    const qint64 logStart = receivedSize();

    engine.discoverDevices(deviceIndex);

    QTest::qWait(200); // the simulator logs asynchronously
    const QStringList received = receivedSince(logStart);
    // received keeps the repeats for the per-cycle count, while distinct is the sorted set
    // compared with the row.
    QStringList distinct = QStringList(received);
    distinct.removeDuplicates();
    distinct.sort();
    QCOMPARE(distinct, ports);
    for (const QString& port : ports)
        QCOMPARE(received.count(port), 3); // once per cycle
}

void TestEngineLab::failedBindSkipsProbes_data()
{
    QTest::addColumn<int>("blockedPort");
    QTest::addColumn<int>("deviceIndex");
    QTest::addColumn<QStringList>("ports");
    // The vendor libraries are asked whatever happens to the probes.
    QTest::newRow("42221 skips the address") << 42221 << 0 << QStringList{"37600", "37601"};
    QTest::newRow("1000 skips the address after the Hitron probe")
        << 1000 << 0 << QStringList{"20000", "37600", "37601"};
    QTest::newRow("40013 skips the remaining probes") << 40013 << 0 << QStringList{"1000", "20000", "37600", "37601"};
    QTest::newRow("1089 skips the address before the text probe")
        << 1089 << 0 << QStringList{"1000", "20000", "32154", "37600", "37601", "40013"};
    // For the NAS category, blocking 40013 leaves nothing, since probesSentPerCategory shows 40013
    // as its only probe port.
    QTest::newRow("40013 for the NAS category") << 40013 << 3 << QStringList{};
}

void TestEngineLab::failedBindSkipsProbes()
{
    QFETCH(int, blockedPort);
    QFETCH(int, deviceIndex);
    QFETCH(QStringList, ports);
    // Another program holds the port on the lab address without sharing it.
    QUdpSocket holder;
    // DontShareAddress on the lab address makes the engine's bind of the same port there fail for
    // as long as holder lives; the port is released when the test returns.
    QVERIFY(holder.bind(QHostAddress(QStringLiteral("10.77.0.1")), quint16(blockedPort),
                        QAbstractSocket::DontShareAddress));
    DeviceTable table;
    CDiscoverDevices engine;
    engine.setDeviceTable(&table);
    engine.setCycleTiming(3, 200);
    const qint64 logStart = receivedSize();
    engine.discoverDevices(deviceIndex);
    QTest::qWait(200);
    QStringList received = receivedSince(logStart);
    // Only the set of ports is checked here, not the three-per-cycle count.
    received.removeDuplicates();
    received.sort();
    QCOMPARE(received, ports);
}

void TestEngineLab::receivePortsThatCouldNotListenAreTold_data()
{
    QTest::addColumn<int>("blockedPort");
    QTest::addColumn<int>("deviceIndex");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("listenedAnywhere");
    // Port 0 means no socket is held, and an empty summary must then go with complete() being
    // true.
    QTest::newRow("nothing held") << 0 << 0 << QString() << true;
    QTest::newRow("NAS answers, full scan")
        << 40014 << 0 << "Could not listen on UDP port 40014: SB, DEVE, MINI and iSCSI devices may be missing." << true;
    QTest::newRow("Pravis answers, KRYX scan")
        << 1088 << 2 << "Could not listen on UDP port 1088: PRAVIS devices may be missing." << true;
    // The ONVIF message names the address as well as the port. In this row and the last, the
    // blocked port leaves the chosen category no port to listen on, so listenedAnywhere is false.
    QTest::newRow("ONVIF replies, ONVIF scan listens on nothing")
        << 3702 << 5 << "Could not listen on UDP port 3702 on 10.77.0.1: ONVIF devices may be missing." << false;
    QTest::newRow("NAS answers, NAS scan listens on nothing")
        << 40014 << 3 << "Could not listen on UDP port 40014: SB, DEVE, MINI and iSCSI devices may be missing."
        << false;
}

void TestEngineLab::receivePortsThatCouldNotListenAreTold()
{
    QFETCH(int, blockedPort);
    QFETCH(int, deviceIndex);
    QFETCH(QString, summary);
    QFETCH(bool, listenedAnywhere);
    QUdpSocket holder;
    if (blockedPort != 0)
        QVERIFY(holder.bind(QHostAddress(QStringLiteral("10.77.0.1")), quint16(blockedPort),
                            QAbstractSocket::DontShareAddress));
    DeviceTable table;
    CDiscoverDevices engine;
    engine.setDeviceTable(&table);
    // One cycle is enough, because only the listening state is checked, not replies.
    engine.setCycleTiming(1, 200);
    engine.discoverDevices(deviceIndex);
    // complete() is asserted to be true exactly when no summary text is expected.
    QCOMPARE(engine.listening().complete(), summary.isEmpty());
    QCOMPARE(engine.listening().summary(), summary);
    QCOMPARE(engine.listening().listenedAnywhere(), listenedAnywhere);
}

void TestEngineLab::onvifSightingKeepsVendorRecord()
{
    // The "dual" family is answered by both a vendor protocol and ONVIF, so one MAC can be reached
    // both ways.
    const QList<QJsonObject> dual = m_manifest.family("dual");
    QVERIFY(!dual.isEmpty());
    const QString mac = LabManifest::macOf(dual.first());

    DeviceTable table;
    CDiscoverDevices engine;
    engine.setDeviceTable(&table);
    engine.setCycleTiming(3, 300);
    // A full scan first fills the table, so the dual device has a vendor type before the
    // ONVIF-only scan sees it.
    engine.discoverDevices(ALL);
    QVERIFY(table.contains(mac));
    const QString vendorType = table.value(mac).type;
    QVERIFY(vendorType != family::ONVIF);

    QSignalSpy finished(&engine, &CDiscoverDevices::finished);
    // An ONVIF-only scan into the same table must leave the vendor type in place, while devices
    // seen only through ONVIF still get family::ONVIF.
    engine.discoverDevices(ONVIF_DEVICES);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(table.value(mac).type, vendorType);
    for (const QJsonObject& device : m_manifest.family("onvif"))
        QCOMPARE(table.value(LabManifest::macOf(device)).type, family::ONVIF);

    DeviceTable onvifOnly;
    engine.setDeviceTable(&onvifOnly);
    // A fresh table shows that ONVIF does report the dual device, so the type kept above comes
    // from the existing record and not from a missed sighting.
    engine.discoverDevices(ONVIF_DEVICES);
    QCOMPARE(onvifOnly.value(mac).type, family::ONVIF);
}

void TestEngineLab::repliesFromOtherInterfacesAreIgnored()
{
    QByteArray reply(371, '\0');
    // The MAC 02:00:00:00:00:99 belongs to no manifest device, so finding it in the table could
    // only come from this loopback datagram.
    reply.replace(72, 17, "02:00:00:00:00:99");
    reply.replace(128, 5, "IPCAM");
    QUdpSocket loopback;
    QTimer sendDuringScan;
    // The timer can only fire while discoverDevices spins the event loop, so the datagrams arrive
    // during the scan itself.
    connect(&sendDuringScan, &QTimer::timeout, this,
            [&] { loopback.writeDatagram(reply, QHostAddress::LocalHost, nasproto::kReplyPort); });
    sendDuringScan.start(50);

    DeviceTable table;
    CDiscoverDevices engine;
    engine.setDeviceTable(&table);
    engine.setCycleTiming(3, 300);
    engine.discoverDevices(TSNAS);
    QVERIFY(!table.contains("02:00:00:00:00:99"));
    // A non-empty table shows the scan did take in lab replies, so the missing MAC is not simply a
    // scan that heard nothing.
    QVERIFY(!table.isEmpty());
}

void TestEngineLab::floodDoesNotHoldUpTheScan()
{
    // Garbage, as fast as one core can send it, at the binary and text reply ports for the whole scan.
    std::atomic<bool> stop{false};
    // The lambda holds stop by reference, so the thread must be stopped and joined before the
    // function returns.
    QThread* flooder = QThread::create([&stop] {
        QUdpSocket socket;
        const QByteArray garbage(1024, '\0');
        const QHostAddress target(QStringLiteral("10.77.0.1"));
        while (!stop.load()) {
            socket.writeDatagram(garbage, target, 1000);
            socket.writeDatagram("x=y", target, 42221);
        }
    });
    flooder->start();

    DeviceTable table;
    CDiscoverDevices engine;
    engine.setDeviceTable(&table);
    engine.setCycleTiming(3, 300);
    QElapsedTimer clock;
    clock.start();
    engine.discoverDevices(ALL);
    // Elapsed time is only logged and not asserted; the check is that the scan returns and still
    // finds the devices below.
    const qint64 elapsed = clock.elapsed();
    // Stop, then wait, then delete: deleting a running QThread is not allowed, and the thread
    // still reads stop.
    stop = true;
    flooder->wait();
    delete flooder;

    qInfo("scan under flood took %lld ms", elapsed);
    // Devices on the ports that were not flooded are still found.
    for (const QString& key : {QStringLiteral("nas"), QStringLiteral("hitron"), QStringLiteral("pravis")}) {
        for (const QJsonObject& device : m_manifest.family(key))
            QVERIFY2(table.contains(LabManifest::macOf(device)), qPrintable(key));
    }
}

void TestEngineLab::junkBecomesNoDevice()
{
    // Random datagrams of every length on the reply ports whose replies carry their MAC as text: before replies
    // needed a usable MAC, any non-zero byte at the MAC offset made a device.
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    QThread* flooder = QThread::create([&stop, &sent] {
        QUdpSocket socket;
        // A fixed seed gives the same junk sequence on every run, so a failure can be repeated.
        QRandomGenerator random(20261212);
        const QHostAddress target(QStringLiteral("10.77.0.1"));
        const quint16 ports[] = {1000, 42221, 40014, 20001};
        while (!stop.load()) {
            // bounded(1, 1500) excludes the upper bound, so lengths run from 1 to 1499 bytes.
            QByteArray junk(int(random.bounded(1, 1500)), Qt::Uninitialized);
            for (char& byte : junk)
                byte = char(random.bounded(256));
            socket.writeDatagram(junk, target, ports[random.bounded(4)]);
            ++sent;
            // A short pause per datagram keeps the sender from starving the scan.
            QThread::usleep(20);
        }
    });
    flooder->start();
    DeviceTable table;
    CDiscoverDevices engine;
    engine.setDeviceTable(&table);
    engine.setCycleTiming(3, 300);
    engine.discoverDevices(ALL);
    stop = true;
    flooder->wait();
    delete flooder;

    qInfo("%d junk datagrams during the scan", sent.load());
    QStringList manifestMacs;
    // Only table ⊆ manifest is checked here: any key that is not a known device counts as junk
    // turned into a device.
    for (const QJsonObject& device : m_manifest.devices())
        manifestMacs << LabManifest::macOf(device);
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        QVERIFY2(manifestMacs.contains(it.key()), qPrintable(it.key()));
}

void TestEngineLab::vendorLibrariesAreBracketedPerScan_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("perRecorder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dhcp");
    // Without a successful login the recorder keeps the name "Quorvane" and dhcp "-", and no
    // per-recorder calls follow discovery.
    QTest::newRow("no login") << ""
                              << "" << QStringList{} << "Quorvane"
                              << "-";
    QTest::newRow("login") << "admin"
                           << "secret" << QStringList{"login 10.77.9.9:6036 admin", "config 7 601 -1 296 0", "logout 7"}
                           << "Recorder 10.77.9.9"
                           << "true";
    QTest::newRow("refused login") << "admin"
                                   << "wrong" << QStringList{"login 10.77.9.9:6036 admin"} << "Quorvane"
                                   << "-";
}

void TestEngineLab::vendorLibrariesAreBracketedPerScan()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QStringList, perRecorder);
    // Credentials go through the global context and are cleared right after the scan, so later
    // tests run without them.
    networkContext().loginUser = user;
    networkContext().loginPassword = password;

    auto sdk = std::make_shared<FakeRecorderSdk>();
    RecorderDiscoveryEntry recorder;
    recorder.ip = "10.77.9.9";
    // These bytes form the key 00:18:AE:00:00:09 that is looked up below.
    recorder.mac = {0x00, 0x18, 0xAE, 0x00, 0x00, 0x09};
    recorder.dataPort = 6036;
    sdk->recorders << recorder;
    QList<CellinxCamera> cameras;
    for (const quint8 last : {0x01, 0x02}) {
        CellinxCamera camera;
        camera.mac = {0x00, 0x0A, 0x61, 0x00, 0x00, last};
        cameras << camera;
    }
    QStringList cellinxCalls;
    // The factory builds a fresh fake client whose calls are appended to cellinxCalls, which
    // outlives the scan.
    DiscoveryLibraries libraries{sdk, [&] { return std::make_unique<FakeCellinxClient>(cameras, &cellinxCalls); }};

    DeviceTable table;
    CDiscoverDevices engine(libraries);
    engine.setDeviceTable(&table);
    engine.setCycleTiming(3, 100);
    engine.discoverDevices(QV_CAMERA);
    networkContext().loginUser.clear();
    networkContext().loginPassword.clear();

    // init and cleanup appear once per scan, around three cycles that each call discover and then
    // any per-recorder steps.
    QStringList expected{"init"};
    for (int cycle = 0; cycle < 3; ++cycle)
        expected << QStringLiteral("discover %1 0").arg(CDiscoverDevices::kRecorderEntryCapacity) << perRecorder;
    expected << "cleanup";
    QCOMPARE(sdk->calls, expected);
    // The second library is also bracketed: one init and one release around one search per cycle.
    QCOMPARE(cellinxCalls, (QStringList{"cellinx init", "cellinx search 1 0", "cellinx search 1 0",
                                        "cellinx search 1 0", "cellinx release"}));
    QVERIFY(table.contains("00:0A:61:00:00:01"));
    QVERIFY(table.contains("00:0A:61:00:00:02"));
    const camInfo tvt = table.value("00:18:AE:00:00:09");
    QCOMPARE(tvt.type, family::TVT);
    QTEST(tvt.name, "name");
    QTEST(tvt.dhcp, "dhcp");

    // Categories without these libraries never touch them.
    sdk->calls.clear();
    // The same engine scanning a category that does not use the libraries must make no SDK call at
    // all.
    engine.discoverDevices(TSNAS);
    QVERIFY(sdk->calls.isEmpty());
}

void TestEngineLab::noAddressEndsAtOnce()
{
    NetworkContext saved = networkContext();
    // One past the last index selects no interface, so the scan has no address to send from.
    networkContext().selectedNic = networkContext().usableInterfaces.size(); // out of range: no addresses
    DeviceTable table;
    CDiscoverDevices engine;
    engine.setDeviceTable(&table);
    QSignalSpy finished(&engine, &CDiscoverDevices::finished);
    const qint64 logStart = receivedSize();
    engine.discoverDevices(ALL);
    // The context is restored before the checks, because a failing QCOMPARE returns from the
    // function at once.
    networkContext() = saved;
    QCOMPARE(finished.count(), 1);
    QVERIFY(table.isEmpty());
    QTest::qWait(100);
    // The wait gives the simulator time to log, so an empty result means nothing was sent.
    QVERIFY(receivedSince(logStart).isEmpty());
}

namespace {
bool ip(const QStringList& arguments)
{
    // Runs the ip tool synchronously; it counts as success only on exit status 0.
    return QProcess::execute(QStringLiteral("ip"), arguments) == 0;
}
} // namespace

void TestEngineLab::everyAddressOfTheChosenInterfaceAndNoOther()
{
    const QString lab = qEnvironmentVariable("SCOUTRIX_LAB_IFACE");
    // A second address on the lab side, and a second network card that leads nowhere.
    QVERIFY(ip({"address", "add", "10.77.0.9/16", "dev", lab}));
    // A veth pair: sxother0 gets an address, and sxother1 is its peer with none.
    QVERIFY(ip({"link", "add", "sxother0", "type", "veth", "peer", "name", "sxother1"}));
    QVERIFY(ip({"address", "add", "10.99.0.1/24", "dev", "sxother0"}));
    QVERIFY(ip({"link", "set", "sxother0", "up"}));
    QVERIFY(ip({"link", "set", "sxother1", "up"}));
    // Runs on every exit, including a failed QVERIFY. Deleting sxother0 also removes its veth
    // peer, and the interface list and selection are rebuilt to their earlier state.
    auto cleanUp = qScopeGuard([&] {
        ip({"link", "del", "sxother0"});
        ip({"address", "del", "10.77.0.9/16", "dev", lab});
        networkContext().usableInterfaces = listUsableInterfaces();
        networkContext().selectedNic = m_labNic;
    });
    // Polls until the new link counts as usable; sxother1 has no address, so two usable interfaces
    // are expected.
    QTRY_VERIFY(listUsableInterfaces().size() == 2);
    NetworkContext& context = networkContext();
    context.usableInterfaces = listUsableInterfaces();

    for (int nic = 0; nic < context.usableInterfaces.size(); ++nic) {
        context.selectedNic = nic;
        const bool labChosen = context.usableInterfaces.at(nic).name() == lab;
        DeviceTable table;
        CDiscoverDevices engine;
        engine.setDeviceTable(&table);
        engine.setCycleTiming(3, 300);
        const qint32 sequenceBefore = engine.sequence();
        const qint64 logStart = receivedSize();
        engine.discoverDevices(TSNAS);
        QTest::qWait(200);

        QFile log(qEnvironmentVariable("SCOUTRIX_LAB_RECEIVED"));
        QVERIFY(log.open(QIODevice::ReadOnly) && log.seek(logStart));
        QStringList probeSources;
        for (const QByteArray& line : log.readAll().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            // 40013 is the NAS category's probe port, so these lines are its probes.
            if (entry.value("port").toInt() == 40013)
                probeSources << entry.value("src").toString().section(':', 0, 0);
        }
        probeSources.sort();
        if (labChosen) {
            QCOMPARE(probeSources,
                     (QStringList{"10.77.0.1", "10.77.0.1", "10.77.0.1", "10.77.0.9", "10.77.0.9", "10.77.0.9"}));
            QVERIFY(!table.isEmpty());
        } else {
            // Choosing the other interface must send no probe into the lab, and the message lists
            // any addresses that did.
            QVERIFY2(probeSources.isEmpty(), qPrintable(probeSources.join(' ')));
            QVERIFY(table.isEmpty());
        }
        QCOMPARE(engine.sequence(), sequenceBefore); // the NAS category sends no binary probe
    }
}

QTEST_GUILESS_MAIN(TestEngineLab)
#include "tst_engine_lab.moc"
