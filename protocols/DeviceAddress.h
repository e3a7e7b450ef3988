#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Devices announce their own address texts, and the program keeps them as sent. Such a text goes into a URL, a
// request or a command only through these functions: "10.77.1.40@evil.example" or "10.0.0.1:81/cgi-bin/x?" would
// otherwise name another host or path.
namespace deviceaddress {

// The address when the text is a well-formed IPv4 address (four decimal octets, as canonicalIpv4 takes them; the
// plain-decimal form is returned) or IPv6 address (hex groups, no zone, no brackets); nothing otherwise.
std::optional<QString> usable(const QString& text);

// http://address[:port]/path?query on a device; nothing when the address is not usable. A port text that is not a
// number from 1 to 65535 is left out, so the scheme's default applies.
std::optional<QUrl> httpUrl(const QString& address, const QString& port, const QString& pathAndQuery);

// What the user is told when a command is refused for the device's address.
QString notUsableText(const QString& address);

} // namespace deviceaddress
