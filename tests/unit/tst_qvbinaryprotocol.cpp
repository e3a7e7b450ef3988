/*
 * Checks how qvbinary builds probes and parses replies. sequenceText, probeChecksum and
 * buildDiscoveryProbe are checked against fixed bytes and against arithmetic on the counter and
 * MAC. fullReply lays out a 1024-byte reply whose payload fields sit at P plus an offset. Rows
 * overwrite single fields to show which key decides type and name, which fallbacks apply when a
 * first field is empty, and which cut or garbage datagrams yield no record.
 */
#include "DatagramBuilder.h"
#include "protocols/QvBinaryProtocol.h"

#include <QtTest>

class TestQvBinaryProtocol : public QObject
{
    Q_OBJECT

private slots:
    void sequenceText_data();
    void sequenceText();
    void checksum_data();
    void checksum();
    void probeLayout();
    void parseReply_data();
    void parseReply();
    void shortAndGarbageReplies_data();
    void shortAndGarbageReplies();
};

void TestQvBinaryProtocol::sequenceText_data()
{
    // The 8-character text is read as hex. The counter's hex digits are padded to an even count,
    // placed first, and zero-filled to 4 bytes. So 5 gives 05000000, but 0x123 gives 01230000 and
    // 0x1234 gives 12340000, with no byte reversal.
    QTest::addColumn<quint32>("counter");
    QTest::addColumn<QByteArray>("wireBytes");
    QTest::newRow("zero") << 0u << QByteArray::fromHex("00000000");
    QTest::newRow("five is little-endian") << 5u << QByteArray::fromHex("05000000");
    QTest::newRow("255") << 255u << QByteArray::fromHex("ff000000");
    QTest::newRow("0x123 padded to even digits") << 0x123u << QByteArray::fromHex("01230000");
    QTest::newRow("0x1234 digits first") << 0x1234u << QByteArray::fromHex("12340000");
    QTest::newRow("eight digits") << 0x12345678u << QByteArray::fromHex("12345678");
}

void TestQvBinaryProtocol::sequenceText()
{
    QFETCH(quint32, counter);
    QFETCH(QByteArray, wireBytes);
    const QString text = qvbinary::sequenceText(counter);
    QCOMPARE(text.size(), 8);
    QCOMPARE(QByteArray::fromHex(text.toLatin1()), wireBytes);
}

void TestQvBinaryProtocol::checksum_data()
{
    QTest::addColumn<quint32>("counter");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<int>("expected");
    // The rows follow one formula: counter low byte minus 5, plus the six MAC bytes, minus 109,
    // taken mod 256. For example, 0 - 5 + 255 - 109 = 141 = 0x8D, and 0 - 5 + 0 - 109 = -114,
    // which wraps to 142.
    QTest::newRow("counter 0") << 0u << "00:11:22:33:44:55" << 0x8D;
    QTest::newRow("only the low byte counts") << 0x100u << "00:11:22:33:44:55" << 0x8D;
    QTest::newRow("wraps below zero") << 0u << "00:00:00:00:00:00" << ((256 - 114) & 0xFF);
    QTest::newRow("wraps above 255") << 0xFFu << "FF:FF:FF:FF:FF:FF" << ((0xFF - 5 + 6 * 0xFF - 109) & 0xFF);
    QTest::newRow("lower-case mac") << 5u << "aa:bb:cc:dd:ee:ff"
                                    << ((5 - 5 + 0xAA + 0xBB + 0xCC + 0xDD + 0xEE + 0xFF - 109) & 0xFF);
}

void TestQvBinaryProtocol::checksum()
{
    QFETCH(quint32, counter);
    QFETCH(QString, mac);
    QFETCH(int, expected);
    QCOMPARE(int(qvbinary::probeChecksum(counter, mac)), expected);
}

void TestQvBinaryProtocol::probeLayout()
{
    // A 48-byte header followed by 976 zeros. The counter is at 8, the MAC bytes at 16, and the
    // checksum is repeated at 46 and 47.
    const QByteArray probe = qvbinary::buildDiscoveryProbe(0, QStringLiteral("00:11:22:33:44:55"));
    QCOMPARE(probe.size(), 1024);
    const QByteArray expectedHeader = QByteArray::fromHex("b6af4e46"
                                                          "00000000"
                                                          "00000000"
                                                          "0100"
                                                          "0100"
                                                          "001122334455"
                                                          "000000000000"
                                                          "42000000"
                                                          "51"
                                                          "00000000000000000000000000"
                                                          "8d8d");
    QCOMPARE(probe.left(48).toHex(), expectedHeader.toHex());
    QCOMPARE(probe.mid(48), QByteArray(976, '\0'));

    const QByteArray fifth = qvbinary::buildDiscoveryProbe(5, QStringLiteral("00:11:22:33:44:55"));
    QCOMPARE(fifth.mid(8, 4).toHex(), QByteArray("05000000"));
    // Counter 5 raises the checksum by 5 to 0x92, and both checksum bytes still match.
    QCOMPARE(quint8(fifth.at(46)), quint8(0x8D + 5));
    QCOMPARE(fifth.at(46), fifth.at(47));
}

namespace {
constexpr int P = qvbinary::kHeaderSize; // payload offsets are relative to the header's end

DatagramBuilder fullReply()
{
    DatagramBuilder d(1024);
    d.text(P + 0, "192.168.0.20")
        .text(P + 16, "SECONDKEY")
        .text(P + 80, "D")
        .text(P + 82, "pppuser")
        .text(P + 114, "ppppass")
        .text(P + 146, "10.0.0.9")
        .text(P + 162, "255.255.255.0")
        .text(P + 178, "00:1C:27:01:02:03")
        .text(P + 198, "192.168.0.1")
        .text(P + 214, "8.8.8.8")
        .text(P + 230, "8.8.4.4")
        .text(P + 246, "0001")
        .text(P + 250, "2")
        .text(P + 254, "ddnsid")
        .text(P + 286, "ddnspw")
        .text(P + 318, "ddns.example")
        .u16le(P + 382, 7001)
        .u16le(P + 384, 7002)
        .u16le(P + 386, 7003)
        .u16le(P + 388, 7004)
        .u16le(P + 390, 8080)
        .u16le(P + 392, 7005)
        .bytes(P + 394, {0x01, 0x02, 0x03, 0x04})
        .bytes(P + 398, {0x0A, 0x00, 0x01, 0x02})
        .text(P + 411, "QVC-B201");
    return d;
}
} // namespace

void TestQvBinaryProtocol::parseReply_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("dhcp");

    QTest::newRow("first places") << fullReply().build() << "QV"
                                  << "QVC-B201"
                                  << "192.168.0.20"
                                  << "2.1.0.10"
                                  << "true";
    // Emptying either the model key or the address at P+0 switches both the name and the ip
    // together, to the texts at P+16 and P+146.
    QTest::newRow("empty model key takes both second places")
        << fullReply().text(P + 411, QByteArray(32, '\0')).build() << "QV"
        << "SECONDKEY"
        << "10.0.0.9"
        << "2.1.0.10"
        << "true";
    QTest::newRow("empty address takes both second places")
        << fullReply().text(P + 0, QByteArray(15, 0)).build() << "QV"
        << "SECONDKEY"
        << "10.0.0.9"
        << "2.1.0.10"
        << "true";
    // Keys KRX16, KRX09 and KRX12 give type RORAR with a name built from the channel count. A key
    // containing KVP gives RORAR but keeps the key as its name.
    QTest::newRow("KRX16 recorder") << fullReply().text(P + 411, "KRX16").build() << "RORAR"
                                    << "KRYX IP PLUS 16CH"
                                    << "192.168.0.20"
                                    << "2.1.0.10"
                                    << "true";
    QTest::newRow("KRX09") << fullReply().text(P + 411, "KRX09").build() << "RORAR"
                           << "KRYX IP PLUS 9CH"
                           << "192.168.0.20"
                           << "2.1.0.10"
                           << "true";
    QTest::newRow("KRX12") << fullReply().text(P + 411, "KRX12").build() << "RORAR"
                           << "KRYX IP PLUS 12CH"
                           << "192.168.0.20"
                           << "2.1.0.10"
                           << "true";
    QTest::newRow("KVP keeps its key as name") << fullReply().text(P + 411, "NVR-KVP08").build() << "RORAR"
                                               << "NVR-KVP08"
                                               << "192.168.0.20"
                                               << "2.1.0.10"
                                               << "true";
    // Version bytes are read unsigned and in reverse, so C8 FF 80 00 gives 0.128.255.200.
    QTest::newRow("byte C8 is 200, never negative")
        << fullReply().bytes(P + 398, {0xC8, 0xFF, 0x80, 0x00}).build() << "QV"
        << "QVC-B201"
        << "192.168.0.20"
        << "0.128.255.200"
        << "true";
    // Any address mode other than "D" gives DHCP "false".
    QTest::newRow("address mode other than D") << fullReply().text(P + 80, "S").build() << "QV"
                                               << "QVC-B201"
                                               << "192.168.0.20"
                                               << "2.1.0.10"
                                               << "false";
}

void TestQvBinaryProtocol::parseReply()
{
    QFETCH(QByteArray, datagram);
    const auto record = qvbinary::parseReply(datagram);
    QVERIFY(record);
    QTEST(record->type, "type");
    QTEST(record->name, "name");
    // model always equals name, and secondVersion always equals version.
    QCOMPARE(record->model, record->name);
    QTEST(record->ip, "ip");
    QTEST(record->version, "version");
    QCOMPARE(record->secondVersion, record->version);
    QTEST(record->dhcp, "dhcp");
    QCOMPARE(record->mac, QStringLiteral("00:1C:27:01:02:03"));
    QCOMPARE(record->netmask, QStringLiteral("255.255.255.0"));
    QCOMPARE(record->gateway, QStringLiteral("192.168.0.1"));
    QCOMPARE(record->dns, QStringLiteral("8.8.8.8"));
    QCOMPARE(record->altDns, QStringLiteral("8.8.4.4"));
    QCOMPARE(record->firstVersion, QStringLiteral("4.3.2.1"));
    QCOMPARE(record->commandPort, QStringLiteral("7001"));
    QCOMPARE(record->livePort, QStringLiteral("7002"));
    QCOMPARE(record->audioPort, QStringLiteral("7003"));
    QCOMPARE(record->downloadPort, QStringLiteral("7004"));
    QCOMPARE(record->httpPort, QStringLiteral("8080"));
    QCOMPARE(record->webPort, QStringLiteral("8080"));
    QCOMPARE(record->recordingPort, QStringLiteral("7005"));
    QCOMPARE(record->pppUser, QStringLiteral("pppuser"));
    QCOMPARE(record->pppPassword, QStringLiteral("ppppass"));
    QVERIFY(record->ddnsEnabled);
    QCOMPARE(record->ddnsId, QStringLiteral("ddnsid"));
    QCOMPARE(record->ddnsServer, QStringLiteral("ddns.example"));
    QCOMPARE(record->uptime, QStringLiteral("-- --"));
    QCOMPARE(record->status, 0u);
}

void TestQvBinaryProtocol::shortAndGarbageReplies_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("httpPort");
    QTest::addColumn<QString>("version");

    QTest::newRow("empty datagram") << QByteArray() << false << ""
                                    << "";
    QTest::newRow("header only") << fullReply().build().left(48) << false << ""
                                 << "";
    // The probe's payload is all zeros and has no MAC text, so the parser does not record its own
    // probe.
    QTest::newRow("our own probe") << qvbinary::buildDiscoveryProbe(7, "00:11:22:33:44:55") << false << ""
                                   << "";
    QTest::newRow("cut inside the MAC text is no device") << fullReply().build().left(P + 178 + 8) << false << ""
                                                          << "";
    // A cut at P+391 holds only one byte of the port at P+390, so the record exists but httpPort
    // is empty.
    QTest::newRow("cut inside the HTTP port") << fullReply().build().left(P + 391) << true << ""
                                              << "";
    // Cutting at P+400 keeps the port but leaves only two bytes of the version at P+398, so
    // version stays empty.
    QTest::newRow("cut inside the second version") << fullReply().build().left(P + 400) << true << "8080"
                                                   << "";
    // Forty 'A' bytes with no NUL inside the MAC field give no record.
    QTest::newRow("unterminated MAC text is no MAC")
        << fullReply().text(P + 178, QByteArray(40, 'A')).build() << false << ""
        << "";
    // 2048 hex characters give 1024 bytes of 0xFF.
    QTest::newRow("all bytes FF") << QByteArray::fromHex(QByteArray(2048, 'f')) << false << ""
                                  << "";
}

void TestQvBinaryProtocol::shortAndGarbageReplies()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, stored);
    const auto record = qvbinary::parseReply(datagram);
    QCOMPARE(bool(record), stored);
    if (!record)
        return;
    // The MAC field runs from P+178 to P+198, so a stored MAC is never longer than 20 characters.
    QVERIFY(record->mac.size() <= 20);
    QTEST(record->httpPort, "httpPort");
    QTEST(record->version, "version");
}

// Only byte arrays are built and parsed, so no QApplication is created.
QTEST_APPLESS_MAIN(TestQvBinaryProtocol)
#include "tst_qvbinaryprotocol.moc"
