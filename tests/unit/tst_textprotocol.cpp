/*
 * Checks the text discovery protocol: the fixed probe, the parsing of '&'-joined key=value replies
 * into records, and the rejection of replies that name no device. In the rows, missing keys come
 * back as "-- --". dhcp is "true" only for the exact value "enabled". httpPort is "80" when absent
 * but empty when given empty, and hasNonce follows the presence of a nonce key.
 */
#include "protocols/TextProtocol.h"

#include <QtTest>

class TestTextProtocol : public QObject
{
    Q_OBJECT

private slots:
    void probe();
    void parseReply_data();
    void parseReply();
    void unusableReplies_data();
    void unusableReplies();
};

void TestTextProtocol::probe()
{
    QCOMPARE(textproto::buildDiscoveryProbe(), QByteArray("source=127.0.0.1&action=discovery"));
}

void TestTextProtocol::parseReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("nameMacIpNetmaskGatewayVersionUptimeModel");
    QTest::addColumn<QString>("dhcp");
    QTest::addColumn<QString>("httpPort");
    QTest::addColumn<bool>("hasNonce");

    // The mark that parsed fields take when their key is absent.
    const QString m = QStringLiteral("-- --");
    QTest::newRow("only name, mac and address")
        << QByteArray("name=Cam1&mac=00:11:22:33:44:55&ipaddress=192.168.0.5")
        << QStringList{"Cam1", "00:11:22:33:44:55", "192.168.0.5", m, m, m, m, m} << "false"
        << "80" << false;
    QTest::newRow("every key")
        << QByteArray("name=Lobby&mac=00:AA:BB:CC:DD:EE&ipaddress=10.0.0.7&netmask=255.0.0.0&gateway=10.0.0.1"
                      "&version=2.6.0821&uptime=3d&model=KSR-X1&dhcp=enabled&http_port=8080&nonce=abc")
        << QStringList{"Lobby", "00:AA:BB:CC:DD:EE", "10.0.0.7", "255.0.0.0", "10.0.0.1", "2.6.0821", "3d", "KSR-X1"}
        << "true"
        << "8080" << true;
    // "Enabled" with a capital E does not match, so dhcp stays "false".
    QTest::newRow("dhcp Enabled is case-sensitive") << QByteArray("mac=00:11:22:33:44:55&dhcp=Enabled")
                                                    << QStringList{m, "00:11:22:33:44:55", m, m, m, m, m, m} << "false"
                                                    << "80" << false;
    // An empty value stays empty rather than becoming the missing mark; an empty http_port does
    // not fall back to 80.
    QTest::newRow("empty value") << QByteArray("mac=00:11:22:33:44:55&name=&http_port=")
                                 << QStringList{"", "00:11:22:33:44:55", m, m, m, m, m, m} << "false"
                                 << "" << false;
    // The last pair needs no trailing '&', and key order does not matter.
    QTest::newRow("value at the end without ampersand")
        << QByteArray("model=M&mac=00:11:22:33:44:55") << QStringList{m, "00:11:22:33:44:55", m, m, m, m, m, "M"}
        << "false"
        << "80" << false;
}

void TestTextProtocol::parseReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, nameMacIpNetmaskGatewayVersionUptimeModel);
    const auto record = textproto::parseReply(reply);
    QVERIFY(record);
    const QStringList got{record->name,    record->mac,     record->ip,     record->netmask,
                          record->gateway, record->version, record->uptime, record->model};
    QCOMPARE(got, nameMacIpNetmaskGatewayVersionUptimeModel);
    QTEST(record->dhcp, "dhcp");
    QTEST(record->httpPort, "httpPort");
    QTEST(record->hasNonce, "hasNonce");
    // Every parsed record is typed KSR with platform ksr and status 0, whatever the reply holds.
    QCOMPARE(record->type, QStringLiteral("KSR"));
    QCOMPARE(record->platform, QStringLiteral("ksr"));
    QCOMPARE(record->status, 0u);
}

void TestTextProtocol::unusableReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    // The probe has no mac key, so hearing it back gives no record.
    QTest::newRow("our own probe") << textproto::buildDiscoveryProbe();
    QTest::newRow("no mac key") << QByteArray("name=x&ipaddress=1.2.3.4");
    // A mac key with an empty value counts as missing.
    QTest::newRow("empty mac") << QByteArray("name=x&mac=&ipaddress=1.2.3.4");
    QTest::newRow("empty datagram") << QByteArray();
    QTest::newRow("binary noise") << QByteArray::fromHex("00ff10e3");
}

void TestTextProtocol::unusableReplies()
{
    QFETCH(QByteArray, reply);
    QVERIFY(!textproto::parseReply(reply));
}

QTEST_APPLESS_MAIN(TestTextProtocol)
#include "tst_textprotocol.moc"
