/*
 * Builds the two 1024-byte configuration frames of the binary protocol. header creates a zeroed
 * frame and fills the fixed header; buildSetConfigurationFrame then writes the payload, its text
 * fields from textSlots and the rest at fixed offsets. withChecksum must run last, because the
 * checksum covers every other byte. fieldTooLong walks the same table with the same textField
 * conversion, so it checks exactly the bytes the builder would write.
 */
#include "protocols/QvConfigFrames.h"

#include "protocols/ByteWriter.h"
#include "protocols/QvBinaryProtocol.h"

#include <QStringList>
#include <QVector>

namespace qvconfig {

namespace {

constexpr int kSetPayloadLength = 410;

void putBytes(QByteArray& frame, int offset, const QByteArray& bytes)
{
    frame.replace(offset, bytes.size(), bytes);
}

QByteArray macBytes(const QString& mac)
{
    return QByteArray::fromHex(QString(mac).remove(QLatin1Char(':')).toLatin1()).left(6);
}

// Small integers are written as their hex digits, most significant first, padded with zero bytes: below 256 that
// is the little-endian value.
QByteArray smallIntegerField(quint32 value)
{
    // sequenceText always gives 8 digits for a 32-bit value, so this is 4 bytes: 3 becomes 03 00
    // 00 00.
    return QByteArray::fromHex(qvbinary::sequenceText(value).toLatin1()).left(4);
}

QByteArray textField(const QString& text)
{
    // Both the builder and fieldTooLong trim first, so surrounding spaces are never sent or
    // counted.
    return text.trimmed().toUtf8();
}

// "4.3.2.1" becomes 01 02 03 04: the byte order the discovery reply carried.
QByteArray dottedFourBytes(const QString& dotted)
{
    QByteArray bytes(4, '\0');
    const QStringList parts = dotted.split(QLatin1Char('.'));
    // Parts are read as decimal and masked to a byte; missing parts stay zero, so "1.2" becomes 00
    // 00 02 01.
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        bytes[3 - i] = char(parts.at(i).toUInt() & 0xFF);
    return bytes;
}

struct TextSlot
{
    // The label fieldTooLong reports, paired with a member pointer to the text that fills the
    // slot.
    const char* field;
    int offset;
    int size;
    QString SetConfiguration::*text;
};

// Payload text fields: where they go and how much they hold.
const QVector<TextSlot>& textSlots()
{
    static const QVector<TextSlot> table = {
        {"Model", 16, 64, &SetConfiguration::model},
        {"PPPoE ID", 82, 32, &SetConfiguration::pppId},
        {"PPPoE Password", 114, 32, &SetConfiguration::pppPassword},
        {"IP Address", 146, 16, &SetConfiguration::ip},
        {"Netmask", 162, 16, &SetConfiguration::netmask},
        {"MAC Address", 178, 20, &SetConfiguration::macText},
        {"Gateway", 198, 16, &SetConfiguration::gateway},
        {"Primary DNS", 214, 16, &SetConfiguration::primaryDns},
        {"Alternate DNS", 230, 16, &SetConfiguration::altDns},
        {"DDNS ID", 254, 32, &SetConfiguration::ddnsId},
        {"DDNS Password", 286, 32, &SetConfiguration::ddnsPassword},
        {"VideoServer Name", 318, 64, &SetConfiguration::ddnsVideoServer},
    };
    return table;
}

QByteArray header(const FrameAddress& address, quint32 command, quint32 payloadLength)
{
    QByteArray frame(qvbinary::kFrameSize, '\0');
    // Header layout: magic at 0, payload length at 4, sequence at 8, version words at 12, sender
    // and target MAC at 16 and 22, command at 28.
    putBytes(frame, 0, QByteArray::fromHex("b6af4e46"));
    putU32le(frame, 4, payloadLength);
    putBytes(frame, 8, smallIntegerField(address.sequence));
    putBytes(frame, 12, QByteArray::fromHex("01000100"));
    putBytes(frame, 16, macBytes(address.senderMac));
    putBytes(frame, 22, macBytes(address.targetMac));
    putU32le(frame, 28, command);
    // Byte 32, where a discovery probe carries 0x51.
    frame[32] = char(0x46);
    return frame;
}

QByteArray withChecksum(QByteArray frame)
{
    // Bytes 46 and 47 are skipped by the sum, so their old contents do not affect the result.
    const quint8 sum = frameChecksum(frame);
    frame[46] = char(sum);
    frame[47] = char(sum);
    return frame;
}

} // namespace

quint8 frameChecksum(const QByteArray& frame)
{
    quint32 sum = 0;
    // The whole frame is summed, payload included, so any byte changed after this call invalidates
    // the checksum.
    for (int i = 0; i < frame.size(); ++i) {
        if (i != 46 && i != 47)
            sum += quint8(frame.at(i));
    }
    return quint8(sum & 0xFF);
}

QByteArray buildRebootFrame(const FrameAddress& address)
{
    // A reboot has payload length 0 and an all-zero payload.
    return withChecksum(header(address, kReboot, 0));
}

QByteArray buildSetConfigurationFrame(const FrameAddress& address, const SetConfiguration& settings)
{
    QByteArray frame = header(address, kSetConfiguration, kSetPayloadLength);
    const int p = qvbinary::kHeaderSize;
    for (const TextSlot& slot : textSlots())
        putBytes(frame, p + slot.offset, textField(settings.*slot.text).left(slot.size));
    // The address mode letter is written as a single byte at payload offset 80.
    frame[p + 80] = settings.addressMode;
    // The flag is written only when enabled; otherwise it stays zero from header.
    if (settings.ddnsEnabled)
        putU32le(frame, p + 246, 1);
    putBytes(frame, p + 250, smallIntegerField(settings.ddnsIndex));
    putU16le(frame, p + 382, settings.commandPort);
    putU16le(frame, p + 384, settings.livePort);
    putU16le(frame, p + 386, settings.audioPort);
    putU16le(frame, p + 388, settings.downloadPort);
    putU16le(frame, p + 390, settings.httpPort);
    putU16le(frame, p + 392, settings.recordingPort);
    // Dotted versions go back in the byte order the reply carried them.
    putBytes(frame, p + 394, dottedFourBytes(settings.firstVersion));
    putBytes(frame, p + 398, dottedFourBytes(settings.secondVersion));
    return withChecksum(frame);
}

std::optional<FieldLimit> fieldTooLong(const SetConfiguration& settings)
{
    for (const TextSlot& slot : textSlots()) {
        // Slots are checked in table order, and the first one over its width is reported.
        if (textField(settings.*slot.text).size() > slot.size)
            return FieldLimit{QLatin1String(slot.field), slot.size};
    }
    return std::nullopt;
}

} // namespace qvconfig
