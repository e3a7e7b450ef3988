/*
 * Checks the ENCP discovery code in two parts: the probe bytes that encp::buildDiscoveryProbe
 * produces, and how encp::parseReply turns a reply datagram plus the sender's address into a
 * record. encpReply builds a complete reply field by field. The tests use that reply whole, change
 * one byte or the MAC, or cut it short to see which fields still come through. The result is
 * checked for presence before any field is read, and in every case here the record's ip equals the
 * sender address passed in.
 */
#include "protocols/EncpProtocol.h"

#include <QtTest>

class TestEncpProtocol : public QObject
{
    Q_OBJECT

private slots:
    void probe();
    void fullReply();
    void cellinxMac();
    void cutReplies_data();
    void cutReplies();
};

namespace {

// Prefixes text with its length in one byte, which is how the reply lays out its string fields;
// "ET-ENC4" becomes the byte 7 followed by its seven characters. A text longer than 255 bytes
// would not fit in that byte.
QByteArray lengthPrefixed(const QByteArray& text)
{
    return char(text.size()) + text;
}

// Builds a complete reply of 99 bytes. Field offsets: the model starts at 17, the name at 25, the
// unused text at 38 and P at 45. The netmask sits at 49..52, the three 5-byte PPP strings start at
// 61, and Q is at 76. The default MAC begins 00407F; cellinxMac passes a different MAC to change
// the device family.
QByteArray encpReply(const QByteArray& mac = QByteArray::fromHex("00407F010203"))
{
    QByteArray d("ENCP");
    d += QByteArray::fromHex("0000000000"); // 4..8
    d += mac;                               // 9..14
    d += char(0);                           // 15: DHCP
    d += char(0);                           // 16
    d += lengthPrefixed("ET-ENC4");         // model
    d += lengthPrefixed("Gate Encoder");    // name
    d += lengthPrefixed("unused");
    d += QByteArray::fromHex("0A00000A"); // P: device address (not used)
    d += QByteArray::fromHex("00FFFFFF"); // netmask, last first: 255.255.255.0
    d += QByteArray::fromHex("0100A8C0"); // gateway: 192.168.0.1
    d += QByteArray::fromHex("08080808"); // dns: 8.8.8.8
    d += lengthPrefixed("pppu");
    d += lengthPrefixed("pppp");
    d += lengthPrefixed("ppps");
    d += QByteArray::fromHex("DC050000"); // Q: 1500
    d += char(1);                         // Q+4
    d += QByteArray::fromHex("04040808"); // Q+5: 8.8.4.4
    d += char(1);                         // Q+9
    d += QByteArray(6, '\0');             // Q+10..15
    d += QByteArray::fromHex("2A1F");     // Q+16: 7978
    d += QByteArray::fromHex("5000");     // Q+18: 80
    d += QByteArray::fromHex("030201");   // Q+20..22: version 1.2.3
    return d;
}

} // namespace

void TestEncpProtocol::probe()
{
    // Compared as hex text so that a failure prints readable bytes; the expected bytes are fixed
    // here, not computed.
    QCOMPARE(encp::buildDiscoveryProbe().toHex(), QByteArray("41444354050c0003ffe00000"));
}

void TestEncpProtocol::fullReply()
{
    // The address passed is the datagram's sender, and the record's ip is taken from it rather
    // than from the P field.
    const auto record = encp::parseReply(encpReply(), QHostAddress("192.168.0.77"));
    QVERIFY(record);
    QCOMPARE(record->type, QStringLiteral("ETRO"));
    QCOMPARE(record->mac, QStringLiteral("00:40:7F:01:02:03"));
    // Byte 15 set to 0 reads as DHCP on; the static case below sets it to 2.
    QCOMPARE(record->dhcp, QStringLiteral("true"));
    QCOMPARE(record->addressModeByte, 0);
    QCOMPARE(record->model, QStringLiteral("ET-ENC4"));
    QCOMPARE(record->name, QStringLiteral("Gate Encoder"));
    QCOMPARE(record->ip, QStringLiteral("192.168.0.77"));
    QCOMPARE(record->netmask, QStringLiteral("255.255.255.0"));
    QCOMPARE(record->gateway, QStringLiteral("192.168.0.1"));
    QCOMPARE(record->dns, QStringLiteral("8.8.8.8"));
    QCOMPARE(record->pppUser, QStringLiteral("pppu"));
    QCOMPARE(record->pppPassword, QStringLiteral("pppp"));
    QCOMPARE(record->pppService, QStringLiteral("ppps"));
    QCOMPARE(record->mtu, 1500u);
    QCOMPARE(record->manualDns, 1u);
    QCOMPARE(record->dnsServer, QStringLiteral("8.8.4.4"));
    QVERIFY(record->guestAllowed);
    QCOMPARE(record->videoPort, QStringLiteral("7978"));
    QCOMPARE(record->httpPort, QStringLiteral("80"));
    QCOMPARE(record->version, QStringLiteral("1.2.3"));
    QCOMPARE(record->uptime, QStringLiteral("-- --"));

    QByteArray staticReply = encpReply();
    // Only the mode byte changes, so any difference in dhcp comes from that byte alone.
    staticReply[15] = 2;
    QCOMPARE(encp::parseReply(staticReply, QHostAddress("10.0.0.1"))->dhcp, QStringLiteral("false"));
    // An IPv4-mapped IPv6 sender is reported in dotted IPv4 form.
    QCOMPARE(encp::parseReply(encpReply(), QHostAddress("::ffff:10.1.2.3"))->ip, QStringLiteral("10.1.2.3"));
}

void TestEncpProtocol::cellinxMac()
{
    // The same reply with a MAC beginning 000A61. The family becomes SB, the name is taken from
    // the model field and the version is reported as a dash.
    const auto record = encp::parseReply(encpReply(QByteArray::fromHex("000A61112233")), QHostAddress("10.0.0.5"));
    QVERIFY(record);
    QCOMPARE(record->type, QStringLiteral("SB"));
    QCOMPARE(record->mac, QStringLiteral("00:0A:61:11:22:33"));
    QCOMPARE(record->name, QStringLiteral("ET-ENC4"));
    QCOMPARE(record->version, QStringLiteral("-"));
}

void TestEncpProtocol::cutReplies_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("netmask");
    QTest::addColumn<QString>("version");

    const QByteArray full = encpReply();
    // Seventeen bytes keep the header, the MAC and both mode bytes; the model length of 200 then
    // claims far more than the five bytes that follow it.
    QByteArray lengthPastEnd = full.left(17);
    lengthPastEnd += char(200);
    lengthPastEnd += "short";
    QByteArray secondLengthPastEnd = full.left(26); // model "ET-ENC4" read, then a name length of 255
    secondLengthPastEnd += char(255);
    secondLengthPastEnd += "Gate";

    QTest::newRow("not ENCP") << QByteArray("ADCT0123456789abcdef") << false << ""
                              << ""
                              << "";
    // The probe this code sends is not an ENCP reply and must not be taken for a device.
    QTest::newRow("our own probe") << encp::buildDiscoveryProbe() << false << ""
                                   << ""
                                   << "";
    // Twelve bytes end inside the MAC at 9..14, which is too short for a record.
    QTest::newRow("cut inside the MAC") << full.left(12) << false << ""
                                        << ""
                                        << "";
    // Sixteen bytes hold the header, the MAC and the DHCP byte. That is enough for a record, with
    // the checked texts left empty.
    QTest::newRow("MAC and mode only") << full.left(16) << true << ""
                                       << ""
                                       << "";
    QTest::newRow("first length past the end") << lengthPastEnd << true << ""
                                               << ""
                                               << "";
    QTest::newRow("second length past the end") << secondLengthPastEnd << true << ""
                                                << ""
                                                << "";
    // 17 + 8 + 13 + 7 + 6 = 51 bytes. The fixed head and the model, name and unused texts end at
    // 45, P ends at 49, and two netmask bytes remain. So the name is read but the netmask is not.
    QTest::newRow("cut inside the netmask") << full.left(17 + 8 + 13 + 7 + 6) << true << "Gate Encoder"
                                            << ""
                                            << "";
    // Dropping the final byte loses the third version byte at Q+22; everything before it, the
    // netmask included, still parses.
    QTest::newRow("cut inside the version") << full.left(full.size() - 1) << true << "Gate Encoder"
                                            << "255.255.255.0"
                                            << "";
    QTest::newRow("whole") << full << true << "Gate Encoder"
                           << "255.255.255.0"
                           << "1.2.3";
}

void TestEncpProtocol::cutReplies()
{
    QFETCH(QByteArray, datagram);
    const auto record = encp::parseReply(datagram, QHostAddress("10.0.0.9"));
    // A case either yields no record, or a record whose available fields match. The ip is checked
    // on every stored record because it needs no datagram bytes.
    QTEST(bool(record), "stored");
    if (!record)
        return;
    QTEST(record->name, "name");
    QTEST(record->netmask, "netmask");
    QTEST(record->version, "version");
    QCOMPARE(record->ip, QStringLiteral("10.0.0.9"));
}

// No application object is created: parsing needs neither an event loop nor widgets.
QTEST_APPLESS_MAIN(TestEncpProtocol)
#include "tst_encpprotocol.moc"
