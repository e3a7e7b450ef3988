#include "DatagramBuilder.h"
#include "protocols/NasProtocol.h"
#include "protocols/QvConfigFrames.h"
#include "protocols/TextProtocol.h"

#include <QtTest>

// Configuration messages of the text, binary and NAS protocols, byte for byte.
class TestConfigMessages : public QObject
{
    Q_OBJECT

private slots:
    void textSetMessage_data();
    void textSetMessage();
    void textFieldsThatBreakTheLine_data();
    void textFieldsThatBreakTheLine();
    void qvRebootFrame_data();
    void qvRebootFrame();
    void qvSetFrame();
    void qvFieldLimits_data();
    void qvFieldLimits();
    void nasSetMessage();
    void nasCommandMessages_data();
    void nasCommandMessages();
    void nasCredentialLimits_data();
    void nasCredentialLimits();
    void nasAnswers_data();
    void nasAnswers();
};

void TestConfigMessages::textSetMessage_data()
{
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<bool>("withCredentials");
    QTest::addColumn<QByteArray>("message");
    const QByteArray head = "source=127.0.0.1&dest=00:aa:bb:cc:dd:ee";
    QTest::newRow("DHCP with nonce") << true << true
                                     << head + "&action=setdhcpip&name=Gate&user=root&pass=pelto&auth=83Kp27vN591";
    QTest::newRow("static with nonce")
        << false << true
        << head + "&action=setstaticip&name=Gate&ipaddress=10.0.0.5&netmask=255.255.0.0&gateway=10.0.0.1&user=root"
                  "&pass=pelto&auth=83Kp27vN591";
    QTest::newRow("DHCP without nonce") << true << false << head + "&action=setdhcpip&name=Gate";
    QTest::newRow("static without nonce")
        << false << false
        << head + "&action=setstaticip&name=Gate&ipaddress=10.0.0.5&netmask=255.255.0.0&gateway=10.0.0.1";
}

void TestConfigMessages::textSetMessage()
{
    QFETCH(bool, dhcp);
    QFETCH(bool, withCredentials);
    textproto::SetRequest request;
    request.mac = "00:aa:bb:cc:dd:ee"; // exactly as the camera spelled it
    request.name = "Gate";
    request.dhcp = dhcp;
    request.ip = "10.0.0.5";
    request.netmask = "255.255.0.0";
    request.gateway = "10.0.0.1";
    request.withCredentials = withCredentials;
    request.user = "root";
    request.password = "pelto";
    QTEST(textproto::buildSetMessage(request), "message");
    QVERIFY(!textproto::fieldBreakingMessage(request));
}

void TestConfigMessages::textFieldsThatBreakTheLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("withCredentials");
    QTest::addColumn<QString>("field");
    QTest::newRow("ampersand in the name") << "A&action=reset"
                                           << "p" << true << "name";
    QTest::newRow("equals in the password") << "A"
                                            << "p=w" << true << "pass";
    QTest::newRow("password not carried") << "A"
                                          << "p=w&x" << false << "";
    QTest::newRow("name outside Latin-1") << QString::fromUtf8("東京") << "p" << true << "name";
    QTest::newRow("Latin-1 accents are fine") << QString::fromUtf8("Café") << "p" << true << "";
}

void TestConfigMessages::textFieldsThatBreakTheLine()
{
    textproto::SetRequest request;
    request.mac = "00:11:22:33:44:55";
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, withCredentials);
    request.name = name;
    request.password = password;
    request.withCredentials = withCredentials;
    QTEST(textproto::fieldBreakingMessage(request).value_or(QString()), "field");
}

void TestConfigMessages::qvRebootFrame_data()
{
    QTest::addColumn<quint32>("sequence");
    QTest::addColumn<QByteArray>("sequenceBytes");
    QTest::addColumn<int>("checksum");
    QTest::newRow("sequence 5") << 5u << QByteArray::fromHex("05000000") << 0x92;
    QTest::newRow("checksum below 0x10") << 125u << QByteArray::fromHex("7d000000") << 0x0a;
    QTest::newRow("sequence 0x1234") << 0x1234u << QByteArray::fromHex("12340000") << ((0x92 - 5 + 0x12 + 0x34) & 0xFF);
}

void TestConfigMessages::qvRebootFrame()
{
    QFETCH(quint32, sequence);
    QFETCH(QByteArray, sequenceBytes);
    QFETCH(int, checksum);
    const QByteArray frame = qvconfig::buildRebootFrame({sequence, "aa:bb:cc:dd:ee:ff", "00:11:22:33:44:55"});
    QCOMPARE(frame.size(), 1024);
    const QByteArray expected = QByteArray::fromHex("b6af4e46"
                                                    "00000000") +
                                sequenceBytes +
                                QByteArray::fromHex("0100"
                                                    "0100"
                                                    "aabbccddeeff"
                                                    "001122334455"
                                                    "52000000"
                                                    "46"
                                                    "00000000000000000000000000") +
                                QByteArray(2, char(checksum)) + QByteArray(976, '\0');
    QCOMPARE(frame.toHex(), expected.toHex());
}

void TestConfigMessages::qvSetFrame()
{
    qvconfig::SetConfiguration s;
    s.model = "  QVC-B201 ";
    s.addressMode = 'S';
    s.pppId = "pppid";
    s.ip = "10.1.2.3";
    s.netmask = "255.255.0.0";
    s.macText = "00:11:22:33:44:55";
    s.gateway = "10.1.0.1";
    s.primaryDns = "8.8.8.8";
    s.ddnsEnabled = true;
    s.ddnsIndex = 3;
    s.ddnsVideoServer = "cam.example";
    s.commandPort = 7001;
    s.httpPort = 8080;
    s.recordingPort = 7005;
    s.firstVersion = "4.3.2.1";
    s.secondVersion = "2.1.0.200";
    const QByteArray frame = qvconfig::buildSetConfigurationFrame({5, "aa:bb:cc:dd:ee:ff", s.macText}, s);
    QCOMPARE(frame.size(), 1024);
    QCOMPARE(frame.mid(4, 4).toHex(), QByteArray("9a010000"));
    QCOMPARE(frame.mid(28, 4).toHex(), QByteArray("43000000"));
    QCOMPARE(quint8(frame.at(46)), qvconfig::frameChecksum(frame));
    QCOMPARE(frame.at(46), frame.at(47));
    const QByteArray p = frame.mid(48);
    QCOMPARE(p.left(16), QByteArray(16, '\0'));
    QCOMPARE(p.mid(16, 64), QByteArray("QVC-B201") + QByteArray(56, '\0')); // trimmed
    QCOMPARE(p.mid(80, 2), QByteArray("S\0", 2));
    QCOMPARE(p.mid(82, 32), QByteArray("pppid") + QByteArray(27, '\0'));
    QCOMPARE(p.mid(146, 16), QByteArray("10.1.2.3") + QByteArray(8, '\0'));
    QCOMPARE(p.mid(178, 20), QByteArray("00:11:22:33:44:55\0\0\0", 20));
    QCOMPARE(p.mid(214, 16), QByteArray("8.8.8.8") + QByteArray(9, '\0'));
    QCOMPARE(p.mid(230, 16), QByteArray(16, '\0')); // no alternate DNS
    QCOMPARE(p.mid(246, 4).toHex(), QByteArray("01000000"));
    QCOMPARE(p.mid(250, 4).toHex(), QByteArray("03000000"));
    QCOMPARE(p.mid(382, 2).toHex(), QByteArray("591b"));
    QCOMPARE(p.mid(390, 2).toHex(), QByteArray("901f"));
    QCOMPARE(p.mid(392, 2).toHex(), QByteArray("5d1b"));
    QCOMPARE(p.mid(394, 8).toHex(), QByteArray("01020304c8000102"));
    QCOMPARE(p.mid(402), QByteArray(976 - 402, '\0'));

    s.ddnsEnabled = false;
    s.addressMode = 'D';
    const QByteArray dhcp = qvconfig::buildSetConfigurationFrame({5, "aa:bb:cc:dd:ee:ff", s.macText}, s);
    QCOMPARE(dhcp.mid(48 + 246, 4), QByteArray(4, '\0'));
    QCOMPARE(dhcp.at(48 + 80), 'D');
}

void TestConfigMessages::qvFieldLimits_data()
{
    QTest::addColumn<QString>("pppId");
    QTest::addColumn<QString>("videoServer");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("limit");
    QTest::newRow("fits exactly") << QString(32, 'a') << QString(64, 'v') << "" << 0;
    QTest::newRow("one byte too many") << QString(33, 'a') << ""
                                       << "PPPoE ID" << 32;
    QTest::newRow("white space is trimmed first") << " " + QString(32, 'a') + " "
                                                  << ""
                                                  << "" << 0;
    QTest::newRow("UTF-8 counts bytes") << QString(17, QChar(0xE9)) << ""
                                        << "PPPoE ID" << 32;
    QTest::newRow("video server") << "" << QString(65, 'v') << "VideoServer Name" << 64;
}

void TestConfigMessages::qvFieldLimits()
{
    QFETCH(QString, pppId);
    QFETCH(QString, videoServer);
    qvconfig::SetConfiguration s;
    s.pppId = pppId;
    s.ddnsVideoServer = videoServer;
    const auto tooLong = qvconfig::fieldTooLong(s);
    QTEST(tooLong ? tooLong->field : QString(), "field");
    QTEST(tooLong ? tooLong->maxBytes : 0, "limit");
}

namespace {
QByteArray deviceReply()
{
    DatagramBuilder d(371);
    for (int i = 72; i < 371; ++i)
        d.bytes(i, {0xA5});
    d.text(72, "00:1C:27:AA:BB:CC");
    return d;
}
} // namespace

void TestConfigMessages::nasSetMessage()
{
    nasproto::SetConfigurationFields f;
    f.dhcp = true;
    f.ip = "10.0.0.50";
    f.netmask = "255.255.255.0";
    f.gateway = "10.0.0.1";
    f.dns = "";
    f.webPort = 8080;
    f.controlPort = 9001;
    f.videoPort = 9002;
    f.audioRxPort = 9003;
    f.audioTxPort = 9004;
    const QByteArray reply = deviceReply();
    const QByteArray m = nasproto::buildSetConfigurationMessage(reply, {"admin", ""}, f);
    QCOMPARE(m.size(), 371);
    QCOMPARE(m.left(8).toHex(), QByteArray("0500000000000000"));
    QCOMPARE(m.mid(8, 32), QByteArray("admin") + QByteArray(27, '\0'));
    QCOMPARE(m.mid(40, 16).toHex(), QByteArray("d41d8cd98f00b204e9800998ecf8427e")); // MD5 of ""
    QCOMPARE(m.mid(56, 16), QByteArray(16, '\0'));
    QCOMPARE(m.mid(72, 156), reply.mid(72, 156));
    QCOMPARE(m.mid(228, 4).toHex(), QByteArray("01000000"));
    QCOMPARE(m.mid(232, 32), QByteArray("10.0.0.50") + QByteArray(23, '\0')); // carried even with DHCP
    QCOMPARE(m.mid(328, 32), QByteArray(32, '\0'));
    QCOMPARE(m.mid(360, 10).toHex(), QByteArray("901f29232a232b232c23"));
    QCOMPARE(m.at(370), reply.at(370));
}

void TestConfigMessages::nasCommandMessages_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("reboot") << int(nasproto::Reboot) << deviceReply();
    QTest::newRow("factory reset") << int(nasproto::FactoryReset) << deviceReply();
    QTest::newRow("record without reply bytes") << int(nasproto::Reboot) << QByteArray();
    QTest::newRow("short reply") << int(nasproto::Reboot) << deviceReply().left(100);
}

void TestConfigMessages::nasCommandMessages()
{
    QFETCH(int, command);
    QFETCH(QByteArray, reply);
    const QString longUser(40, 'u');
    const QByteArray m = nasproto::buildCommandMessage(reply, nasproto::Command(command), {longUser, "pelto"});
    QCOMPARE(m.size(), 371);
    QCOMPARE(quint8(m.at(0)), quint8(command));
    QCOMPARE(m.mid(8, 32), QByteArray(32, 'u')); // fills the field without a terminating NUL
    QCOMPARE(m.mid(40, 16), QCryptographicHash::hash("pelto", QCryptographicHash::Md5));
    QByteArray rest = reply.mid(72);
    rest.append(QByteArray(371 - 72 - rest.size(), '\0'));
    QCOMPARE(m.mid(72), rest);
}

void TestConfigMessages::nasCredentialLimits_data()
{
    QTest::addColumn<int>("userBytes");
    QTest::addColumn<int>("passwordBytes");
    QTest::addColumn<QString>("field");
    QTest::newRow("both fit") << 32 << 63 << "";
    QTest::newRow("user of 33 bytes") << 33 << 1 << "Username";
    QTest::newRow("password of 64 bytes") << 1 << 64 << "Password";
}

void TestConfigMessages::nasCredentialLimits()
{
    QFETCH(int, userBytes);
    QFETCH(int, passwordBytes);
    const auto tooLong = nasproto::credentialTooLong({QString(userBytes, 'u'), QString(passwordBytes, 'p')});
    QTEST(tooLong ? tooLong->field : QString(), "field");
}

void TestConfigMessages::nasAnswers_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QString>("text");
    QTest::newRow("status 2") << DatagramBuilder(371).u32le(0, 5).u32le(4, 2).text(72, "00:1C:27:AA:BB:CC").build()
                              << true << "Error: invalid address";
    QTest::newRow("status 5") << DatagramBuilder(371).u32le(0, 5).u32le(4, 5).build() << true
                              << "Error: Invalid Password";
    QTest::newRow("status 9 has no text") << DatagramBuilder(371).u32le(0, 5).u32le(4, 9).build() << true << "";
    QTest::newRow("too short") << QByteArray::fromHex("0500000002") << false << "";
}

void TestConfigMessages::nasAnswers()
{
    QFETCH(QByteArray, datagram);
    const auto answer = nasproto::parseAnswer(datagram);
    QTEST(bool(answer), "parsed");
    if (answer)
        QTEST(nasproto::statusText(answer->status), "text");
}

QTEST_APPLESS_MAIN(TestConfigMessages)
#include "tst_configmessages.moc"
