/*
 * Checks how cellinx::buildNetworkRecord turns a NetworkRecord into a fixed-size block of bytes
 * and how parseNetworkRecord reads such a block back. Also checks fieldTooLong, which reports a
 * text over its byte limit. The expected blocks are laid out by hand with put(): fixed-width
 * fields in which texts are UTF-8 followed by zeros, and four-byte numbers stored least
 * significant byte first. A round trip must give back every field and then the same bytes again,
 * and a block of any other size must be refused.
 */
#include "protocols/CellinxNetworkRecord.h"

#include <QtTest>

// Lets NetworkRecord be a column type in the data-driven tests.
Q_DECLARE_METATYPE(cellinx::NetworkRecord)

// The network record handed to the Cellinx library, byte for byte and back.
class TestCellinxRecord : public QObject
{
    Q_OBJECT

private slots:
    void build_data();
    void build();
    void roundTrip_data();
    void roundTrip();
    void wrongSizes_data();
    void wrongSizes();
    void fieldLimits_data();
    void fieldLimits();
};

namespace {
// A static-address record with every field set; the rows copy it and change a few fields.
cellinx::NetworkRecord staticRecord()
{
    cellinx::NetworkRecord r;
    r.macBytes = QByteArray::fromHex("000a61123456");
    r.mode = 3;
    r.addressMode = cellinx::Static;
    r.rootId = "root";
    r.rootPassword = "pass1234";
    r.ip = "192.168.0.90";
    r.netmask = "255.255.255.0";
    r.gateway = "192.168.0.1";
    r.primaryDns = "8.8.4.4";
    r.pppUser = "ppp";
    r.pppPassword = "secret";
    r.pppService = "isp";
    r.mtu = 1492;
    r.manualDns = true;
    r.dnsServer = "1.1.1.1";
    return r;
}

// Overwrites value.size() bytes starting at offset, so the block keeps its size as long as the
// range stays inside it.
void put(QByteArray& bytes, int offset, const QByteArray& value)
{
    bytes.replace(offset, value.size(), value);
}

// The record's fixed part as staticRecord() fills it; texts are added by each row.
QByteArray staticBytes()
{
    // Offsets in the 204-byte block: MAC at 0, mode at 8, address mode at 12, ID at 16, password
    // at 24, the addresses at 48 to 63, PPPoE user at 64, PPPoE password at 96, service at 128,
    // MTU at 192, manual DNS flag at 196, DNS server at 200.
    QByteArray b(204, '\0');
    put(b, 0, QByteArray::fromHex("000a61123456"));
    put(b, 8, QByteArray::fromHex("03000000"));
    // Static is written as 1; the DHCP row writes 0 here and the PPPoE row writes 2.
    put(b, 12, QByteArray::fromHex("01000000"));
    put(b, 48,
        QByteArray::fromHex("c0a8005a"
                            "ffffff00"
                            "c0a80001"
                            "08080404"));
    put(b, 192, QByteArray::fromHex("d4050000")); // 1492
    put(b, 196, QByteArray::fromHex("00"));       // manual DNS
    put(b, 200, QByteArray::fromHex("01010101"));
    return b;
}
} // namespace

void TestCellinxRecord::build_data()
{
    QTest::addColumn<cellinx::NetworkRecord>("record");
    QTest::addColumn<QByteArray>("expected");

    // staticBytes plus the five texts, each written from its field's first byte with the rest of
    // the field left zero.
    QByteArray fixed = staticBytes();
    put(fixed, 16, "root");
    put(fixed, 24, "pass1234");
    put(fixed, 64, "ppp");
    put(fixed, 96, "secret");
    put(fixed, 128, "isp");
    QTest::newRow("static") << staticRecord() << fixed;

    cellinx::NetworkRecord dhcp = staticRecord();
    dhcp.addressMode = cellinx::Dhcp;
    dhcp.ip = "...";
    dhcp.netmask = "";
    dhcp.gateway = "10.0.0";           // not an address
    dhcp.primaryDns = "192.168.1.256"; // nor this
    dhcp.dnsServer = "...";
    dhcp.manualDns = false;
    QByteArray dhcpBytes = fixed;
    // Dhcp is written as 0.
    put(dhcpBytes, 12, QByteArray(4, '\0'));
    put(dhcpBytes, 48, QByteArray(16, '\0'));
    // manualDns false is written as 1, and true as 0.
    put(dhcpBytes, 196, QByteArray::fromHex("01"));
    put(dhcpBytes, 200, QByteArray(4, '\0'));
    QTest::newRow("blank and invalid addresses are 0") << dhcp << dhcpBytes;

    // Each text is as long as its field allows, so none gets a closing zero; the eight-byte ID
    // runs straight into the password at 24.
    cellinx::NetworkRecord full = staticRecord();
    full.rootId = "12345678";
    full.rootPassword = QString(22, 'p');
    full.pppUser = QString(32, 'u');
    full.pppPassword = QString(32, 'w');
    full.pppService = QString(64, 's');
    QByteArray fullBytes = staticBytes();
    put(fullBytes, 16, "12345678");
    put(fullBytes, 24, QByteArray(22, 'p')); // 46 and 47 stay zero
    put(fullBytes, 64, QByteArray(32, 'u'));
    put(fullBytes, 96, QByteArray(32, 'w'));
    put(fullBytes, 128, QByteArray(64, 's'));
    QTest::newRow("texts filling their fields") << full << fullBytes;

    cellinx::NetworkRecord utf8 = staticRecord();
    utf8.rootId = QString::fromUtf8("abcdef\u00e9"); // 8 bytes exactly
    utf8.rootPassword = QString::fromUtf8("\u6771\u4eac");
    utf8.pppService = QString::fromUtf8("\u00c4rger");
    QByteArray utf8Bytes = fixed;
    put(utf8Bytes, 16, "abcdef\xc3\xa9");
    put(utf8Bytes, 24, QByteArray::fromHex("e69db1e4baac") + QByteArray(2, '\0')); // clears "pass1234"
    put(utf8Bytes, 128, "\xc3\x84rger");
    QTest::newRow("UTF-8 texts") << utf8 << utf8Bytes;

    // The caller refuses it; should it come anyway, the two-byte character is left out whole.
    cellinx::NetworkRecord over = staticRecord();
    // abcdefg plus é is nine UTF-8 bytes, one more than the ID's eight.
    over.rootId = QString::fromUtf8("abcdefg\u00e9");
    QByteArray overBytes = fixed;
    put(overBytes, 16, QByteArray("abcdefg") + '\0');
    QTest::newRow("two-byte character not cut") << over << overBytes;

    // A default record apart from these fields, with every text and address empty.
    cellinx::NetworkRecord pppoe;
    pppoe.macBytes = QByteArray::fromHex("000a61abcdef");
    pppoe.mode = 0xFF;
    pppoe.addressMode = cellinx::PPPoE;
    pppoe.mtu = 0xFFFFFFFF;
    QByteArray pppoeBytes(204, '\0');
    put(pppoeBytes, 0, QByteArray::fromHex("000a61abcdef"));
    put(pppoeBytes, 8, QByteArray::fromHex("ff000000")); // zero-extended, not sign-extended
    put(pppoeBytes, 12, QByteArray::fromHex("02000000"));
    // Bytes 192 to 196: the MTU as ff ff ff ff, then 01 because manualDns keeps its default of
    // false.
    put(pppoeBytes, 192, QByteArray::fromHex("ffffffff01"));
    QTest::newRow("PPPoE, empty texts") << pppoe << pppoeBytes;
}

void TestCellinxRecord::build()
{
    QFETCH(cellinx::NetworkRecord, record);
    QFETCH(QByteArray, expected);
    const QByteArray bytes = cellinx::buildNetworkRecord(record);
    // The built block must be kNetworkRecordSize bytes long.
    QCOMPARE(bytes.size(), cellinx::kNetworkRecordSize);
    // Compared in hex so that a failure shows which byte differs.
    QCOMPARE(bytes.toHex(), expected.toHex());
}

void TestCellinxRecord::roundTrip_data()
{
    QTest::addColumn<cellinx::NetworkRecord>("record");
    QTest::newRow("static") << staticRecord();
    cellinx::NetworkRecord full = staticRecord();
    full.rootId = QString::fromUtf8("abcdef\u00e9");
    full.rootPassword = QString(22, 'p');
    full.pppUser = QString(32, 'u');
    full.pppPassword = QString(32, 'w');
    // Ä takes two UTF-8 bytes, so 2 + 62 fills the 64-byte service field exactly.
    full.pppService = QString::fromUtf8("\u00c4") + QString(62, 's');
    full.manualDns = false;
    full.addressMode = cellinx::PPPoE;
    // A mode with its top bit set and a full four-byte MTU must come back unchanged.
    full.mode = 0x80;
    full.mtu = 0x12345678;
    full.ip = "255.255.255.255";
    // Both ends of the address range.
    full.dnsServer = "0.0.0.0";
    QTest::newRow("texts filling their fields") << full;
}

void TestCellinxRecord::roundTrip()
{
    QFETCH(cellinx::NetworkRecord, record);
    // parse returns an optional, which is empty when the bytes are refused.
    const auto parsed = cellinx::parseNetworkRecord(cellinx::buildNetworkRecord(record));
    QVERIFY(parsed);
    QCOMPARE(parsed->macBytes.toHex(), record.macBytes.toHex());
    QCOMPARE(parsed->mode, record.mode);
    QCOMPARE(parsed->addressMode, record.addressMode);
    QCOMPARE(parsed->rootId, record.rootId);
    QCOMPARE(parsed->rootPassword, record.rootPassword);
    QCOMPARE(parsed->ip, record.ip);
    QCOMPARE(parsed->netmask, record.netmask);
    QCOMPARE(parsed->gateway, record.gateway);
    QCOMPARE(parsed->primaryDns, record.primaryDns);
    QCOMPARE(parsed->pppUser, record.pppUser);
    QCOMPARE(parsed->pppPassword, record.pppPassword);
    QCOMPARE(parsed->pppService, record.pppService);
    QCOMPARE(parsed->mtu, record.mtu);
    QCOMPARE(parsed->manualDns, record.manualDns);
    QCOMPARE(parsed->dnsServer, record.dnsServer);
    // Building the parsed record again must give the same bytes.
    QCOMPARE(cellinx::buildNetworkRecord(*parsed).toHex(), cellinx::buildNetworkRecord(record).toHex());
}

void TestCellinxRecord::wrongSizes_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("one short") << 203;
    QTest::newRow("one over") << 205;
}

void TestCellinxRecord::wrongSizes()
{
    QFETCH(int, size);
    // leftJustified with truncation on cuts the 204 bytes to 203 or pads them with zeros to 205,
    // and a size of 0 gives an empty array. Each of these must fail to parse.
    QVERIFY(!cellinx::parseNetworkRecord(cellinx::buildNetworkRecord(staticRecord()).leftJustified(size, '\0', true)));
}

void TestCellinxRecord::fieldLimits_data()
{
    QTest::addColumn<cellinx::NetworkRecord>("record");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("limit");
    // Copies staticRecord with one text field replaced, the field chosen by member pointer.
    const auto with = [](QString cellinx::NetworkRecord::*text, const QString& value) {
        cellinx::NetworkRecord r = staticRecord();
        r.*text = value;
        return r;
    };
    using R = cellinx::NetworkRecord;
    // An empty field name and a limit of 0 mean no field is too long.
    QTest::newRow("usual") << staticRecord() << "" << 0;
    QTest::newRow("ID of 8") << with(&R::rootId, QString(8, 'i')) << "" << 0;
    QTest::newRow("ID of 9") << with(&R::rootId, QString(9, 'i')) << "ID" << 8;
    QTest::newRow("ID of 8 UTF-8 bytes") << with(&R::rootId, QString::fromUtf8("abcdef\u00e9")) << "" << 0;
    // Seven characters but 6 + 3 = 9 UTF-8 bytes, so the limit is counted in bytes.
    QTest::newRow("ID of 7 characters, 9 bytes") << with(&R::rootId, QString::fromUtf8("abcdef\u6771")) << "ID" << 8;
    QTest::newRow("password of 22") << with(&R::rootPassword, QString(22, 'p')) << "" << 0;
    QTest::newRow("password of 23") << with(&R::rootPassword, QString(23, 'p')) << "Password" << 22;
    // é is two UTF-8 bytes: 11 of them make 22, which is the limit, and 12 make 24.
    QTest::newRow("password of 11 two-byte characters") << with(&R::rootPassword, QString(11, QChar(0xE9))) << "" << 0;
    QTest::newRow("password of 12 two-byte characters")
        << with(&R::rootPassword, QString(12, QChar(0xE9))) << "Password" << 22;
    QTest::newRow("user ID of 33") << with(&R::pppUser, QString(33, 'u')) << "User ID" << 32;
    QTest::newRow("PPPoE password of 33") << with(&R::pppPassword, QString(33, 'w')) << "PPPoE password" << 32;
    QTest::newRow("service name of 64") << with(&R::pppService, QString(64, 's')) << "" << 0;
    QTest::newRow("service name of 65") << with(&R::pppService, QString(65, 's')) << "Service Name" << 64;
}

void TestCellinxRecord::fieldLimits()
{
    QFETCH(cellinx::NetworkRecord, record);
    // fieldTooLong returns an optional holding the field's display name and its byte limit.
    const auto tooLong = cellinx::fieldTooLong(record);
    QTEST(tooLong ? tooLong->field : QString(), "field");
    QTEST(tooLong ? tooLong->maxBytes : 0, "limit");
}

// The checks need no application object.
QTEST_APPLESS_MAIN(TestCellinxRecord)
#include "tst_cellinxrecord.moc"
