/*
 * Feeds recorded hostile inputs and inline edge cases to the reply parsers, the MAC and
 * device-address checks, the SDK message decoders, the bulk jobs and the snapshot thumbnail
 * decoder. Each test checks that the code refuses the input rather than producing a device, a URL
 * or an image from it. Files come from HOSTILE_DIR through hostile(), which ends the run with
 * qFatal when a file is missing, so an absent file cannot pass as a refusal. Several tests pair a
 * refusal with a nearly identical case that must be accepted, so a check that refused everything
 * would still fail.
 */
#include "devicelist/DeviceDetailRequests.h"
#include "operations/BulkStatus.h"
#include "operations/IpAssignmentJob.h"
#include "operations/PasswordChangeJob.h"
#include "protocols/DeviceAddress.h"
#include "protocols/EncpProtocol.h"
#include "protocols/HitronProtocol.h"
#include "protocols/NasProtocol.h"
#include "protocols/PravisProtocol.h"
#include "record/FamilyRules.h"
#include "record/MacAddress.h"
#include "sdk/LabMessages.h"
#include "sdk/LabWire.h"

#include <QtTest>

// What hostile devices sent, each kept as a file in hostile/: none of it may become a device, send a request to
// another host, convert an out-of-range number, or exhaust memory.
class TestHostileInput : public QObject
{
    Q_OBJECT

private slots:
    void usableMacs_data();
    void usableMacs();
    void junkIsNoDevice_data();
    void junkIsNoDevice();
    void addressesThatPointElsewhere_data();
    void addressesThatPointElsewhere();
    void deviceAddresses_data();
    void deviceAddresses();
    void sdkAnnouncementsOutOfRange_data();
    void sdkAnnouncementsOutOfRange();
    void nestedJsonIsRefused_data();
    void nestedJsonIsRefused();
    void jobsSendNothingToUnusableAddresses_data();
    void jobsSendNothingToUnusableAddresses();
    void cellinxOnlyByTheMacStart_data();
    void cellinxOnlyByTheMacStart();
    void hugeSnapshotIsRefused();
    void snapshotIsDecodedAtThumbnailSize();
};

namespace {

QByteArray hostile(const QString& name)
{
    QFile file(QStringLiteral(HOSTILE_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing hostile input %s", qPrintable(name));
    return file.readAll();
}

} // namespace

void TestHostileInput::usableMacs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("usable");
    // A usable MAC is six hex pairs joined by one kind of separator, colon or dash, in either
    // case. The locally administered bit is allowed. All-zero, all-FF and group addresses (lowest
    // bit of the first octet set, as in 01) are not.
    QTest::newRow("colons") << "00:1C:27:AA:00:01" << true;
    QTest::newRow("dashes, lower case") << "00-1c-27-aa-00-01" << true;
    QTest::newRow("locally administered") << "02:00:00:00:00:01" << true;
    QTest::newRow("all zero") << "00:00:00:00:00:00" << false;
    QTest::newRow("all FF") << "FF:FF:FF:FF:FF:FF" << false;
    QTest::newRow("group address") << "01:00:5E:00:00:FB" << false;
    QTest::newRow("mixed separators") << "00:1C-27:AA:00:01" << false;
    QTest::newRow("five pairs") << "00:1C:27:AA:00" << false;
    QTest::newRow("seven pairs") << "00:1C:27:AA:00:01:02" << false;
    QTest::newRow("not hex") << "00:1C:27:AA:00:0G" << false;
    QTest::newRow("no separators") << "001C27AA0001" << false;
    QTest::newRow("the NAS placeholder") << "-- --" << false;
    QTest::newRow("empty") << "" << false;
    // Fullwidth digits are refused, because only ASCII hex counts.
    QTest::newRow("fullwidth digits") << QString::fromUtf8("００:1C:27:AA:00:01") << false;
}

void TestHostileInput::usableMacs()
{
    QFETCH(QString, text);
    QFETCH(bool, usable);
    QCOMPARE(isUsableMac(text), usable);
}

void TestHostileInput::junkIsNoDevice_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("port");
    QTest::newRow("random bytes on the Pravis port") << "pravis-junk.bin"
                                                     << "pravis";
    QTest::newRow("Pravis reply with a broadcast MAC") << "pravis-broadcast-mac.bin"
                                                       << "pravis";
    QTest::newRow("Hitron reply with bytes for a MAC") << "hitron-junk-mac.bin"
                                                       << "hitron";
    QTest::newRow("NAS reply with bytes for a MAC") << "nas-junk-mac.bin"
                                                    << "nas";
    QTest::newRow("NAS reply with a zero MAC") << "nas-zero-mac.bin"
                                               << "nas";
}

void TestHostileInput::junkIsNoDevice()
{
    QFETCH(QString, file);
    QFETCH(QString, port);
    const QByteArray datagram = hostile(file);
    // The port column picks the parser; any value other than pravis and hitron goes to the NAS
    // parser.
    const auto record = port == "pravis"   ? pravis::parseReply(datagram)
                        : port == "hitron" ? hitron::parseReply(datagram)
                                           : nasproto::parseReply(datagram);
    // On failure the message shows the MAC the parser accepted.
    QVERIFY2(!record, qPrintable(record ? record->mac : QString()));
}

void TestHostileInput::addressesThatPointElsewhere_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("announced");
    // Both files announce an address text that a URL would read as another host, or as a port and
    // a path.
    QTest::newRow("user info names another host") << "pravis-address-elsewhere.bin"
                                                  << "10.77.1.40@evil.example";
    QTest::newRow("port and path") << "pravis-address-with-path.bin"
                                   << "10.0.0.1:81/cgi-bin/reboot.cgi?";
}

void TestHostileInput::addressesThatPointElsewhere()
{
    QFETCH(QString, file);
    QFETCH(QString, announced);
    const auto record = pravis::parseReply(hostile(file));
    QVERIFY(record);
    QCOMPARE(record->ip, announced); // kept as the device sent it
    QVERIFY(!deviceaddress::usable(record->ip));
    QVERIFY(!deviceaddress::httpUrl(record->ip, record->httpPort, QString()));
    // Each device family builds its own snapshot and uptime URLs, and all three must refuse the
    // same address.
    for (const QString& type : {QStringLiteral("SB"), QStringLiteral("QV"), QStringLiteral("DEVE")}) {
        // A fresh copy each time, so only the type differs between iterations.
        camInfo asFamily = *record;
        asFamily.type = type;
        QVERIFY(!detailrequests::snapshotUrl(asFamily, "admin", "secret"));
        QVERIFY(!detailrequests::uptimeUrl(asFamily, "admin", "secret"));
    }
}

void TestHostileInput::deviceAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("usable");
    // usable returns the canonical form: leading zeros are dropped from IPv4, and IPv6 is kept as
    // given. Anything with a port, user info, a zone, brackets, a space or extra text is refused.
    QTest::newRow("IPv4") << "10.77.1.40"
                          << "10.77.1.40";
    QTest::newRow("IPv4 with leading zeros") << "010.077.001.040"
                                             << "10.77.1.40";
    QTest::newRow("IPv6") << "fe80::21c:27ff:feaa:1"
                          << "fe80::21c:27ff:feaa:1";
    QTest::newRow("short IPv4") << "10.1"
                                << "";
    QTest::newRow("host name") << "evil.example"
                               << "";
    QTest::newRow("user info") << "10.77.1.40@evil.example"
                               << "";
    QTest::newRow("port") << "10.0.0.1:81"
                          << "";
    QTest::newRow("trailing space") << "10.0.0.1 "
                                    << "";
    QTest::newRow("command after &") << "10.0.0.1&calc"
                                     << "";
    QTest::newRow("IPv6 zone") << "fe80::1%eth0"
                               << "";
    QTest::newRow("bracketed IPv6") << "[fe80::1]"
                                    << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestHostileInput::deviceAddresses()
{
    QFETCH(QString, text);
    QFETCH(QString, usable);
    // value_or maps a refusal to the empty string that the table uses for it.
    QCOMPARE(deviceaddress::usable(text).value_or(QString()), usable);
    const auto url = deviceaddress::httpUrl(text, "8080", "/cgi-bin/x.cgi?a=1");
    // httpUrl must succeed exactly when the address is usable.
    QCOMPARE(bool(url), !usable.isEmpty());
    if (url) {
        // Compared as QHostAddress so that different IPv6 spellings compare by value.
        QCOMPARE(QHostAddress(url->host()), QHostAddress(usable));
        QCOMPARE(url->port(), 8080);
        // The query stays out of the path, so the ? was not folded into it.
        QCOMPARE(url->path(), QStringLiteral("/cgi-bin/x.cgi"));
        QVERIFY(url->userInfo().isEmpty());
    }
}

void TestHostileInput::sdkAnnouncementsOutOfRange_data()
{
    QTest::addColumn<QString>("file");
    // Each is refused for one field; the same announcement with that field fixed is taken.
    QTest::newRow("Cellinx flags 1e300") << "cellinx-flags-out-of-range.json";
    QTest::newRow("Cellinx number1 negative") << "cellinx-number1-negative.json";
    QTest::newRow("Cellinx port not whole") << "cellinx-port-fraction.json";
    QTest::newRow("recorder data port above 65535") << "recorder-dataport-too-big.json";
    QTest::newRow("MAC pair with a blank (found by fuzzing)") << "cellinx-mac-pair-with-blank.json";
}

void TestHostileInput::sdkAnnouncementsOutOfRange()
{
    QFETCH(QString, file);
    const auto message = labwire::decode(hostile(file));
    QVERIFY(message); // well-formed; only a number is out of range
    // The decoded object is refused by both the camera decoder and the recorder decoder.
    QVERIFY(!labmessages::cellinxCameraFrom(*message));
    QVERIFY(!labmessages::recorderEntryFrom(*message));

    // The same announcement with the number in range is taken.
    QJsonObject fixed = *message;
    // 80 is whole, positive and below 65536, so it fits every one of these fields.
    for (const char* key : {"flags", "number1", "port", "dataPort"})
        if (fixed.contains(QLatin1String(key)))
            fixed.insert(QLatin1String(key), 80);
    if (fixed.value("mac").toString().contains(' '))
        fixed.insert("mac", "00:0A:61:00:00:01");
    // Each file is either a camera or a recorder announcement, so one of the two decoders must
    // take it.
    QVERIFY(labmessages::cellinxCameraFrom(fixed) || labmessages::recorderEntryFrom(fixed));
}

void TestHostileInput::nestedJsonIsRefused_data()
{
    QTest::addColumn<QString>("file");
    // Qt 5.15's parser leaks on these (found by fuzzing); the sanitizer build's leak check runs this test.
    QTest::newRow("duplicate key, object first") << "labwire-duplicate-object-key.json";
    QTest::newRow("duplicate key, array first") << "labwire-duplicate-array-key.json";
    QTest::newRow("raw NULs in keys") << "labwire-raw-nul-in-keys.json";
}

void TestHostileInput::nestedJsonIsRefused()
{
    QFETCH(QString, file);
    // Both entry points must refuse the same bytes.
    QVERIFY(!labwire::decode(hostile(file)));
    QVERIFY(!labwire::decodeObject(hostile(file)));
    // Brackets and braces inside strings are text, not nesting.
    QVERIFY(labwire::decode("{\"op\":\"tvt.device\",\"name\":\"a{b}[c]\\\"{\"}"));
}

void TestHostileInput::jobsSendNothingToUnusableAddresses_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("job");
    QTest::newRow("SB factory reset") << "SB"
                                      << "reset";
    QTest::newRow("Hitron factory reset") << "HITRON"
                                          << "reset";
    QTest::newRow("Etrovision address") << "ETRO"
                                        << "address";
    QTest::newRow("SB password") << "SB"
                                 << "password";
    QTest::newRow("recorder password") << "TVT"
                                       << "password";
}

void TestHostileInput::jobsSendNothingToUnusableAddresses()
{
    QFETCH(QString, type);
    QFETCH(QString, job);
    // The ip carries user info naming another host, which deviceaddress::usable refuses.
    camInfo record;
    record.type = type;
    record.mac = QStringLiteral("00:1C:27:AA:00:01");
    record.ip = QStringLiteral("10.77.1.40@evil.example");
    record.webPort = QStringLiteral("80");
    // The refusal is decided before anything is sent, so it is there as soon as start() returns.
    if (job == "password") {
        PasswordChangeJob passwords;
        passwords.start({record}, {"admin", "admin123", "NewPass123", ""});
        // Notes are kept per MAC.
        QCOMPARE(passwords.note(record.mac), PasswordChangeJob::kAddressNotUsable);
        return;
    }
    IpAssignmentJob addresses;
    IpAssignmentJob::Settings settings;
    settings.mode = job == "reset" ? IpAssignmentJob::Mode::FactoryReset : IpAssignmentJob::Mode::StaticAddresses;
    settings.netmask = QStringLiteral("255.255.0.0");
    settings.gateway = QStringLiteral("10.77.0.254");
    addresses.start({{record, QStringLiteral("10.77.2.1")}}, settings);
    // The status is compared as an int against bulkstatus::Failed.
    QCOMPARE(addresses.status(record.mac), int(bulkstatus::Failed));
}

void TestHostileInput::cellinxOnlyByTheMacStart_data()
{
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<QString>("type");
    QTest::newRow("Cellinx") << QByteArray::fromHex("000a61000001") << "SB";
    // Found by fuzzing: the prefix matched anywhere in the MAC text.
    QTest::newRow("prefix inside the MAC") << QByteArray::fromHex("12000a610001") << "ETRO";
    QTest::newRow("another maker") << QByteArray::fromHex("000ee5090001") << "ETRO";
}

void TestHostileInput::cellinxOnlyByTheMacStart()
{
    QFETCH(QByteArray, mac);
    // ENCP reply: the 4-byte tag, five zero bytes, the six MAC bytes at offset 9, then 16 zero
    // bytes; every reply appears to come from 10.77.1.9.
    const QByteArray reply = QByteArray("ENCP") + QByteArray(5, '\0') + mac + QByteArray(16, '\0');
    const auto record = encp::parseReply(reply, QHostAddress(QStringLiteral("10.77.1.9")));
    QVERIFY(record);
    QTEST(record->type, "type");
    // isCellinxMac must agree with the chosen type, true only for SB.
    QCOMPARE(isCellinxMac(record->mac), record->type == QLatin1String("SB"));
}

void TestHostileInput::hugeSnapshotIsRefused()
{
    // The file is small on disk but declares 20000x20000 pixels; a full decode at 4 bytes per
    // pixel would need 1.6 billion bytes.
    const QByteArray png = hostile("snapshot-20000x20000.png");
    QVERIFY(png.size() < 100 * 1024);
    QVERIFY(!detailrequests::thumbnailImage(png, QSize(186, 122)));
}

void TestHostileInput::snapshotIsDecodedAtThumbnailSize()
{
    // A 1280x960 (4:3) image fitted into 186x122 is limited by height: 122 rows, and 122 × 4/3 ≈
    // 162.7 gives 162 columns, with nothing cropped.
    QImage snapshot(1280, 960, QImage::Format_RGB32);
    snapshot.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(snapshot.save(&buffer, "JPEG"));
    const auto image = detailrequests::thumbnailImage(jpeg, QSize(186, 122));
    QVERIFY(image);
    QCOMPARE(image->size(), QSize(162, 122)); // 4:3, whole
    // Bytes that are not an image are refused, and so is SVG, even at 40x30.
    QVERIFY(!detailrequests::thumbnailImage("not an image", QSize(186, 122)));
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\"><rect width=\"40\" "
                           "height=\"30\"/></svg>";
    QVERIFY(!detailrequests::thumbnailImage(svg, QSize(186, 122)));
}

QTEST_MAIN(TestHostileInput)
#include "tst_hostileinput.moc"
