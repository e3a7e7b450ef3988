/*
 * Checks the helpers that read IPv4 text as typed into masked address edits, where octets may
 * carry leading zeros and an untouched edit reads "...". canonicalIpv4 and ipv4Value must agree on
 * which texts are valid. ipv4NetworkBytes gives four bytes with the first octet first, and
 * isBlankAddress tells an empty edit from a typed one.
 */
#include "protocols/Ipv4Text.h"

#include <QtTest>

// Addresses as typed into the masked address edits.
class TestIpv4Text : public QObject
{
    Q_OBJECT

private slots:
    void addresses_data();
    void addresses();
    void networkBytes_data();
    void networkBytes();
    void blank_data();
    void blank();
};

void TestIpv4Text::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("canonical");
    QTest::addColumn<quint32>("value");
    QTest::newRow("leading zeros everywhere") << "010.001.002.003" << true << "10.1.2.3" << 0x0A010203u;
    QTest::newRow("masked edit text") << "192.168.001.020" << true << "192.168.1.20" << 0xC0A80114u;
    QTest::newRow("all zero") << "0.0.0.0" << true << "0.0.0.0" << 0u;
    QTest::newRow("all ones") << "255.255.255.255" << true << "255.255.255.255" << 0xFFFFFFFFu;
    QTest::newRow("000 octets") << "000.000.000.001" << true << "0.0.0.1" << 1u;
    QTest::newRow("octet above 255") << "192.168.1.256" << false << "" << 0u;
    QTest::newRow("three octets") << "192.168.1" << false << "" << 0u;
    QTest::newRow("empty") << "" << false << "" << 0u;
    QTest::newRow("empty masked edit") << "..." << false << "" << 0u;
    QTest::newRow("five octets") << "1.2.3.4.5" << false << "" << 0u;
    // Only ASCII decimal digits count, one to three per octet, with no sign, space or hex prefix.
    QTest::newRow("hex octet") << "1.2.3.0x4" << false << "" << 0u;
    QTest::newRow("empty octet") << "1..2.3" << false << "" << 0u;
    QTest::newRow("leading space") << " 1.2.3.4" << false << "" << 0u;
    QTest::newRow("trailing space") << "1.2.3.4 " << false << "" << 0u;
    QTest::newRow("four digits") << "0001.2.3.4" << false << "" << 0u;
    QTest::newRow("plus sign") << "+1.2.3.4" << false << "" << 0u;
    QTest::newRow("minus sign") << "1.2.-3.4" << false << "" << 0u;
    QTest::newRow("Arabic-Indic digit") << QStringLiteral("1.2.3.") + QChar(0x0664) << false << "" << 0u;
}

void TestIpv4Text::addresses()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<QString> canonical = canonicalIpv4(text);
    const std::optional<quint32> value = ipv4Value(text);
    QCOMPARE(bool(canonical), valid);
    QCOMPARE(bool(value), valid);
    if (valid) {
        QTEST(*canonical, "canonical");
        QTEST(*value, "value");
        QCOMPARE(canonicalIpv4(*canonical), canonical); // canonical text stays as it is
    }
}

void TestIpv4Text::networkBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("most significant octet first") << "192.168.1.20" << QByteArray::fromHex("c0a80114");
    QTest::newRow("leading zeros") << "010.001.002.003" << QByteArray::fromHex("0a010203");
    QTest::newRow("blank edit") << "..." << QByteArray::fromHex("00000000");
    QTest::newRow("not an address") << "192.168.1.256" << QByteArray::fromHex("00000000");
}

void TestIpv4Text::networkBytes()
{
    QFETCH(QString, text);
    QTEST(ipv4NetworkBytes(text), "bytes");
}

void TestIpv4Text::blank_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("blank");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("empty masked edit") << "..." << true;
    QTest::newRow("partly typed") << "10..." << false;
    QTest::newRow("address") << "0.0.0.0" << false;
}

void TestIpv4Text::blank()
{
    QFETCH(QString, text);
    QTEST(isBlankAddress(text), "blank");
}

QTEST_APPLESS_MAIN(TestIpv4Text)
#include "tst_ipv4text.moc"
