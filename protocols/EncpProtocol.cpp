/*
 * Builds the ENCP discovery probe and turns a reply into a camInfo. parseReply checks the "ENCP"
 * tag and a usable MAC at offset 9, then reads the mode byte at 15. It then hands a SequenceReader
 * to readSequence, which walks length-prefixed texts from offset 17. Fixed blocks are read at
 * positions relative to where those texts end. Reading stops at the first text that runs past the
 * end, keeping every field filled so far.
 */
#include "protocols/EncpProtocol.h"

#include "protocols/ByteReader.h"
#include "record/FamilyRules.h"
#include "record/MacAddress.h"

namespace encp {

QByteArray buildDiscoveryProbe()
{
    static const char bytes[] = {'A', 'D', 'C', 'T', 0x05, 0x0C, 0x00, 0x03, char(0xFF), char(0xE0), 0x00, 0x00};
    return QByteArray(bytes, sizeof(bytes));
}

namespace {

// Reads the variable part of a reply: length-prefixed texts and the fixed blocks between them.
class SequenceReader
{
public:
    explicit SequenceReader(const QByteArray& data) : m_reader(data) {}

    // A length byte and that many bytes of text; nullopt when either runs past the end.
    std::optional<QString> lengthPrefixedText()
    {
        const auto length = m_reader.u8(m_position);
        // Checks both the length byte and the whole text. A length of 5 at position 40 in a
        // 44-byte datagram fails, because bytes 41 to 45 are not all there.
        if (!length || !m_reader.has(m_position + 1, *length))
            return std::nullopt;
        const QString value = QString::fromLatin1(m_reader.bytes(m_position + 1, *length));
        m_position += 1 + *length;
        return value;
    }
    int position() const { return m_position; }
    void seek(int position) { m_position = position; }
    const ByteReader& reader() const { return m_reader; }

private:
    ByteReader m_reader;
    int m_position = 0;
};

QString senderText(const QHostAddress& sender)
{
    bool isV4 = false;
    const quint32 v4 = sender.toIPv4Address(&isV4);
    // An IPv4-mapped IPv6 sender is shown in plain dotted form.
    return isV4 ? QHostAddress(v4).toString() : sender.toString();
}

void readSequence(SequenceReader& in, camInfo& record, QString& modelText, QString& nameText)
{
    in.seek(17);
    const auto t1 = in.lengthPrefixedText();
    if (!t1)
        return;
    modelText = *t1;
    const auto t2 = in.lengthPrefixedText();
    if (!t2)
        return;
    nameText = *t2;
    // The third text is not kept; only its end matters, as the base of the fixed block.
    if (!in.lengthPrefixedText())
        return;

    const ByteReader& r = in.reader();
    const int p = in.position();
    // The four bytes at p are not read. The next three addresses are stored lowest byte first.
    record.netmask = r.dottedLastFirst(p + 4);
    record.gateway = r.dottedLastFirst(p + 8);
    record.dns = r.dottedLastFirst(p + 12);

    in.seek(p + 16);
    for (QString* text : {&record.pppUser, &record.pppPassword, &record.pppService}) {
        const auto value = in.lengthPrefixedText();
        if (!value)
            return;
        *text = *value;
    }

    const int q = in.position();
    record.mtu = r.u32le(q).value_or(0);
    record.manualDns = r.u8(q + 4).value_or(0);
    record.dnsServer = r.dottedLastFirst(q + 5);
    record.guestAllowed = r.u8(q + 9).value_or(0) != 0;
    record.videoPort = decimalOrEmpty(r.u16le(q + 16));
    record.httpPort = decimalOrEmpty(r.u16le(q + 18));
    // Three bytes, most significant at q+22: 03 02 01 at q+20 gives version "1.2.3". The has check
    // makes the dereferences below valid.
    if (r.has(q + 20, 3))
        record.version = QStringLiteral("%1.%2.%3").arg(*r.u8(q + 22)).arg(*r.u8(q + 21)).arg(*r.u8(q + 20));
}

} // namespace

std::optional<camInfo> parseReply(const QByteArray& datagram, const QHostAddress& sender)
{
    if (!datagram.startsWith("ENCP"))
        return std::nullopt;
    const ByteReader r(datagram);

    camInfo record;
    record.type = family::ETRO;
    if (!r.has(9, 6))
        return std::nullopt;
    record.mac = macText(r.bytes(9, 6));
    if (!isUsableMac(record.mac))
        return std::nullopt;
    const auto mode = r.u8(15);
    record.addressModeByte = mode.value_or(0);
    // A missing mode byte counts as not DHCP.
    record.dhcp = (mode && *mode == 0) ? QStringLiteral("true") : QStringLiteral("false");

    SequenceReader in(datagram);
    QString modelText;
    QString nameText;
    readSequence(in, record, modelText, nameText);
    record.model = modelText;
    record.name = nameText;
    record.ip = senderText(sender);
    record.uptime = QStringLiteral("-- --");
    record.status = 0;

    // A Cellinx MAC turns the record into SB, named by the model text.
    if (isCellinxMac(record.mac)) {
        record.type = family::SB;
        record.name = modelText;
        record.version = QStringLiteral("-");
    }
    return record;
}

} // namespace encp
