#pragma once

#include "protocols/FieldLimit.h"
#include "record/camInfo.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The network record the Cellinx client library takes to re-configure a camera: 204 bytes, texts without a
// terminator, addresses in network byte order, numbers little-endian.
namespace cellinx {

constexpr int kNetworkRecordSize = 204;

enum AddressMode : quint32 { Dhcp = 0, Static = 1, PPPoE = 2 };

struct NetworkRecord
{
    QByteArray macBytes;                      // six bytes, at 0
    quint8 mode = 0;                          // the device's mode byte, zero-extended into 4 bytes at 8
    quint32 addressMode = 0;                  // at 12: 0 DHCP, 1 static, 2 PPPoE
    QString rootId;                           // at most 8 UTF-8 bytes, at 16
    QString rootPassword;                     // at most 22 UTF-8 bytes, at 24
    QString ip, netmask, gateway, primaryDns; // at 48/52/56/60; blank ("" or "...") is 0
    QString pppUser, pppPassword, pppService; // 32/32/64 bytes at 64/96/128
    quint32 mtu = 0;                          // at 192
    bool manualDns = false;                   // byte 196: 0 when manual, else 1
    QString dnsServer;                        // at 200
};

// 204 bytes; every byte not listed above is zero. Texts are their whole UTF-8 bytes, cut between characters
// should one be longer than its field; an address text that is not an address is written as 0.
QByteArray buildNetworkRecord(const NetworkRecord& record);

// None unless exactly 204 bytes. Addresses come back as dotted text ("0.0.0.0" for 0), texts up to their first
// NUL or their field's end.
std::optional<NetworkRecord> parseNetworkRecord(const QByteArray& bytes);

// The first text whose UTF-8 bytes do not fit its field, or nothing. A text may fill its field exactly: the
// record has no terminators.
std::optional<FieldLimit> fieldTooLong(const NetworkRecord& record);

// The camera's six MAC bytes: those the library reported, or, for a camera found by its ENCP reply, its MAC text's.
QByteArray macBytesOf(const camInfo& record);

} // namespace cellinx
