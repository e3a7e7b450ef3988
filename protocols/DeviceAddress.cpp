/*
 * Guards address texts that devices announce. usable accepts canonical IPv4 first, and otherwise
 * only a strict IPv6 form. httpUrl builds an http URL only around a host that passed that check.
 */
#include "protocols/DeviceAddress.h"

#include "protocols/Ipv4Text.h"

#include <QHostAddress>
#include <algorithm>

namespace deviceaddress {

std::optional<QString> usable(const QString& text)
{
    if (const auto ipv4 = canonicalIpv4(text))
        return ipv4;
    // Allows only hex digits, colons and dots, with at least one colon. This rules out zone
    // suffixes, brackets, and any text carrying a user part or a path.
    const bool ipv6Characters =
        text.contains(QLatin1Char(':')) && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            const ushort u = c.unicode();
            return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F') || u == ':' || u == '.';
        });
    if (!ipv6Characters)
        return std::nullopt;
    const QHostAddress address(text);
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    // Returns Qt's own text for the parsed address, not the text as sent.
    return address.toString();
}

std::optional<QUrl> httpUrl(const QString& address, const QString& port, const QString& pathAndQuery)
{
    const auto host = usable(address);
    if (!host)
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(*host);
    bool numeric = false;
    const int portNumber = port.toInt(&numeric);
    if (numeric && portNumber > 0 && portNumber < 65536)
        url.setPort(portNumber);
    const int question = pathAndQuery.indexOf(QLatin1Char('?'));
    // Splits at the first "?": "/cgi-bin/x?a=1" gives path "/cgi-bin/x" and query "a=1".
    url.setPath(question < 0 ? pathAndQuery : pathAndQuery.left(question));
    if (question >= 0)
        url.setQuery(pathAndQuery.mid(question + 1));
    return url;
}

QString notUsableText(const QString& address)
{
    return QStringLiteral("The device's address \"%1\" is not a usable IP address; nothing was sent to it.")
        .arg(address.left(64));
}

} // namespace deviceaddress
