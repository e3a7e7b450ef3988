#pragma once

#include "record/camInfo.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The maker's binary protocol on UDP port 1000: a 48-byte header and a 976-byte payload.
namespace qvbinary {

constexpr quint16 kPort = 1000;
constexpr int kFrameSize = 1024;
constexpr int kHeaderSize = 48;
constexpr int kPayloadSize = 976;

// A frame is kept as hexadecimal text fields (two digits per byte) and decoded just before sending.
struct Frame
{
    QString magic = QStringLiteral("b6af4e46");
    QString zero = QStringLiteral("00000000");
    QString sequence;
    QString version1 = QStringLiteral("0100");
    QString version2 = QStringLiteral("0100");
    QString senderMac;
    QString targetMac = QStringLiteral("000000000000");
    QString messageCode = QStringLiteral("42000000");
    QString flag = QStringLiteral("51");
    QString reserved = QStringLiteral("00000000000000000000000000");
    QString checksum;
    QString checksumRepeat;
    QString payload;

    QString toHexText() const;
    QByteArray toBytes() const;
};

// The counter in lower-case hex without leading zeros, padded to an even number of digits, then "0"s appended up
// to 8 characters: counters below 256 come out little-endian, larger ones with their digits first.
QString sequenceText(quint32 counter);

// Low byte of the counter, minus 5, plus the six sender MAC bytes, minus 109, modulo 256.
quint8 probeChecksum(quint32 counter, const QString& senderMacText);

// A value as two lower-case hex digits.
QString byteHex(quint8 value);

// The 1024-byte discovery probe for a sequence counter value and the sending interface's MAC ("AA:BB:..").
QByteArray buildDiscoveryProbe(quint32 counter, const QString& senderMacText);

// Four bytes as unsigned decimals, the byte at the highest offset first (01 02 03 04 reads 4.3.2.1).
QString dottedVersion(const QByteArray& fourBytes);

// A discovery reply as a record; no record when its MAC field is empty (this also drops our own probe).
std::optional<camInfo> parseReply(const QByteArray& datagram);

// The DDNS service index a reply's provider field carries: its hexadecimal digits, or the small number its bytes
// hold; 0 when neither.
int ddnsServiceIndex(const QString& provider);

} // namespace qvbinary
