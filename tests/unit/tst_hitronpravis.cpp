/*
 * Checks the Hitron and Pravis discovery probes byte for byte, and how hitron::parseReply and
 * pravis::parseReply turn reply datagrams into device records. hitronDatagram and pravisDatagram
 * each build one complete reply. Data rows vary only the Hitron port selector or the Pravis name
 * and mode. The CutShort tests truncate the same datagrams to show how many bytes each parser
 * needs and which fields fall back to empty or default text. Some expected values, such as the
 * gateways, are not in the datagram at all and show what the parsers derive.
 */
#include "DatagramBuilder.h"
#include "protocols/HitronProtocol.h"
#include "protocols/PravisProtocol.h"

#include <QtTest>

// The Hitron and Pravis replies: fixed layouts of text fields.
class TestHitronPravis : public QObject
{
    Q_OBJECT

private slots:
    void probes();
    void hitronReply_data();
    void hitronReply();
    void hitronCutShort();
    void pravisReply_data();
    void pravisReply();
    void pravisCutShort();
};

namespace {
// Hitron reply: MAC 132, IP 152, first port 184, version 240, selector 400, second port 408, name
// 448, a flag at 660 and netmask 676.
DatagramBuilder hitronDatagram(const QByteArray& selector)
{
    DatagramBuilder d(740);
    d.text(132, "00:1b:2c:3d:4e:5f")
        .text(152, "192.168.1.77")
        .text(184, "80")
        .text(240, "HT-3.1.4")
        .text(400, selector)
        .text(408, "443")
        .text(448, "QVC-H100 Dome")
        .text(660, "0")
        .text(676, "255.255.0.0");
    return d;
}

DatagramBuilder pravisDatagram(const QByteArray& name, quint32 mode)
{
    // Pravis reply of 892 bytes: name text at 48, four raw version bytes at 116, six raw MAC bytes
    // at 292, a big-endian mode at 300, IP text at 304, a text at 368 that no expected field
    // contains, and a big-endian word at 496 whose low 16 bits, 0x1F90, are 8080.
    DatagramBuilder d(892);
    d.text(48, name)
        .bytes(116, {0x01, 0x02, 0x03, 0x04})
        .bytes(292, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e})
        .u32be(300, mode)
        .text(304, "10.20.30.40")
        .text(368, "ignored")
        .u32be(496, 0x00AB1F90);
    return d;
}
} // namespace

void TestHitronPravis::probes()
{
    const QByteArray hitronProbe = hitron::buildDiscoveryProbe();
    QCOMPARE(hitronProbe.size(), 740);
    // e8030000 read little-endian is 1000; the remaining 736 bytes must be zero.
    QCOMPARE(hitronProbe.left(4).toHex(), QByteArray("e8030000"));
    QCOMPARE(hitronProbe.mid(4), QByteArray(736, '\0'));
    const QByteArray pravisProbe = pravis::buildDiscoveryProbe();
    QCOMPARE(pravisProbe.size(), 112);
    QCOMPARE(pravisProbe.left(8).toHex(), QByteArray("5a3f000040000000"));
    QCOMPARE(pravisProbe.mid(8), QByteArray(104, '\0'));
}

void TestHitronPravis::hitronReply_data()
{
    QTest::addColumn<QByteArray>("selector");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("https");
    QTest::newRow("selector 1 takes the second port") << QByteArray("1") << "443" << true;
    QTest::newRow("selector 0 takes the first port") << QByteArray("0") << "80" << false;
    QTest::newRow("empty selector") << QByteArray() << "80" << false;
    // The selector is matched as the whole text "1": "10" and an empty field both fall back to the
    // port at 184.
    QTest::newRow("selector 10 is not 1") << QByteArray("10") << "80" << false;
}

void TestHitronPravis::hitronReply()
{
    QFETCH(QByteArray, selector);
    const auto record = hitron::parseReply(hitronDatagram(selector));
    QVERIFY(record);
    QCOMPARE(record->type, QStringLiteral("HITRON"));
    QCOMPARE(record->mac, QStringLiteral("00:1B:2C:3D:4E:5F"));
    QCOMPARE(record->ip, QStringLiteral("192.168.1.77"));
    // The datagram holds no gateway; the expected value is the IP's first three octets followed by
    // .1.
    QCOMPARE(record->gateway, QStringLiteral("192.168.1.1"));
    QCOMPARE(record->version, QStringLiteral("HT-3.1.4"));
    QCOMPARE(record->name, QStringLiteral("QVC-H100 Dome"));
    QCOMPARE(record->model, record->name);
    QCOMPARE(record->dhcp, QStringLiteral("false"));
    QCOMPARE(record->netmask, QStringLiteral("255.255.0.0"));
    QTEST(record->httpPort, "port");
    QCOMPARE(record->webPort, record->httpPort);
    QTEST(record->httpsEnabled, "https");
}

void TestHitronPravis::hitronCutShort()
{
    const QByteArray full = hitronDatagram("1").text(660, "1");
    // 132 bytes end before the MAC field, so the reply is refused.
    QVERIFY(!hitron::parseReply(full.left(132)));
    const auto cut = hitron::parseReply(full.left(460));
    QVERIFY(cut);
    // The 460-byte cut keeps only 12 bytes of the name at 448.
    QCOMPARE(cut->name, QStringLiteral("QVC-H100 Dom").left(12));
    QCOMPARE(cut->netmask, QString());
    QCOMPARE(cut->dhcp, QStringLiteral("true"));
    QCOMPARE(hitron::parseReply(full)->dhcp, QStringLiteral("true"));
    // When the IP text is not an address, no gateway is derived.
    QCOMPARE(hitron::parseReply(hitronDatagram("0").text(152, "not-an-address"))->gateway, QString());
}

void TestHitronPravis::pravisReply_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<quint32>("mode");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<QString>("dhcp");
    // Modes 4 and 6 give DHCP "true"; modes 3, 7 and 0 give "false".
    QTest::newRow("plain box, mode 4") << QByteArray("PRV-4CH") << 4u << "PRV-4CH"
                                       << "true";
    QTest::newRow("mode 6") << QByteArray("PRV-4CH") << 6u << "PRV-4CH"
                            << "true";
    QTest::newRow("mode 3") << QByteArray("PRV-4CH") << 3u << "PRV-4CH"
                            << "false";
    QTest::newRow("mode 7") << QByteArray("PRV-4CH") << 7u << "PRV-4CH"
                            << "false";
    // The name "HD COMPRESSOR 16" is reported as "QV-RPHD16", while PRV-4CH is kept as sent.
    QTest::newRow("compressor") << QByteArray("HD COMPRESSOR 16") << 0u << "QV-RPHD16"
                                << "false";
}

void TestHitronPravis::pravisReply()
{
    QFETCH(QByteArray, name);
    QFETCH(quint32, mode);
    const auto record = pravis::parseReply(pravisDatagram(name, mode));
    QVERIFY(record);
    QCOMPARE(record->type, QStringLiteral("PRAVIS"));
    QTEST(record->name, "expectedName");
    QCOMPARE(record->model, record->name);
    QTEST(record->dhcp, "dhcp");
    QCOMPARE(record->version, QStringLiteral("1.2.0.3.4"));
    QCOMPARE(record->mac, QStringLiteral("00:1A:2B:3C:4D:5E"));
    QCOMPARE(record->ip, QStringLiteral("10.20.30.40"));
    QCOMPARE(record->httpPort, QStringLiteral("8080"));
    QCOMPARE(record->webPort, QStringLiteral("8080"));
    QCOMPARE(record->netmask, QStringLiteral("255.255.255.0"));
    QCOMPARE(record->gateway, QStringLiteral("10.20.30.1"));
    QCOMPARE(record->uptime, QStringLiteral("--"));
}

void TestHitronPravis::pravisCutShort()
{
    const QByteArray full = pravisDatagram("PRV", 4);
    // The MAC at 292..297 needs 298 bytes, so 297 is refused and 300 is accepted. In the 300-byte
    // cut the mode, IP and port are missing, which gives DHCP "false", an empty IP and gateway,
    // and port "0".
    QVERIFY(!pravis::parseReply(QByteArray()));
    QVERIFY(!pravis::parseReply(full.left(297)));
    const auto cut = pravis::parseReply(full.left(300));
    QVERIFY(cut);
    QCOMPARE(cut->mac, QStringLiteral("00:1A:2B:3C:4D:5E"));
    QCOMPARE(cut->ip, QString());
    QCOMPARE(cut->dhcp, QStringLiteral("false"));
    QCOMPARE(cut->httpPort, QStringLiteral("0"));
    QCOMPARE(cut->gateway, QString());
    // Trailing bytes past the 892 do not change the port.
    const auto longer = pravis::parseReply(full + QByteArray(100, 'x'));
    QVERIFY(longer);
    QCOMPARE(longer->httpPort, QStringLiteral("8080"));
}

QTEST_APPLESS_MAIN(TestHitronPravis)
#include "tst_hitronpravis.moc"
