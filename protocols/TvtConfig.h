#pragma once

#include "protocols/FieldLimit.h"

#include <QByteArray>
#include <QString>
#include <optional>

// TVT address configuration: one 140-byte datagram sent to a multicast group; no answer comes.
namespace tvt {

constexpr quint16 kConfigPort = 23456;
extern const char* const kConfigGroup; // "234.55.55.55"
constexpr int kMessageSize = 140;

enum Command : quint32 { SetAddress = 3, FactoryReset = 23 };

struct AddressSettings
{
    QString macText; // "AA:BB:CC:DD:EE:FF"
    QString password;
    bool dhcp = false;
    QString ip; // the three addresses are used in static mode only
    QString netmask;
    QString gateway;
};

// The six bytes of a MAC text: six two-digit hex pairs (either case) joined by ":"; none for anything else.
std::optional<QByteArray> macBytes(const QString& macText);

// Layout: "MHED" at 0, 65542 at 4 and the command at 8 (little-endian), the MAC bytes at 32, the address, netmask
// and gateway at 40/44/48 in network byte order, the Base64 password NUL-terminated at 84, the DNS servers at
// 112/116 (the gateway and 8.8.8.8), and "1" at 138 when the device is to use DHCP. In DHCP mode the address and
// DNS fields stay zero. The caller has checked the MAC text, the password and the addresses.
QByteArray buildSetAddressMessage(const AddressSettings& settings);
// Header, command 23 and the MAC bytes; no password.
QByteArray buildFactoryResetMessage(const QByteArray& macBytes);

// The password field holds the Base64 of the password's Latin-1 bytes, at most 27 characters and a NUL. The limit
// in the FieldLimit counts Base64 characters, not password characters: 18 password bytes are the most that fit.
std::optional<FieldLimit> passwordTooLong(const QString& password);

// True when every character of the text has a Latin-1 byte; others would be sent as "?".
bool isLatin1(const QString& text);

} // namespace tvt
