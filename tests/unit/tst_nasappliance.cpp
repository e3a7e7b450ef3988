/*
 * Checks, byte by byte, the two set messages nasproto builds over an appliance's reply, plus the
 * length checks on registration and address texts. patternReply makes a reply whose bytes are
 * recognisable. over then cuts or zero-pads that reply to the message length, and putCommon writes
 * the fields both builders must overwrite, so each expected message is the reply with only those
 * fields replaced. setMessage and miniSetMessage compare hex dumps so a mismatch shows its offset.
 * The two limit slots check which field is reported as too long and its byte maximum.
 */
#include "protocols/NasApplianceMessages.h"

#include <QtTest>

// Registered so these structs can be carried in addColumn columns and read back with QFETCH.
Q_DECLARE_METATYPE(nasproto::Registration)
Q_DECLARE_METATYPE(nasproto::ApplianceAddress)

// The NAS appliances' 371- and 659-byte set messages, byte for byte over the appliance's own reply.
class TestNasAppliance : public QObject
{
    Q_OBJECT

private slots:
    void setMessage_data();
    void setMessage();
    void miniSetMessage_data();
    void miniSetMessage();
    void registrationLimits_data();
    void registrationLimits();
    void addressLimits_data();
    void addressLimits();
};

namespace {
// A reply of the given length whose every byte is non-zero and tells its offset apart from its neighbours, so
// that a byte written where it should not be, or a reply byte lost, shows.
QByteArray patternReply(int size)
{
    QByteArray reply(size, '\0');
    for (int i = 0; i < size; ++i)
        reply[i] = char(0x80 | (i % 0x7F));
    return reply;
}

// The reply cut or zero-padded to the message length.
QByteArray over(const QByteArray& reply, int size)
{
    QByteArray message = reply.left(size);
    // left() has already cut a longer reply; a shorter one gets zeros appended. For example, a
    // 100-byte reply gains 271 zeros to reach 371, and an empty reply becomes all zeros.
    message.append(QByteArray(size - message.size(), '\0'));
    return message;
}

void put(QByteArray& message, int offset, const QByteArray& bytes)
{
    // Replaces the same number of bytes it inserts, so the message length stays unchanged while
    // offset plus size stays inside it.
    message.replace(offset, bytes.size(), bytes);
}

QByteArray field(const QByteArray& text, int width)
{
    // Callers pass text shorter than width, so at least one NUL always follows it. An empty text
    // gives width zeros.
    return text + QByteArray(width - text.size(), '\0');
}

// The static address used by every row; setMessage overrides only its dhcp flag.
const nasproto::ApplianceAddress kStatic{false, "10.0.0.50", "255.255.255.0", "10.0.0.1"};
const nasproto::Registration kRegistration{"Installer", "Acme Security", "Kim Lee", "kim@example.com", "555-123-4567"};

// The first 371 bytes as both forms write them: command, zero, "admin", the digest, the DHCP word and addresses.
void putCommon(QByteArray& m, const char* commandHex, const char* md5Hex, bool dhcp)
{
    // Command in 4 bytes at 0, then 4 zeros, the user name in 32 bytes at 8, and 16 digest bytes
    // at 40 followed by 16 zeros up to 72. A 0 or 1 word sits at 228, then IP, netmask and gateway
    // fill 32 bytes each at 232, 264 and 296. Bytes 72..227 and 328..370 keep the reply's own
    // bytes.
    put(m, 0, QByteArray::fromHex(commandHex));
    put(m, 4, QByteArray(4, '\0'));
    put(m, 8, field("admin", 32));
    put(m, 40, QByteArray::fromHex(md5Hex));
    put(m, 56, QByteArray(16, '\0'));
    put(m, 228, QByteArray::fromHex(dhcp ? "01000000" : "00000000"));
    put(m, 232, field("10.0.0.50", 32));
    put(m, 264, field("255.255.255.0", 32));
    put(m, 296, field("10.0.0.1", 32));
}
} // namespace

void TestNasAppliance::setMessage_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<QByteArray>("expected");

    // Hex of the 16 bytes each password must put at offset 40.
    const char* emptyMd5 = "d41d8cd98f00b204e9800998ecf8427e";
    const char* peltoMd5 = "878ce214103066d133d80e8674aca9cd";
    struct Row
    {
        const char* name;
        QByteArray reply;
        const char* password;
        const char* md5;
        bool dhcp;
    };
    // Reply lengths around 371: exact, longer (only the first 371 bytes count), shorter (zeros
    // after it), and empty (only the written fields over zeros).
    const Row rows[] = {
        {"static, empty password", patternReply(371), "", emptyMd5, false},
        {"DHCP", patternReply(371), "pelto", peltoMd5, true},
        {"long reply: first 371 bytes only", patternReply(659), "pelto", peltoMd5, false},
        {"short reply: zeros after it", patternReply(100), "pelto", peltoMd5, false},
        {"no reply bytes", QByteArray(), "", emptyMd5, true},
    };
    for (const Row& row : rows) {
        QByteArray expected = over(row.reply, 371);
        putCommon(expected, "05000000", row.md5, row.dhcp);
        QTest::newRow(row.name) << row.reply << QString(row.password) << row.dhcp << expected;
    }
}

void TestNasAppliance::setMessage()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, password);
    QFETCH(bool, dhcp);
    QFETCH(QByteArray, expected);
    nasproto::ApplianceAddress address = kStatic;
    address.dhcp = dhcp;
    // The user is fixed as "admin", matching the field putCommon writes at 8.
    const QByteArray message = nasproto::buildApplianceSetMessage(reply, {"admin", password}, address);
    QCOMPARE(message.size(), 371);
    QCOMPARE(message.toHex(), expected.toHex());
}

void TestNasAppliance::miniSetMessage_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<nasproto::Registration>("registration");
    QTest::addColumn<QByteArray>("expected");

    const auto expectedFor = [](const QByteArray& reply, const QByteArray& registrant, const QByteArray& company) {
        QByteArray m = over(reply, 659);
        putCommon(m, "d0070000", "878ce214103066d133d80e8674aca9cd", false); // 2000
        // The registration tail: registrant in 32 bytes at 371, then company, name, e-mail and
        // phone in 64 bytes each at 403, 467, 531 and 595. The last field ends exactly at 659.
        put(m, 371, field(registrant, 32));
        put(m, 403, field(company, 64));
        put(m, 467, field("Kim Lee", 64));
        put(m, 531, field("kim@example.com", 64));
        put(m, 595, field("5551234567", 64)); // without its "-"
        return m;
    };
    QTest::newRow("659-byte reply") << patternReply(659) << kRegistration
                                    << expectedFor(patternReply(659), "Installer", "Acme Security");
    QTest::newRow("371-byte reply: the tail starts as zeros")
        << patternReply(371) << kRegistration << expectedFor(patternReply(371), "Installer", "Acme Security");
    QTest::newRow("longer reply: cut at 659")
        << patternReply(700) << kRegistration << expectedFor(patternReply(700), "Installer", "Acme Security");
    QTest::newRow("no reply bytes") << QByteArray() << kRegistration
                                    << expectedFor(QByteArray(), "Installer", "Acme Security");

    nasproto::Registration noRegistrant = kRegistration;
    noRegistrant.registrant.clear();
    // An empty registrant still overwrites all 32 bytes with zeros instead of leaving the reply's
    // pattern bytes there.
    QTest::newRow("empty registrant clears the reply's bytes")
        << patternReply(659) << noRegistrant << expectedFor(patternReply(659), "", "Acme Security");

    // Unchecked by the caller: cut so that a terminating NUL stays.
    nasproto::Registration longCompany = kRegistration;
    // 1000 characters must become 63 'c' bytes and one NUL, and nothing may spill into the name
    // field at 467.
    longCompany.company = QString(1000, 'c');
    QTest::newRow("company too long") << patternReply(659) << longCompany
                                      << expectedFor(patternReply(659), "Installer", QByteArray(63, 'c'));
}

void TestNasAppliance::miniSetMessage()
{
    QFETCH(QByteArray, reply);
    QFETCH(nasproto::Registration, registration);
    QFETCH(QByteArray, expected);
    // The password matches the digest expectedFor writes, so only the reply and the registration
    // vary between rows.
    const QByteArray message = nasproto::buildMiniSetMessage(reply, {"admin", "pelto"}, kStatic, registration);
    QCOMPARE(message.size(), 659);
    QCOMPARE(message.toHex(), expected.toHex());
}

void TestNasAppliance::registrationLimits_data()
{
    QTest::addColumn<nasproto::Registration>("registration");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("limit");
    // Each limit is the field width minus one: 31 for the 32-byte registrant and 63 for the
    // 64-byte fields. Texts of 31 and 63 pass; 32 and 64 fail.
    const QString l63(63, 'x');
    const QString l64(64, 'x');
    QTest::newRow("usual texts") << kRegistration << "" << 0;
    QTest::newRow("every field one short of its width")
        << nasproto::Registration{QString(31, 'r'), l63, l63, l63, l63} << "" << 0;
    QTest::newRow("registrant of 32") << nasproto::Registration{QString(32, 'r'), "", "", "", ""} << "Registrant" << 31;
    QTest::newRow("company of 64") << nasproto::Registration{"", l64, "", "", ""} << "Company" << 63;
    QTest::newRow("name of 64") << nasproto::Registration{"", "", l64, "", ""} << "Name" << 63;
    QTest::newRow("e-mail of 64") << nasproto::Registration{"", "", "", l64, ""} << "E-mail" << 63;
    QTest::newRow("phone of 64 digits") << nasproto::Registration{"", "", "", "", QString(64, '5')} << "Phone" << 63;
    // The three '-' are not counted, so 63 digits pass even though the text is 66 characters long.
    QTest::newRow("phone counted without its -")
        << nasproto::Registration{"", "", "", "", QString(63, '5') + "---"} << "" << 0;
    // Company and e-mail are both too long; only the first in field order is reported.
    QTest::newRow("first field wins") << nasproto::Registration{"", l64, "", l64, ""} << "Company" << 63;
}

void TestNasAppliance::registrationLimits()
{
    QFETCH(nasproto::Registration, registration);
    const auto tooLong = nasproto::registrationTooLong(registration);
    // When no field is too long, the expected field name is empty and the limit is 0.
    QTEST(tooLong ? tooLong->field : QString(), "field");
    QTEST(tooLong ? tooLong->maxBytes : 0, "limit");
}

void TestNasAppliance::addressLimits_data()
{
    QTest::addColumn<nasproto::ApplianceAddress>("address");
    QTest::addColumn<QString>("field");
    // The address fields are 32 bytes wide, so 31 bytes is the most each may hold.
    const QString l31(31, '1');
    const QString l32(32, '1');
    QTest::newRow("usual") << kStatic << "";
    QTest::newRow("31 bytes each") << nasproto::ApplianceAddress{false, l31, l31, l31} << "";
    QTest::newRow("IP of 32") << nasproto::ApplianceAddress{false, l32, "", ""} << "IP address";
    QTest::newRow("netmask of 32") << nasproto::ApplianceAddress{false, "", l32, ""} << "Netmask";
    // The gateway is checked even when dhcp is true.
    QTest::newRow("gateway of 32") << nasproto::ApplianceAddress{true, "", "", l32} << "Gateway";
}

void TestNasAppliance::addressLimits()
{
    QFETCH(nasproto::ApplianceAddress, address);
    const auto tooLong = nasproto::applianceAddressTooLong(address);
    QTEST(tooLong ? tooLong->field : QString(), "field");
    if (tooLong)
        QCOMPARE(tooLong->maxBytes, 31);
}

// Only byte arrays are built and parsed, so no QApplication is created.
QTEST_APPLESS_MAIN(TestNasAppliance)
#include "tst_nasappliance.moc"
