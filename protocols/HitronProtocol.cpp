/*
 * Builds the 740-byte Hitron probe and reads a reply as Latin-1 fields at fixed offsets. The MAC
 * is uppercased and must be usable, and the gateway is derived from the IP through
 * gatewayForAddress.
 */
#include "protocols/HitronProtocol.h"

#include "protocols/AddressText.h"
#include "protocols/ByteReader.h"
#include "record/FamilyRules.h"
#include "record/MacAddress.h"

namespace hitron {

QByteArray buildDiscoveryProbe()
{
    QByteArray probe(kFrameSize, '\0');
    probe[0] = char(0xE8);
    probe[1] = 0x03;
    return probe;
}

std::optional<camInfo> parseReply(const QByteArray& datagram)
{
    const ByteReader r(datagram);
    camInfo record;
    record.type = family::HITRON;
    record.mac = r.text(132, 20).toUpper();
    if (!isUsableMac(record.mac))
        return std::nullopt;
    record.ip = r.text(152, 32);
    const QString firstPort = r.text(184, 56);
    record.version = r.text(240, 160);
    const QString portSelector = r.text(400, 8);
    const QString secondPort = r.text(408, 40);
    record.name = r.text(448, 212);
    record.model = record.name;
    // Only the exact text "0" means static.
    record.dhcp = r.text(660, 16) == QLatin1String("0") ? QStringLiteral("false") : QStringLiteral("true");
    record.netmask = r.text(676, 64);
    record.gateway = gatewayForAddress(record.ip);

    // Selector "1" means HTTPS and takes the second port text. Anything else, including empty,
    // takes the first.
    record.httpsEnabled = portSelector == QLatin1String("1");
    record.httpPort = record.httpsEnabled ? secondPort : firstPort;
    record.webPort = record.httpPort;
    record.uptime = QStringLiteral("-- --");
    record.status = 0;
    return record;
}

} // namespace hitron
