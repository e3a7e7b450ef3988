#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// IPv4 addresses as a user types them into a masked address edit, turned into what goes on the wire.

// The address with plain decimal octets ("192.168.001.020" becomes "192.168.1.20"). None when the text is not four
// dot-separated decimal octets from 0 to 255, each of one to three ASCII digits (leading zeros allowed), with
// nothing else around them.
std::optional<QString> canonicalIpv4(const QString& text);

// The address as a 32-bit value in host order (a.b.c.d is a << 24 | b << 16 | c << 8 | d); none when the text is
// not an address in the sense of canonicalIpv4.
std::optional<quint32> ipv4Value(const QString& text);

// An address edit with the mask "000.000.000.000" reads "..." when nothing was typed: true for that and for "".
bool isBlankAddress(const QString& text);

// The address as four bytes in network byte order (most significant octet first); four zero bytes when the text is
// not an address, which covers a blank edit.
QByteArray ipv4NetworkBytes(const QString& text);
