/*
 * Checks the TVT configuration message byte for byte against hand-built buffers, along with the
 * helpers for MAC parsing, the password limit and the Latin-1 check. expectedHeader builds a
 * zeroed 140-byte buffer holding only the header words and the MAC. Each row then overwrites the
 * fields its settings should fill. messages() compares the size with kMessageSize and then the hex
 * forms, so a mismatch shows which bytes differ.
 */
#include "protocols/TvtConfig.h"

#include <QtTest>

// The TVT multicast configuration message, byte for byte.
class TestTvtConfig : public QObject
{
    Q_OBJECT

private slots:
    void messages_data();
    void messages();
    void macBytes_data();
    void macBytes();
    void passwordLimit_data();
    void passwordLimit();
    void latin1_data();
    void latin1();
};

namespace {
// Upper case; the rows with a lower-case or mixed-case MAC must give the same bytes.
const QString kMac = QStringLiteral("00:1A:2B:3C:4D:5E");

// Header words and MAC bytes as they must appear; everything else zero.
QByteArray expectedHeader(const char* commandHex)
{
    // Offsets: 0 the four magic bytes, 4 a word, 8 the command word, 32 the six MAC bytes.
    QByteArray m(140, '\0');
    m.replace(0, 4, "MHED");
    // Read little-endian, the bytes 06 00 01 00 make 0x00010006, which is 65536 + 6.
    m.replace(4, 4, QByteArray::fromHex("06000100")); // 65542
    // The set-address rows pass 03000000, the factory reset 17000000.
    m.replace(8, 4, QByteArray::fromHex(commandHex));
    m.replace(32, 6, QByteArray::fromHex("001a2b3c4d5e"));
    return m;
}

tvt::AddressSettings settings(bool dhcp, const QString& password)
{
    tvt::AddressSettings s;
    s.macText = kMac;
    s.password = password;
    s.dhcp = dhcp;
    s.ip = "192.168.1.20";
    s.netmask = "255.255.255.0";
    s.gateway = "192.168.1.1";
    return s;
}
} // namespace

void TestTvtConfig::messages_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("expected");

    QByteArray dhcp = expectedHeader("03000000");
    dhcp.replace(84, 8, "YWRtaW4="); // Base64 of "admin"
    // Byte 138 holds '1' in every DHCP row; the static rows leave it zero and fill the addresses
    // instead.
    dhcp[138] = '1';
    QTest::newRow("DHCP: no addresses, password kept") << tvt::buildSetAddressMessage(settings(true, "admin")) << dhcp;

    QByteArray fixed = expectedHeader("03000000");
    // Offsets 40, 44 and 48 hold the IP, netmask and gateway in network order; c0a80114 is
    // 192.168.1.20.
    fixed.replace(40, 12,
                  QByteArray::fromHex("c0a80114"
                                      "ffffff00"
                                      "c0a80101"));
    fixed.replace(84, 8, "YWRtaW4=");
    fixed.replace(112, 8,
                  QByteArray::fromHex("c0a80101"
                                      "08080808")); // gateway and 8.8.8.8 as DNS
    QTest::newRow("static") << tvt::buildSetAddressMessage(settings(false, "admin")) << fixed;

    tvt::AddressSettings zeros = settings(false, "admin");
    // Leading zeros are read as decimal: 010 gives 10 (0x0a), not octal 8.
    zeros.ip = "010.001.002.003";
    zeros.macText = "00:1a:2b:3c:4d:5e";
    QByteArray zerosExpected = fixed;
    zerosExpected.replace(40, 4, QByteArray::fromHex("0a010203"));
    QTest::newRow("masked-edit address, lower-case MAC") << tvt::buildSetAddressMessage(zeros) << zerosExpected;

    QByteArray latin1 = expectedHeader("03000000");
    // é is one Latin-1 byte, so four bytes give eight Base64 characters.
    latin1.replace(84, 8, "Q2Fm6Q=="); // Base64 of 43 61 66 e9, not of the UTF-8 bytes
    latin1[138] = '1';
    QTest::newRow("Latin-1 password") << tvt::buildSetAddressMessage(settings(true, QString::fromUtf8("Caf\u00e9")))
                                      << latin1;

    QByteArray longest = expectedHeader("03000000");
    longest.replace(84, 24, "eHh4eHh4eHh4eHh4eHh4eHh4"); // 18 bytes: 24 characters, then the NUL
    longest[138] = '1';
    QTest::newRow("longest password") << tvt::buildSetAddressMessage(settings(true, QString(18, 'x'))) << longest;

    QByteArray emptyPassword = expectedHeader("03000000");
    emptyPassword[138] = '1';
    // An empty password leaves the password field all zero.
    QTest::newRow("empty password") << tvt::buildSetAddressMessage(settings(true, "")) << emptyPassword;

    QTest::newRow("factory reset: no password")
        << tvt::buildFactoryResetMessage(QByteArray::fromHex("001a2b3c4d5e")) << expectedHeader("17000000");
}

void TestTvtConfig::messages()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, expected);
    // The size is checked first, so a length error is reported as such rather than as a long hex
    // difference.
    QCOMPARE(message.size(), tvt::kMessageSize);
    QCOMPARE(message.toHex(), expected.toHex());
}

void TestTvtConfig::macBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray bytes = QByteArray::fromHex("001a2b3c4d5e");
    QTest::newRow("upper case") << kMac << true << bytes;
    QTest::newRow("lower case") << "00:1a:2b:3c:4d:5e" << true << bytes;
    QTest::newRow("mixed case") << "00:1a:2B:3c:4D:5e" << true << bytes;
    QTest::newRow("all ones") << "FF:FF:FF:FF:FF:FF" << true << QByteArray(6, char(0xFF));
    QTest::newRow("joined by -") << "00-1A-2B-3C-4D-5E" << false << QByteArray();
    QTest::newRow("five pairs") << "00:1A:2B:3C:4D" << false << QByteArray();
    QTest::newRow("seven pairs") << "00:1A:2B:3C:4D:5E:6F" << false << QByteArray();
    QTest::newRow("not hex") << "00:1A:2B:3C:4D:5G" << false << QByteArray();
    // Same length as a valid MAC, but one pair has a single digit, so it is refused.
    QTest::newRow("one-digit pair") << "0:1A:2B:3C:4D:5E0" << false << QByteArray();
    QTest::newRow("no separators") << "001A2B3C4D5E" << false << QByteArray();
    // No trimming: a trailing space makes the text invalid.
    QTest::newRow("trailing space") << kMac + " " << false << QByteArray();
    QTest::newRow("empty") << "" << false << QByteArray();
}

void TestTvtConfig::macBytes()
{
    QFETCH(QString, text);
    const auto bytes = tvt::macBytes(text);
    QTEST(bool(bytes), "valid");
    if (bytes)
        QTEST(*bytes, "bytes");
}

void TestTvtConfig::passwordLimit_data()
{
    // Base64 of n bytes has 4 * ceil(n / 3) characters; the field holds 27 and a NUL.
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("tooLong");
    QTest::newRow("18 characters: 24 Base64 characters") << QString(18, 'p') << false;
    QTest::newRow("19 characters: 28 Base64 characters") << QString(19, 'p') << true;
    QTest::newRow("20 characters") << QString(20, 'p') << true;
    QTest::newRow("empty") << "" << false;
    // Each é is one byte in Latin-1, so accented passwords hit the same 18/19 boundary as ASCII.
    QTest::newRow("18 Latin-1 accents: one byte each") << QString(18, QChar(0xE9)) << false;
    QTest::newRow("19 Latin-1 accents") << QString(19, QChar(0xE9)) << true;
}

void TestTvtConfig::passwordLimit()
{
    QFETCH(QString, password);
    QFETCH(bool, tooLong);
    const auto limit = tvt::passwordTooLong(password);
    QCOMPARE(bool(limit), tooLong);
    if (limit) {
        QCOMPARE(limit->field, QStringLiteral("Password"));
        // The limit reported is the field's 27 Base64 characters, not the 18 password characters
        // that fit in it.
        QCOMPARE(limit->maxBytes, 27);
    }
}

void TestTvtConfig::latin1_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("latin1");
    QTest::newRow("ASCII") << "admin" << true;
    QTest::newRow("empty") << "" << true;
    // U+00FF is the last Latin-1 character and U+0100 the first beyond it; a surrogate pair from
    // outside the basic plane is also refused.
    QTest::newRow("last Latin-1 character") << QString(QChar(0xFF)) << true;
    QTest::newRow("first character beyond") << QString(QChar(0x100)) << false;
    QTest::newRow("CJK") << QString::fromUtf8("\u6771\u4eac") << false;
    QTest::newRow("outside the basic plane") << QString::fromUtf8("pass\U0001F600") << false;
}

void TestTvtConfig::latin1()
{
    QFETCH(QString, text);
    QTEST(tvt::isLatin1(text), "latin1");
}

QTEST_APPLESS_MAIN(TestTvtConfig)
#include "tst_tvtconfig.moc"
