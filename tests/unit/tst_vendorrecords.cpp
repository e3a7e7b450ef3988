/*
 * Checks that the two record builders turn vendor discovery data into the common camInfo record:
 * cellinxRecord from a CellinxCamera, and recorderRecord from a RecorderDiscoveryEntry plus
 * optional login details. Each test is data-driven. Its _data slot lists rows of inputs and
 * expected strings, and the matching slot builds one input per row, calls the builder and compares
 * the fields, with QTEST taking the expected value from the current row.
 */
#include "discovery/VendorRecords.h"

#include <QHostAddress>
#include <QtTest>

// Records built from what the two vendor libraries report.
class TestVendorRecords : public QObject
{
    Q_OBJECT

private slots:
    void cellinxCamera_data();
    void cellinxCamera();
    void recorder_data();
    void recorder();
};

// Rows vary the address mode, port and flags. The dhcp column expects modes 0, 1 and 2 as "true",
// "STATIC" and "PPPoE", and any other mode (here 9) as "false". A port of 0 must leave httpPort
// empty rather than print "0".
void TestVendorRecords::cellinxCamera_data()
{
    QTest::addColumn<int>("addressMode");
    QTest::addColumn<int>("port");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QString>("dhcp");
    QTest::addColumn<QString>("httpPort");
    QTest::addColumn<bool>("guest");
    QTest::newRow("DHCP") << 0 << 80 << 0x80u << "true"
                          << "80" << true;
    QTest::newRow("static") << 1 << 8080 << 0x40u << "STATIC"
                            << "8080" << false;
    QTest::newRow("PPPoE") << 2 << 80 << 0xFFu << "PPPoE"
                           << "80" << true;
    QTest::newRow("unknown mode") << 9 << 80 << 0u << "false"
                                  << "80" << false;
    QTest::newRow("port 0 is not reported") << 0 << 0 << 0u << "true"
                                            << "" << false;
}

void TestVendorRecords::cellinxCamera()
{
    QFETCH(int, addressMode);
    QFETCH(int, port);
    QFETCH(quint32, flags);
    // Every field other than the three fetched ones is fixed, so the fixed expectations below hold
    // for each row.
    CellinxCamera camera;
    camera.name = "CLX Dome";
    camera.mac = {0x00, 0x0A, 0x61, 0xAB, 0x01, 0xFE};
    camera.ip = QHostAddress("192.168.5.20").toIPv4Address();
    camera.netmask = QHostAddress("255.255.255.0").toIPv4Address();
    camera.gateway = QHostAddress("192.168.5.1").toIPv4Address();
    camera.dns = QHostAddress("192.168.5.2").toIPv4Address();
    camera.dnsServer = QHostAddress("8.8.8.8").toIPv4Address();
    camera.addressMode = quint8(addressMode);
    camera.mode = 3;
    camera.port = quint16(port);
    camera.flags = flags;
    // The texts map by position: the first to pppUser and the third to pppService; no field is
    // checked for the second.
    camera.texts = {"user", "pass", "svc"};
    camera.number1 = 1492;
    camera.number2 = 1;

    const camInfo record = cellinxRecord(camera);
    QCOMPARE(record.type, QStringLiteral("SB"));
    QCOMPARE(record.name, QStringLiteral("CLX Dome"));
    QCOMPARE(record.model, record.name);
    // The six MAC bytes come back both as upper-case colon-separated text and as the raw bytes.
    QCOMPARE(record.mac, QStringLiteral("00:0A:61:AB:01:FE"));
    QCOMPARE(record.macBytes, QByteArray::fromHex("000A61AB01FE"));
    QCOMPARE(record.ip, QStringLiteral("192.168.5.20"));
    QCOMPARE(record.netmask, QStringLiteral("255.255.255.0"));
    QCOMPARE(record.gateway, QStringLiteral("192.168.5.1"));
    QCOMPARE(record.dns, QStringLiteral("192.168.5.2"));
    QCOMPARE(record.dnsServer, QStringLiteral("8.8.8.8"));
    // No version is reported for this kind of camera, so the record carries the placeholder "-".
    QCOMPARE(record.version, QStringLiteral("-"));
    QTEST(record.dhcp, "dhcp");
    QTEST(record.httpPort, "httpPort");
    QCOMPARE(record.webPort, record.httpPort);
    QTEST(record.guestAllowed, "guest");
    QCOMPARE(record.cellinxFlags, flags);
    QCOMPARE(int(record.cellinxMode), 3);
    QCOMPARE(record.pppUser, QStringLiteral("user"));
    QCOMPARE(record.pppService, QStringLiteral("svc"));
    QCOMPARE(record.mtu, 1492u);
    QCOMPARE(record.manualDns, 1u);
}

// Without login details the record keeps a default name and "-" for DHCP. With them it takes the
// reported name and reads DHCP from the configuration bytes. The four-byte word after the first
// four bytes counts as on when any of its bytes is set, as the rows placing 01 first or last show.
// An empty configuration leaves DHCP as "-".
void TestVendorRecords::recorder_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dhcp");
    QTest::newRow("no login") << false << QByteArray() << "Quorvane"
                              << "-";
    QTest::newRow("DHCP off") << true << QByteArray(296, '\0') << "NVR-Hall"
                              << "false";
    QTest::newRow("DHCP on") << true << QByteArray(4, '\0') + QByteArray::fromHex("01000000") + QByteArray(288, '\0')
                             << "NVR-Hall"
                             << "true";
    QTest::newRow("DHCP word in its high byte")
        << true << QByteArray(4, '\0') + QByteArray::fromHex("00000001") + QByteArray(288, '\0') << "NVR-Hall"
        << "true";
    QTest::newRow("configuration not read") << true << QByteArray() << "NVR-Hall"
                                            << "-";
}

void TestVendorRecords::recorder()
{
    QFETCH(bool, loggedIn);
    QFETCH(QByteArray, config);
    // The entry's ports reach the record as text: httpPort also fills webPort, and dataPort
    // becomes sdkPort.
    RecorderDiscoveryEntry entry;
    entry.ip = "10.0.0.30";
    entry.netmask = "255.255.0.0";
    entry.gateway = "10.0.0.1";
    entry.mac = {0x00, 0x18, 0xae, 0x0f, 0x10, 0x11};
    entry.dataPort = 6036;
    entry.httpPort = 8000;
    std::optional<RecorderLoginDetails> details;
    if (loggedIn)
        details = RecorderLoginDetails{"NVR-Hall", config};

    const camInfo record = recorderRecord(entry, details);
    QCOMPARE(record.type, QStringLiteral("TVT"));
    QCOMPARE(record.mac, QStringLiteral("00:18:AE:0F:10:11"));
    QCOMPARE(record.ip, QStringLiteral("10.0.0.30"));
    QCOMPARE(record.netmask, QStringLiteral("255.255.0.0"));
    QCOMPARE(record.gateway, QStringLiteral("10.0.0.1"));
    QCOMPARE(record.version, QStringLiteral("-"));
    QCOMPARE(record.model, QString());
    QCOMPARE(record.httpPort, QStringLiteral("8000"));
    QCOMPARE(record.webPort, QStringLiteral("8000"));
    QCOMPARE(record.sdkPort, QStringLiteral("6036"));
    QTEST(record.name, "name");
    QTEST(record.dhcp, "dhcp");
}

QTEST_APPLESS_MAIN(TestVendorRecords)
#include "tst_vendorrecords.moc"
