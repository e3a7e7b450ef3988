/*
 * Speaks a text protocol of "key=value" pairs joined by "&". parseReply pulls each value out with
 * valueOf and fills a KSR record, using a placeholder for any missing key. buildSetMessage writes
 * a DHCP or static address request addressed by MAC. fieldBreakingMessage checks the same fields
 * buildSetMessage writes, so a caller can reject a request before it is built.
 */
#include "protocols/TextProtocol.h"

#include "record/FamilyRules.h"
#include "record/MacAddress.h"

#include <algorithm>

namespace textproto {

QByteArray buildDiscoveryProbe()
{
    return QByteArrayLiteral("source=127.0.0.1&action=discovery");
}

namespace {

const QString kMissing = QStringLiteral("-- --");

// The text after the key's first occurrence, up to its next occurrence or the end, cut before the first "&".
std::optional<QString> valueOf(const QString& text, const QString& key)
{
    // "name=cam&mac=x" with key "name=" gives "cam"; only the first occurrence is used, and the
    // value ends at the next occurrence of the key, at "&", or at the end.
    const int at = text.indexOf(key);
    if (at < 0)
        return std::nullopt;
    const int start = at + key.size();
    const int next = text.indexOf(key, start);
    QString value = text.mid(start, next < 0 ? -1 : next - start);
    const int amp = value.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        value.truncate(amp);
    return value;
}

} // namespace

std::optional<camInfo> parseReply(const QByteArray& datagram)
{
    const QString text = QString::fromLatin1(datagram);
    // A key that is absent gives "-- --" instead of an empty text.
    auto valueOrMissing = [&text](const char* key) { return valueOf(text, QLatin1String(key)).value_or(kMissing); };

    camInfo record;
    record.type = family::KSR;
    record.platform = QStringLiteral("ksr");
    record.name = valueOrMissing("name=");
    record.mac = valueOrMissing("mac=");
    record.ip = valueOrMissing("ipaddress=");
    record.netmask = valueOrMissing("netmask=");
    record.gateway = valueOrMissing("gateway=");
    record.version = valueOrMissing("version=");
    record.uptime = valueOrMissing("uptime=");
    record.model = valueOrMissing("model=");
    // Only the presence of a nonce is recorded, not its value.
    record.hasNonce = text.contains(QLatin1String("nonce="));
    const auto dhcp = valueOf(text, QStringLiteral("dhcp="));
    // Only the exact value "enabled" means DHCP; a missing key means false.
    record.dhcp = (dhcp && *dhcp == QLatin1String("enabled")) ? QStringLiteral("true") : QStringLiteral("false");
    // A reply without an HTTP port is taken as port 80.
    record.httpPort = valueOf(text, QStringLiteral("http_port=")).value_or(QStringLiteral("80"));
    record.status = 0;
    record.reservedNumber3 = 0;
    // The MAC is checked after the record is filled; an unusable one gives no record.
    if (!isUsableMac(record.mac))
        return std::nullopt;
    return record;
}

namespace {
const QString kAuthToken = QStringLiteral("83Kp27vN591");
}

QByteArray buildSetMessage(const SetRequest& request)
{
    // The device is addressed by its MAC in "dest".
    QString text = QStringLiteral("source=127.0.0.1&dest=") + request.mac;
    if (request.dhcp) {
        // A DHCP request carries only the name; a static one also carries IP, netmask and gateway.
        text += QStringLiteral("&action=setdhcpip&name=") + request.name;
    } else {
        text += QStringLiteral("&action=setstaticip&name=") + request.name + QStringLiteral("&ipaddress=") +
                request.ip + QStringLiteral("&netmask=") + request.netmask + QStringLiteral("&gateway=") +
                request.gateway;
    }
    // Credentials, when sent, are followed by a fixed auth value.
    if (request.withCredentials)
        text += QStringLiteral("&user=") + request.user + QStringLiteral("&pass=") + request.password +
                QStringLiteral("&auth=") + kAuthToken;
    // Converted to Latin-1, which is why fieldBreakingMessage rejects characters above 0xFF.
    return text.toLatin1();
}

std::optional<QString> fieldBreakingMessage(const SetRequest& request)
{
    // The fields listed match, for each request shape, the fields buildSetMessage writes, under
    // their message key names; the MAC is not checked.
    QList<QPair<QString, QString>> carried = {{QStringLiteral("name"), request.name}};
    if (!request.dhcp)
        carried += {{QStringLiteral("ipaddress"), request.ip},
                    {QStringLiteral("netmask"), request.netmask},
                    {QStringLiteral("gateway"), request.gateway}};
    if (request.withCredentials)
        carried += {{QStringLiteral("user"), request.user}, {QStringLiteral("pass"), request.password}};
    auto latin1 = [](const QString& text) {
        return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    };
    for (const auto& field : carried) {
        // An "&" or "=" would split a value into extra pairs, and a character above 0xFF cannot be
        // sent in Latin-1; the key of the first such field is returned.
        if (field.second.contains(QLatin1Char('&')) || field.second.contains(QLatin1Char('=')) || !latin1(field.second))
            return field.first;
    }
    return std::nullopt;
}

} // namespace textproto
