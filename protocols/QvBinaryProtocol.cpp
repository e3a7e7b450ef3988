/*
 * Composes discovery probes from hex-text header fields and reads discovery replies at payload
 * offsets behind the 48-byte header. A probe is built by filling a Frame's variable fields (sender
 * MAC, checksum, sequence, payload) and decoding the concatenated hex. parseReply reads one of two
 * payload layouts and maps the model key to a name and family.
 */
#include "protocols/QvBinaryProtocol.h"

#include "protocols/ByteReader.h"
#include "record/FamilyRules.h"
#include "record/MacAddress.h"

#include <QStringList>

namespace qvbinary {

QString Frame::toHexText() const
{
    // The concatenation order fixes the byte layout: each field's digit count sets its width,
    // which puts the flag at byte 32, the checksum at 46 and its repeat at 47, then the payload.
    return magic + zero + sequence + version1 + version2 + senderMac + targetMac + messageCode + flag + reserved +
           checksum + checksumRepeat + payload;
}

QByteArray Frame::toBytes() const
{
    // Hex digits are plain ASCII, so Latin-1 conversion loses nothing.
    return QByteArray::fromHex(toHexText().toLatin1());
}

QString sequenceText(quint32 counter)
{
    // 5 gives "5", then "05", then "05000000" (bytes 05 00 00 00); 0x123 gives "0123", then
    // "01230000" (bytes 01 23 00 00).
    QString text = QString::number(counter, 16);
    if (text.size() % 2 != 0)
        text.prepend(QLatin1Char('0'));
    while (text.size() < 8)
        text.append(QLatin1Char('0'));
    return text;
}

QString byteHex(quint8 value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

quint8 probeChecksum(quint32 counter, const QString& senderMacText)
{
    // Counter 1 with MAC 00:00:00:00:00:01: 1 - 5 + 1 - 109 = -112, and masking the low byte gives
    // 144 (0x90).
    int sum = int(counter & 0xFF) - 5;
    for (const QString& part : senderMacText.split(QLatin1Char(':')))
        sum += int(part.toUInt(nullptr, 16) & 0xFF);
    sum -= 109;
    return quint8(sum & 0xFF);
}

QByteArray buildDiscoveryProbe(quint32 counter, const QString& senderMacText)
{
    Frame frame;
    // The MAC goes into the frame as lower-case hex without colons; the checksum is computed from
    // the colon form.
    frame.senderMac = QString(senderMacText).remove(QLatin1Char(':')).toLower();
    frame.checksum = byteHex(probeChecksum(counter, senderMacText));
    frame.checksumRepeat = frame.checksum;
    frame.sequence = sequenceText(counter);
    // 976 zero bytes, written as 1952 "0" digits.
    frame.payload = QString(kPayloadSize * 2, QLatin1Char('0'));
    return frame.toBytes();
}

QString dottedVersion(const QByteArray& fourBytes)
{
    // Fewer than four bytes gives an empty text.
    if (fourBytes.size() < 4)
        return {};
    const auto* p = reinterpret_cast<const uchar*>(fourBytes.constData());
    return QStringLiteral("%1.%2.%3.%4").arg(p[3]).arg(p[2]).arg(p[1]).arg(p[0]);
}

namespace {

// Payload offsets; the datagram offset is the payload offset plus the header size.
enum PayloadOffset {
    kIp = 0,
    kModelKeySecond = 16,
    kAddressMode = 80,
    kPppUser = 82,
    kPppPassword = 114,
    kIpSecond = 146,
    kNetmask = 162,
    kMac = 178,
    kGateway = 198,
    kDns = 214,
    kAltDns = 230,
    kDdnsEnabled = 246,
    kDdnsProvider = 250,
    kDdnsId = 254,
    kDdnsPassword = 286,
    kDdnsServer = 318,
    kCommandPort = 382,
    kLivePort = 384,
    kAudioPort = 386,
    kDownloadPort = 388,
    kHttpPort = 390,
    kRecordingPort = 392,
    kFirstVersion = 394,
    kSecondVersion = 398,
    kModelKey = 411,
};

QString modelName(const QString& key)
{
    if (key == QLatin1String("KRX09"))
        return QStringLiteral("KRYX IP PLUS 9CH");
    if (key == QLatin1String("KRX12"))
        return QStringLiteral("KRYX IP PLUS 12CH");
    if (key == QLatin1String("KRX16"))
        return QStringLiteral("KRYX IP PLUS 16CH");
    return key;
}

} // namespace

std::optional<camInfo> parseReply(const QByteArray& datagram)
{
    const ByteReader r(datagram);
    // Both helpers add the header size, so the enum's payload offsets can be used directly.
    auto text = [&r](int payloadOffset, int size) { return r.text(kHeaderSize + payloadOffset, size); };
    auto port = [&r](int payloadOffset) { return decimalOrEmpty(r.u16le(kHeaderSize + payloadOffset)); };

    camInfo record;
    // The MAC is a 20-byte text field; an unusable one drops the reply before anything else is
    // read.
    record.mac = text(kMac, 20);
    if (!isUsableMac(record.mac))
        return std::nullopt;

    record.ip = text(kIp, 16);
    QString modelKey = text(kModelKey, 32);
    // If either the first IP or the first model key is empty, both are read again from the second
    // layout, so the two always come from the same layout.
    if (record.ip.isEmpty() || modelKey.isEmpty()) {
        record.ip = text(kIpSecond, 16);
        modelKey = text(kModelKeySecond, 32);
    }
    record.name = modelName(modelKey);
    record.model = record.name;
    // A key containing "KRX" or "KVP" anywhere makes the record RORAR; any other key makes it QV.
    record.type = (modelKey.contains(QLatin1String("KRX")) || modelKey.contains(QLatin1String("KVP"))) ? family::RORAR
                                                                                                       : family::QV;

    const QString addressMode = text(kAddressMode, 2);
    // Only the exact text "D" means DHCP.
    record.dhcp = addressMode == QLatin1String("D") ? QStringLiteral("true") : QStringLiteral("false");
    // The mode letter itself ('D', 'S', 'P'), so that a settings dialog keeps a PPPoE device on PPPoE.
    record.addressModeByte = addressMode.isEmpty() ? 0 : addressMode.at(0).unicode();
    record.pppUser = text(kPppUser, 32);
    record.pppPassword = text(kPppPassword, 32);
    record.netmask = text(kNetmask, 16);
    record.gateway = text(kGateway, 16);
    record.dns = text(kDns, 16);
    record.altDns = text(kAltDns, 16);
    // The flag field is read as hexadecimal text: "1" enables it, while "0" or non-hex text gives
    // 0 and disables it.
    record.ddnsEnabled = text(kDdnsEnabled, 4).toUInt(nullptr, 16) != 0;
    record.ddnsProvider = text(kDdnsProvider, 4);
    record.ddnsId = text(kDdnsId, 32);
    record.ddnsPassword = text(kDdnsPassword, 32);
    record.ddnsServer = text(kDdnsServer, 64);
    record.commandPort = port(kCommandPort);
    record.livePort = port(kLivePort);
    record.audioPort = port(kAudioPort);
    record.downloadPort = port(kDownloadPort);
    record.httpPort = port(kHttpPort);
    record.webPort = record.httpPort;
    record.recordingPort = port(kRecordingPort);
    record.firstVersion = dottedVersion(r.bytes(kHeaderSize + kFirstVersion, 4));
    record.secondVersion = dottedVersion(r.bytes(kHeaderSize + kSecondVersion, 4));
    // The second of the two versions is the one shown as the record's version.
    record.version = record.secondVersion;
    record.uptime = QStringLiteral("-- --");
    return record;
}

int ddnsServiceIndex(const QString& provider)
{
    bool ok = false;
    // "0A" gives 10; if parsing fails, a single control character such as "\x03" gives 3; anything
    // else gives 0.
    const uint index = provider.toUInt(&ok, 16);
    if (ok)
        return int(index);
    if (provider.size() == 1 && provider.at(0).unicode() < 0x20)
        return provider.at(0).unicode();
    return 0;
}

} // namespace qvbinary
