/*
 * Checks nasproto's discovery probe and how parseReply reads appliance replies built with
 * DatagramBuilder. reply() puts every field at a fixed offset: MAC at 72, model, class and
 * version, two 32-bit words at 224 and 228, four address texts from 232, and five 16-bit ports
 * from 360. The rows vary length, class, version and model to show how type, name and platform are
 * chosen. They also check how each field is read, the extra registration fields of a 659-byte
 * reply, and cut-off datagrams.
 */
#include "DatagramBuilder.h"
#include "protocols/NasProtocol.h"

#include <QtTest>

class TestNasProtocol : public QObject
{
    Q_OBJECT

private slots:
    void probe();
    void typeAndName_data();
    void typeAndName();
    void platform_data();
    void platform();
    void fields();
    void longReplyFields();
    void truncatedReplies_data();
    void truncatedReplies();
};

namespace {
// The builder is returned unbuilt, so callers can overwrite fields before build(). size sets the
// datagram length, which decides the short or long reading.
DatagramBuilder reply(int size, const QByteArray& deviceClass, const QByteArray& version, const QByteArray& model)
{
    DatagramBuilder d(size);
    d.text(72, "00:1C:27:AA:BB:CC")
        .text(96, model)
        .text(128, deviceClass)
        .text(192, version)
        .u32le(224, 1)
        .u32le(228, 1)
        .text(232, "192.168.1.50")
        .text(264, "255.255.255.0")
        .text(296, "192.168.1.1")
        .text(328, "192.168.1.2")
        .u16le(360, 80)
        .u16le(362, 9001)
        .u16le(364, 9002)
        .u16le(366, 9003)
        .u16le(368, 9004);
    return d;
}
} // namespace

void TestNasProtocol::probe()
{
    const QByteArray probe = nasproto::buildDiscoveryProbe();
    QCOMPARE(probe.size(), 371);
    QCOMPARE(probe.left(4).toHex(), QByteArray("03000000"));
    // After the 4 command bytes, all 367 remaining bytes of the 371-byte probe are zero.
    QCOMPARE(probe.mid(4), QByteArray(367, '\0'));
}

void TestNasProtocol::typeAndName_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");

    // A class containing "HDD" gives type DEVE, but "hdd" does not, so the match is
    // case-sensitive.
    QTest::newRow("HDD") << reply(371, "NAS-HDD-4", "A2.1", "TS-N4").build() << "DEVE"
                         << "Tessarin NAS";
    QTest::newRow("MINI") << reply(659, "TS-MINI", "1.0", "M1").build() << "MINI"
                          << "Tessarin MINI";
    QTest::newRow("iSCSI short") << reply(371, "RACK-iSCSI", "1.0", "R1").build() << "iSCSI"
                                 << "Tessarin NAS RACK";
    // The RACK name's capitalisation differs between a 371-byte reply and a longer one. A 500-byte
    // reply reads like 659.
    QTest::newRow("iSCSI long") << reply(659, "RACK-iSCSI", "1.0", "R1").build() << "iSCSI"
                                << "TessaRin NAS RACK";
    // A class that matches no rule gives type SB, and the model is used as the name.
    QTest::newRow("camera is SB named by model") << reply(371, "IPCAM", "A1.0", "QVC-D200").build() << "SB"
                                                 << "QVC-D200";
    QTest::newRow("class match is case-sensitive") << reply(371, "hdd", "A1.0", "X").build() << "SB"
                                                   << "X";
    QTest::newRow("other length is read as long") << reply(500, "RACK-iSCSI", "1.0", "R1").build() << "iSCSI"
                                                  << "TessaRin NAS RACK";
}

void TestNasProtocol::typeAndName()
{
    QFETCH(QByteArray, datagram);
    const auto record = nasproto::parseReply(datagram);
    QVERIFY(record);
    QTEST(record->type, "type");
    QTEST(record->name, "name");
}

void TestNasProtocol::platform_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("platform");

    // Version prefixes A1, A2, A4, S and P each map to a platform, and anything else, A3 included,
    // gives cpro. A model containing T209 or T211 gives en2M and T216 gives en1M whatever the
    // version. A 659-byte reply gets no platform at all.
    QTest::newRow("A1") << QByteArray("A1.2.3") << QByteArray("QVC-D1") << 371 << "amba2M";
    QTest::newRow("A2") << QByteArray("A2.0") << QByteArray("QVC-D1") << 371 << "amba4M";
    QTest::newRow("A4") << QByteArray("A4.0") << QByteArray("QVC-D1") << 371 << "ambaCaas";
    QTest::newRow("S") << QByteArray("S1.0") << QByteArray("QVC-D1") << 371 << "surround";
    QTest::newRow("P") << QByteArray("P1.0") << QByteArray("QVC-D1") << 371 << "harrow";
    QTest::newRow("other version") << QByteArray("3.0") << QByteArray("QVC-D1") << 371 << "cpro";
    QTest::newRow("A3 is not a rule") << QByteArray("A3.0") << QByteArray("QVC-D1") << 371 << "cpro";
    QTest::newRow("T209 whatever the version") << QByteArray("A2.0") << QByteArray("QVC-T209") << 371 << "en2M";
    QTest::newRow("T211") << QByteArray("S1.0") << QByteArray("T211X") << 371 << "en2M";
    QTest::newRow("T216") << QByteArray("A1.0") << QByteArray("QVC-T216") << 371 << "en1M";
    QTest::newRow("long replies have none") << QByteArray("A1.0") << QByteArray("QVC-T209") << 659 << "";
}

void TestNasProtocol::platform()
{
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, model);
    QFETCH(int, size);
    const auto record = nasproto::parseReply(reply(size, "IPCAM", version, model));
    QVERIFY(record);
    QTEST(record->platform, "platform");
}

void TestNasProtocol::fields()
{
    // Word 224 set to 2 reads as link speed 2 with an empty ipVersion, and word 228 set to 0 reads
    // as DHCP "false".
    const QByteArray datagram = reply(371, "HDD", "A2.5.1", "TS-N4").u32le(224, 2).u32le(228, 0).build();
    const auto nas = nasproto::parseReply(datagram);
    QVERIFY(nas);
    QCOMPARE(nas->mac, QStringLiteral("00:1C:27:AA:BB:CC"));
    QCOMPARE(nas->model, QStringLiteral("TS-N4"));
    QCOMPARE(nas->deviceClass, QStringLiteral("HDD"));
    QCOMPARE(nas->version, QStringLiteral("A2.5.1"));
    QCOMPARE(nas->platform, QStringLiteral("amba4M"));
    QCOMPARE(nas->dhcp, QStringLiteral("false"));
    QCOMPARE(nas->linkSpeedState, 2);
    QCOMPARE(nas->ipVersion, QString());
    QCOMPARE(nas->ip, QStringLiteral("192.168.1.50"));
    QCOMPARE(nas->netmask, QStringLiteral("255.255.255.0"));
    QCOMPARE(nas->gateway, QStringLiteral("192.168.1.1"));
    QCOMPARE(nas->dns, QStringLiteral("192.168.1.2"));
    QCOMPARE(nas->httpPort, QStringLiteral("80"));
    // httpPort and webPort are both read from the port at 360.
    QCOMPARE(nas->webPort, QStringLiteral("80"));
    QCOMPARE(nas->controlPort, QStringLiteral("9001"));
    QCOMPARE(nas->videoPort, QStringLiteral("9002"));
    QCOMPARE(nas->audioRxPort, QStringLiteral("9003"));
    QCOMPARE(nas->audioTxPort, QStringLiteral("9004"));
    QCOMPARE(nas->rawReply, datagram);
    QCOMPARE(nas->uptime, QStringLiteral("-- --"));

    // On a camera, word 224 of 0 reads as IPv6 with link speed 0, the default 1 reads as IPv4, and
    // word 228 of 1 reads as DHCP "true".
    const auto camera = nasproto::parseReply(reply(371, "IPCAM", "A1", "C").u32le(224, 0).build());
    QVERIFY(camera);
    QCOMPARE(camera->ipVersion, QStringLiteral("IPv6"));
    QCOMPARE(camera->dhcp, QStringLiteral("true"));
    QCOMPARE(camera->linkSpeedState, 0);
    QCOMPARE(nasproto::parseReply(reply(371, "IPCAM", "A1", "C").build())->ipVersion, QStringLiteral("IPv4"));
}

void TestNasProtocol::longReplyFields()
{
    // The registration texts sit at the same offsets the mini set message writes them.
    const QByteArray datagram = reply(659, "MINI", "1", "M")
                                    .text(371, "Installer Ltd")
                                    .text(403, "Company")
                                    .text(467, "Contact")
                                    .text(531, "a@b.example")
                                    .text(595, "+1 555")
                                    .build();
    const auto record = nasproto::parseReply(datagram);
    QVERIFY(record);
    QCOMPARE(record->registrant, QStringLiteral("Installer Ltd"));
    QCOMPARE(record->company, QStringLiteral("Company"));
    QCOMPARE(record->contact, QStringLiteral("Contact"));
    QCOMPARE(record->email, QStringLiteral("a@b.example"));
    QCOMPARE(record->phone, QStringLiteral("+1 555"));
}

void TestNasProtocol::truncatedReplies_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("httpPort");

    const QByteArray full = reply(659, "IPCAM", "A1", "C").build();
    QTest::newRow("empty") << QByteArray() << false << ""
                           << "";
    // 72 bytes end just before the MAC, so there is no record. The "no MAC text" row shows a
    // zeroed MAC also gives none.
    QTest::newRow("before the MAC") << full.left(72) << false << ""
                                    << "";
    // 236 bytes cut the IP text after four characters. The record keeps "192." and the unreached
    // port stays empty.
    QTest::newRow("inside the address") << full.left(236) << true << "192."
                                        << "";
    // 361 bytes hold only one byte of the 16-bit port at 360, so httpPort stays empty.
    QTest::newRow("inside the HTTP port") << full.left(361) << true << "192.168.1.50"
                                          << "";
    // The ports end at 370, so a 380-byte cut still reads port 80.
    QTest::newRow("long reply cut after the ports") << full.left(380) << true << "192.168.1.50"
                                                    << "80";
    QTest::newRow("no MAC text") << reply(371, "IPCAM", "A1", "C").text(72, QByteArray(24, '\0')).build() << false << ""
                                 << "";
}

void TestNasProtocol::truncatedReplies()
{
    QFETCH(QByteArray, datagram);
    const auto record = nasproto::parseReply(datagram);
    QTEST(bool(record), "stored");
    if (!record)
        return;
    QTEST(record->ip, "ip");
    QTEST(record->httpPort, "httpPort");
    // rawReply keeps the datagram exactly as received, cut or not.
    QCOMPARE(record->rawReply, datagram);
}

QTEST_APPLESS_MAIN(TestNasProtocol)
#include "tst_nasprotocol.moc"
