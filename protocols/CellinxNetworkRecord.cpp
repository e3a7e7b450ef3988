/*
 * Converts between NetworkRecord and the fixed 204-byte record. Two static tables map offsets to
 * QString members, so building, parsing and the length check all walk the same layout. Building
 * starts from all zeros and overlays each field. Parsing needs exactly the record size and reads
 * each field back through ByteReader. Texts are UTF-8 cut between characters, and addresses pass
 * through the Ipv4Text helpers in network order.
 */
#include "protocols/CellinxNetworkRecord.h"

#include "protocols/ByteReader.h"
#include "protocols/ByteWriter.h"
#include "protocols/Ipv4Text.h"

#include <QVector>

namespace cellinx {

namespace {

constexpr int kMacOffset = 0;
constexpr int kMacSize = 6;
constexpr int kModeOffset = 8;
constexpr int kAddressModeOffset = 12;
constexpr int kIpOffset = 48;
constexpr int kNetmaskOffset = 52;
constexpr int kGatewayOffset = 56;
constexpr int kPrimaryDnsOffset = 60;
constexpr int kMtuOffset = 192;
constexpr int kDnsTypeOffset = 196;
constexpr int kDnsServerOffset = 200;

struct TextSlot
{
    const char* field;
    int offset;
    int size;
    // A pointer to the member that holds this slot's text, so one loop serves every field.
    QString NetworkRecord::*text;
};

const QVector<TextSlot>& textSlots()
{
    static const QVector<TextSlot> table = {
        {"ID", 16, 8, &NetworkRecord::rootId},
        {"Password", 24, 22, &NetworkRecord::rootPassword},
        {"User ID", 64, 32, &NetworkRecord::pppUser},
        {"PPPoE password", 96, 32, &NetworkRecord::pppPassword},
        {"Service Name", 128, 64, &NetworkRecord::pppService},
    };
    return table;
}

struct AddressSlot
{
    int offset;
    QString NetworkRecord::*text;
};

const QVector<AddressSlot>& addressSlots()
{
    static const QVector<AddressSlot> table = {
        {kIpOffset, &NetworkRecord::ip},
        {kNetmaskOffset, &NetworkRecord::netmask},
        {kGatewayOffset, &NetworkRecord::gateway},
        {kPrimaryDnsOffset, &NetworkRecord::primaryDns},
        {kDnsServerOffset, &NetworkRecord::dnsServer},
    };
    return table;
}

// The UTF-8 bytes of the text, at most maxBytes of them, never ending inside a character.
QByteArray utf8WholeCharacters(const QString& text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    // Starts at maxBytes, the first byte that would be dropped, and backs up over continuation
    // bytes. With maxBytes 8 and a two-byte character at bytes 7 and 8, cut becomes 7, so neither
    // half is kept.
    int cut = maxBytes;
    // Continuation bytes (10xxxxxx) belong to the character that started before them.
    while (cut > 0 && (quint8(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    return bytes.left(cut);
}

QString dottedNetworkOrder(const ByteReader& r, int offset)
{
    const quint32 value = r.u32be(offset).value_or(0);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value >> 24)
        .arg((value >> 16) & 0xFF)
        .arg((value >> 8) & 0xFF)
        .arg(value & 0xFF);
}

} // namespace

QByteArray buildNetworkRecord(const NetworkRecord& record)
{
    QByteArray bytes(kNetworkRecordSize, '\0');
    // A shorter MAC leaves the remaining MAC bytes zero; a longer one is cut to six.
    const QByteArray mac = record.macBytes.left(kMacSize);
    bytes.replace(kMacOffset, mac.size(), mac);
    putU32le(bytes, kModeOffset, record.mode);
    putU32le(bytes, kAddressModeOffset, record.addressMode);
    for (const TextSlot& slot : textSlots()) {
        const QByteArray text = utf8WholeCharacters(record.*slot.text, slot.size);
        // Replacing exactly the text's length overwrites only that many zero bytes, so the record
        // stays 204 bytes and a short text stays zero-padded.
        bytes.replace(slot.offset, text.size(), text);
    }
    for (const AddressSlot& slot : addressSlots())
        bytes.replace(slot.offset, 4, ipv4NetworkBytes(record.*slot.text));
    putU32le(bytes, kMtuOffset, record.mtu);
    bytes[kDnsTypeOffset] = record.manualDns ? 0 : 1;
    return bytes;
}

std::optional<NetworkRecord> parseNetworkRecord(const QByteArray& bytes)
{
    if (bytes.size() != kNetworkRecordSize)
        return std::nullopt;
    const ByteReader r(bytes);
    NetworkRecord record;
    record.macBytes = r.bytes(kMacOffset, kMacSize);
    // Only the low byte of the four written at offset 8 is read back.
    record.mode = r.u8(kModeOffset).value_or(0);
    record.addressMode = r.u32le(kAddressModeOffset).value_or(0);
    for (const TextSlot& slot : textSlots())
        record.*slot.text = QString::fromUtf8(r.rawText(slot.offset, slot.size));
    for (const AddressSlot& slot : addressSlots())
        record.*slot.text = dottedNetworkOrder(r, slot.offset);
    record.mtu = r.u32le(kMtuOffset).value_or(0);
    // Any nonzero byte means not manual.
    record.manualDns = r.u8(kDnsTypeOffset).value_or(0) == 0;
    return record;
}

std::optional<FieldLimit> fieldTooLong(const NetworkRecord& record)
{
    for (const TextSlot& slot : textSlots()) {
        if ((record.*slot.text).toUtf8().size() > slot.size)
            return FieldLimit{QLatin1String(slot.field), slot.size};
    }
    return std::nullopt;
}

QByteArray macBytesOf(const camInfo& record)
{
    if (record.macBytes.size() == 6)
        return record.macBytes;
    // Otherwise decodes the MAC text: "00:0A:61:12:34:56" loses its colons and becomes six bytes.
    return QByteArray::fromHex(QString(record.mac).remove(QLatin1Char(':')).toLatin1());
}

} // namespace cellinx
