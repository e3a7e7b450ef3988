/*
 * Checks that the Hitron set-static-address and reboot frames match hand-built 740-byte buffers
 * byte for byte, that hitron::parseAnswer reads the device's answers even when they are cut short,
 * and that hitron::fieldTooLong names a text that would not fit along with its byte limit.
 * Expected frames start zero-filled and take a little-endian 32-bit command at offset 0 and
 * Latin-1 texts at fixed offsets, each followed by at least one NUL. Answers are built with
 * DatagramBuilder and truncated with left() to find exactly how many bytes the parser needs. Rows
 * the parser refuses carry placeholder values that answers() never reads.
 */
#include "DatagramBuilder.h"
#include "protocols/HitronConfig.h"

#include <QtTest>

// Registers the two structs with the meta-type system so fieldLimits_data can put them in table
// columns and QFETCH can read them back.
Q_DECLARE_METATYPE(hitron::TargetDevice)
Q_DECLARE_METATYPE(hitron::StaticAddress)

// Hitron configuration messages and their answers, byte for byte.
class TestHitronConfig : public QObject
{
    Q_OBJECT

private slots:
    void messages_data();
    void messages();
    void answers_data();
    void answers();
    void fieldLimits_data();
    void fieldLimits();
};

namespace {
// Shared by messages_data and fieldLimits_data; every text is well inside its field, so these rows
// test the layout rather than the limits.
const hitron::TargetDevice kTarget{"00:1B:2C:3D:4E:5F", "192.168.1.77"};
const hitron::StaticAddress kAddress{"10.0.0.50", "255.255.255.0", "10.0.0.1"};
} // namespace

void TestHitronConfig::messages_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("expected");

    // Set frame layout: MAC field 132..151, found IP 152..367, new IP 368..659, a text at 660,
    // netmask 676..707 and gateway 708..739, which ends on the last of the 740 bytes. The explicit
    // NUL in each QByteArray is already present in the zero fill, so it only makes the terminator
    // visible.
    QByteArray set(740, '\0');
    set.replace(0, 4, QByteArray::fromHex("ec030000")); // 1004
    set.replace(132, 18, QByteArray("00:1B:2C:3D:4E:5F\0", 18));
    set.replace(152, 13, QByteArray("192.168.1.77\0", 13));
    set.replace(368, 10, QByteArray("10.0.0.50\0", 10));
    // The set frame writes "0" at 660 whatever the caller passes; the reboot frame below leaves
    // that field zero.
    set.replace(660, 2, QByteArray("0\0", 2));
    set.replace(676, 14, QByteArray("255.255.255.0\0", 14));
    set.replace(708, 9, QByteArray("10.0.0.1\0", 9));
    QTest::newRow("set static address") << hitron::buildSetStaticAddressMessage(kTarget, kAddress) << set;

    QByteArray reboot(740, '\0');
    reboot.replace(0, 4, QByteArray::fromHex("ee030000")); // 1006
    // The const char* overload copies up to the string's NUL, 17 bytes here, so the terminator
    // comes from the zero fill.
    reboot.replace(132, 17, "00:1B:2C:3D:4E:5F");
    reboot.replace(152, 12, "192.168.1.77");
    QTest::newRow("reboot") << hitron::buildRebootMessage(kTarget) << reboot;

    // Fields filled to the last byte before their terminator: nothing spills into the next field.
    const hitron::TargetDevice full{QString(19, 'M'), QString(215, 'I')};
    // Each length is its field size minus one: 19 of 20, 215 of 216, 291 of 292, 31 of 32 and 31
    // of 32.
    const hitron::StaticAddress fullAddress{QString(291, 'N'), QString(31, 'm'), QString(31, 'g')};
    QByteArray fullSet(740, '\0');
    fullSet.replace(0, 4, QByteArray::fromHex("ec030000"));
    fullSet.replace(132, 19, QByteArray(19, 'M'));
    fullSet.replace(152, 215, QByteArray(215, 'I'));
    fullSet.replace(368, 291, QByteArray(291, 'N'));
    fullSet[660] = '0';
    fullSet.replace(676, 31, QByteArray(31, 'm'));
    fullSet.replace(708, 31, QByteArray(31, 'g'));
    QTest::newRow("fields full") << hitron::buildSetStaticAddressMessage(full, fullAddress) << fullSet;

    // Unchecked by the caller: cut so that the terminating NUL stays and the next field is untouched.
    QByteArray cut(740, '\0');
    cut.replace(0, 4, QByteArray::fromHex("ee030000"));
    // 25 characters go into the 20-byte MAC field as 19, so byte 151 stays NUL and the IP still
    // starts cleanly at 152.
    cut.replace(132, 19, QByteArray(19, 'M'));
    cut.replace(152, 7, "1.2.3.4");
    QTest::newRow("MAC too long") << hitron::buildRebootMessage({QString(25, 'M'), "1.2.3.4"}) << cut;

    // Latin-1, not UTF-8: one byte per character.
    QByteArray latin1(740, '\0');
    latin1.replace(0, 4, QByteArray::fromHex("ee030000"));
    // Four characters become four bytes, with é written as the single byte e9 where UTF-8 would
    // need two.
    latin1.replace(132, 4, QByteArray::fromHex("436166e9"));
    QTest::newRow("Latin-1 text") << hitron::buildRebootMessage({QString::fromUtf8("Caf\u00e9"), ""}) << latin1;
}

void TestHitronConfig::messages()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, expected);
    // Checking the size first gives a clear failure for a wrong-length frame; comparing hex
    // strings then prints the differing bytes readably instead of as raw binary.
    QCOMPARE(message.size(), hitron::kFrameSize);
    QCOMPARE(message.toHex(), expected.toHex());
}

void TestHitronConfig::answers_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<quint32>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("ip");

    // Answer layout: command at 0, MAC at 132, IP at 152, a port text at 184, name at 480 and a
    // text at 660. The rows below take prefixes of this 740-byte datagram.
    const auto answer = [](quint32 command) {
        return DatagramBuilder(740)
            .u32le(0, command)
            .text(132, "00:1b:2c:3d:4e:5f")
            .text(152, "10.0.0.50")
            .text(184, "80")
            .text(480, "QVC-H100 Dome")
            .text(660, "0");
    };
    // Two bytes cannot hold the 4-byte command, so parsing fails.
    QTest::newRow("too short for the command") << QByteArray::fromHex("ed03") << false << 0u << ""
                                               << ""
                                               << "";
    QTest::newRow("100 bytes") << answer(1005).build().left(100) << false << 0u << ""
                               << ""
                               << "";
    QTest::newRow("140 bytes: MAC cut") << answer(1005).build().left(140) << false << 0u << ""
                                        << ""
                                        << "";
    // Prefixes up to 151 bytes end inside the MAC field 132..151 and are refused; 152 bytes, in
    // the next row, is the shortest prefix accepted.
    QTest::newRow("151 bytes: MAC field one short") << answer(1005).build().left(151) << false << 0u << ""
                                                    << ""
                                                    << "";
    QTest::newRow("set answer") << answer(1005).build() << true << 1005u << "QVC-H100 Dome"
                                << "00:1b:2c:3d:4e:5f"
                                << "10.0.0.50";
    QTest::newRow("reboot answer") << answer(1007).build() << true << 1007u << "QVC-H100 Dome"
                                   << "00:1b:2c:3d:4e:5f"
                                   << "10.0.0.50";
    // With the MAC field whole but nothing after it, the IP and the name come back empty instead
    // of failing the parse.
    QTest::newRow("MAC field only") << answer(1005).build().left(152) << true << 1005u << ""
                                    << "00:1b:2c:3d:4e:5f"
                                    << "";
    // A text without a NUL is read up to the data's end: bytes 152..156 give "10.0.".
    QTest::newRow("IP cut by the data's end") << answer(1005).build().left(157) << true << 1005u << ""
                                              << "00:1b:2c:3d:4e:5f"
                                              << "10.0.";
    // A 20-byte MAC with no NUL yields all 20 characters, and a 180-byte name at 480 reaches byte
    // 659, so the name field ends where the text at 660 begins.
    QTest::newRow("texts without NUL fill their fields")
        << DatagramBuilder(740)
               .u32le(0, 1007)
               .bytes(132, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                            'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T'})
               .text(152, "1.2.3.4")
               .text(480, QByteArray(180, 'n'))
               .text(660, "0")
               .build()
        << true << 1007u << QString(180, 'n') << "ABCDEFGHIJKLMNOPQRST"
        << "1.2.3.4";
    // In a 500-byte datagram the name at 480 runs to the end, and the zeroed IP field reads as
    // empty.
    QTest::newRow("name running to the data's end")
        << DatagramBuilder(500).u32le(0, 1005).text(132, "m").text(480, QByteArray(20, 'n')).build() << true << 1005u
        << QString(20, 'n') << "m"
        << "";
    QTest::newRow("Latin-1 name") << DatagramBuilder(740).u32le(0, 1005).text(480, "Caf\xe9").build() << true << 1005u
                                  << QString::fromUtf8("Caf\u00e9") << ""
                                  << "";
}

void TestHitronConfig::answers()
{
    QFETCH(QByteArray, datagram);
    const auto answer = hitron::parseAnswer(datagram);
    QTEST(bool(answer), "parsed");
    // A refused row carries no meaningful values, so nothing else is compared.
    if (!answer)
        return;
    QTEST(answer->command, "command");
    QTEST(answer->name, "name");
    QTEST(answer->mac, "mac");
    QTEST(answer->ip, "ip");
}

void TestHitronConfig::fieldLimits_data()
{
    QTest::addColumn<hitron::TargetDevice>("target");
    QTest::addColumn<hitron::StaticAddress>("address");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("limit");
    // An empty field and a limit of 0 stand for fieldTooLong returning nothing, as fieldLimits
    // maps that case.
    QTest::newRow("usual texts") << kTarget << kAddress << "" << 0;
    QTest::newRow("every field full") << hitron::TargetDevice{QString(19, 'M'), QString(215, 'I')}
                                      << hitron::StaticAddress{QString(291, 'N'), QString(31, 'm'), QString(31, 'g')}
                                      << "" << 0;
    // The limit is the field size minus one byte for the NUL: 20 characters exceed the MAC field's
    // 19.
    QTest::newRow("MAC without room for its NUL")
        << hitron::TargetDevice{QString(20, 'M'), ""} << kAddress << "MAC address" << 19;
    QTest::newRow("found IP") << hitron::TargetDevice{"m", QString(216, 'I')} << kAddress << "IP address" << 215;
    QTest::newRow("new IP") << kTarget << hitron::StaticAddress{QString(292, 'N'), "", ""} << "IP address" << 291;
    QTest::newRow("netmask") << kTarget << hitron::StaticAddress{"", QString(32, 'm'), ""} << "Netmask" << 31;
    QTest::newRow("gateway") << kTarget << hitron::StaticAddress{"", "", QString(32, 'g')} << "Gateway" << 31;
    // The MAC and the gateway are both too long, and the MAC is the one reported.
    QTest::newRow("first field wins") << hitron::TargetDevice{QString(20, 'M'), ""}
                                      << hitron::StaticAddress{"", "", QString(32, 'g')} << "MAC address" << 19;
}

void TestHitronConfig::fieldLimits()
{
    QFETCH(hitron::TargetDevice, target);
    QFETCH(hitron::StaticAddress, address);
    const auto tooLong = hitron::fieldTooLong(target, address);
    QTEST(tooLong ? tooLong->field : QString(), "field");
    QTEST(tooLong ? tooLong->maxBytes : 0, "limit");
}

QTEST_APPLESS_MAIN(TestHitronConfig)
#include "tst_hitronconfig.moc"
