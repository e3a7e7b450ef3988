/*
 * Builds the ONVIF WS-Discovery probe and turns each ProbeMatch reply into a device record by
 * plain text search, without an XML parser. parseProbeMatch cuts the reply at its first NUL and
 * takes the host from the first http XAddrs, the model and name from the hardware and name scopes,
 * and the MAC from the end of the endpoint address. The model then decides how the host becomes an
 * address and whether the record turns into a PRAVIS one. textAfter and cutBefore are the two
 * search helpers all of this rests on.
 */
#include "protocols/WsDiscovery.h"

#include "protocols/AddressText.h"
#include "record/FamilyRules.h"
#include "record/MacAddress.h"

#include <QStringList>

namespace wsdiscovery {

QByteArray buildProbe(const QString& messageUuid)
{
    const QString envelope =
        QStringLiteral("<s:Envelope xmlns:s='http://www.w3.org/2003/05/soap-envelope' "
                       "xmlns:a='http://schemas.xmlsoap.org/ws/2004/08/addressing'>"
                       "<s:Header>"
                       "<a:Action s:mustUnderstand='1'>http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</a:Action>"
                       "<a:MessageID>uuid:%1</a:MessageID>"
                       "<a:ReplyTo><a:Address>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous"
                       "</a:Address></a:ReplyTo>"
                       "<a:To s:mustUnderstand='1'>urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To>"
                       "</s:Header>"
                       "<s:Body>"
                       "<Probe xmlns='http://schemas.xmlsoap.org/ws/2005/04/discovery'>"
                       "<d:Types xmlns:d='http://schemas.xmlsoap.org/ws/2005/04/discovery' "
                       "xmlns:dp0='http://www.onvif.org/ver10/network/wsdl'>dp0:NetworkVideoTransmitter</d:Types>"
                       "</Probe>"
                       "</s:Body>"
                       "</s:Envelope>")
            .arg(messageUuid);
    // The UUID is inserted verbatim; toLatin1 would turn any non-Latin-1 character in it into '?'.
    return envelope.toLatin1();
}

namespace {

// The text after the first occurrence of marker up to the next terminator (or the end); nullopt without marker.
std::optional<QString> textAfter(const QString& text, const QString& marker, const QString& terminator)
{
    const int at = text.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    const int start = at + marker.size();
    const int end = text.indexOf(terminator, start);
    // mid with -1 takes the rest, so a missing terminator yields everything after the marker.
    return text.mid(start, end < 0 ? -1 : end - start);
}

QString cutBefore(QString text, const QString& marker)
{
    const int at = text.indexOf(marker);
    if (at >= 0)
        text.truncate(at);
    return text;
}

QString macFromEndpoint(const QString& endpoint)
{
    // An endpoint ending in "-001122aabbcc" gives "001122AABBCC" and so "00:11:22:AA:BB:CC". An
    // odd last character is dropped, and a text without '-' is used whole.
    const QString last = endpoint.split(QLatin1Char('-')).last().toUpper().left(12);
    QStringList pairs;
    for (int i = 0; i + 1 < last.size(); i += 2)
        pairs << last.mid(i, 2);
    return pairs.join(QLatin1Char(':'));
}

} // namespace

std::optional<camInfo> parseProbeMatch(const QByteArray& datagram, const QByteArray& probe)
{
    // A sender on the multicast group can receive its own probe, so any datagram containing it is
    // dropped; an empty probe turns this check off.
    if (!probe.isEmpty() && datagram.contains(probe))
        return std::nullopt;
    const int zero = datagram.indexOf('\0');
    const QString text = QString::fromLatin1(zero < 0 ? datagram : datagram.left(zero));

    const QStringList pieces = text.split(QStringLiteral("XAddrs>http://"));
    if (pieces.size() < 2)
        return std::nullopt;
    const QString host = pieces.at(1).section(QLatin1Char('/'), 0, 0);

    // Scope values end at the next blank; the last scope of the list ends at the closing tag instead.
    QString model = cutBefore(textAfter(text, QStringLiteral("/hardware/"), QStringLiteral(" ")).value_or(QString()),
                              QStringLiteral("</"));

    QString address;
    QString ipVersion;
    if (model == QLatin1String("QVC-T112")) {
        if (host.contains(QLatin1Char('[')) && host.contains(QLatin1Char(']'))) {
            // For "[fe80::1]:80" this gives "FE80::1".
            address = host.section(QStringLiteral("]:"), 0, 0).remove(QLatin1Char('[')).toUpper();
            ipVersion = QStringLiteral("IPV6");
        } else {
            address = host.section(QLatin1Char(':'), 0, 0);
            ipVersion = QStringLiteral("IPV4");
        }
    } else if (model.contains(QLatin1String("QVC-T114"))) {
        // Any model text containing QVC-T114 is renamed to exactly that, and its host keeps the
        // port.
        model = QStringLiteral("QVC-T114");
        address = host;
    } else {
        // Drops the port by keeping the part before the first ':'.
        address = host.section(QLatin1Char(':'), 0, 0);
    }

    QString name;
    if (const auto scope = textAfter(text, QStringLiteral("/name/"), QStringLiteral(" ")))
        name = cutBefore(*scope, QStringLiteral("</")).replace(QStringLiteral("%20"), QStringLiteral(" "));

    // The text after "Address>u", such as "rn:uuid:...-001122aabbcc", runs up to the closing tag.
    const auto endpoint = textAfter(text, QStringLiteral(":Address>u"), QStringLiteral("</"));
    const QString mac = endpoint ? macFromEndpoint(*endpoint) : QString();
    // A reply without a usable MAC gives no record, since the record is keyed by mac.
    if (!isUsableMac(mac))
        return std::nullopt;

    camInfo record;
    record.type = family::ONVIF;
    record.name = name;
    record.ip = address;
    record.model = model;
    record.mac = mac;
    // These values are not read from the reply; fixed texts fill them.
    record.netmask = QStringLiteral("255.255.255.0");
    const QString gateway = gatewayForAddress(address);
    record.gateway = gateway.isEmpty() ? QStringLiteral("0.0.0.1") : gateway;
    record.version = QStringLiteral("-- --");
    record.uptime = QStringLiteral("-- --");
    record.dhcp = QStringLiteral("-- --");
    if (model == QLatin1String("QVC-T112")) {
        record.ipVersion = ipVersion;
        record.type = family::PRAVIS;
        // A QVC-T112 without a derived gateway yields no record at all.
        if (record.gateway == QLatin1String("0.0.0.1"))
            return std::nullopt;
    }
    return record;
}

} // namespace wsdiscovery
