/*
 * Builds the table's device records from two vendor SDK structures: a Cellinx camera becomes an
 * "SB" record and a recorder discovery entry becomes a "TVT" record. Both fill a fresh camInfo
 * field by field. Both give "-" for the version and "-- --" for the uptime. The MAC text comes
 * from the six raw bytes through macText. A recorder's name and address mode come from the login
 * details only when the caller has them.
 */
#include "discovery/VendorRecords.h"

#include "protocols/ByteReader.h"
#include "record/FamilyRules.h"

#include <QHostAddress>

namespace {

QString dotted(quint32 ipv4)
{
    return QHostAddress(ipv4).toString();
}

QByteArray bytesOf(const std::array<quint8, 6>& mac)
{
    return QByteArray(reinterpret_cast<const char*>(mac.data()), int(mac.size()));
}

// Maps the camera's address-mode byte to the record's dhcp text: 0 gives "true", 1 "STATIC", 2
// "PPPoE", and any other value "false".
QString cellinxAddressMode(quint8 mode)
{
    switch (mode) {
    case 0:
        return QStringLiteral("true");
    case 1:
        return QStringLiteral("STATIC");
    case 2:
        return QStringLiteral("PPPoE");
    default:
        return QStringLiteral("false");
    }
}

} // namespace

camInfo cellinxRecord(const CellinxCamera& camera)
{
    camInfo record;
    record.type = family::SB;
    record.name = QString::fromUtf8(camera.name);
    record.model = record.name;
    record.ip = dotted(camera.ip);
    record.netmask = dotted(camera.netmask);
    record.gateway = dotted(camera.gateway);
    record.dns = dotted(camera.dns);
    record.dnsServer = dotted(camera.dnsServer);
    record.macBytes = bytesOf(camera.mac);
    record.mac = macText(record.macBytes);
    record.version = QStringLiteral("-");
    record.dhcp = cellinxAddressMode(camera.addressMode);
    record.cellinxMode = camera.mode;
    // A zero port leaves httpPort and webPort at their defaults rather than writing "0".
    if (camera.port != 0) {
        record.httpPort = QString::number(camera.port);
        record.webPort = record.httpPort;
    }
    record.cellinxFlags = camera.flags;
    // Bit 0x80 of the flags alone sets guestAllowed; the whole flags word is still kept in
    // cellinxFlags.
    record.guestAllowed = (camera.flags & 0x80) != 0;
    record.pppUser = QString::fromUtf8(camera.texts[0]);
    record.pppPassword = QString::fromUtf8(camera.texts[1]);
    record.pppService = QString::fromUtf8(camera.texts[2]);
    record.mtu = camera.number1;
    record.manualDns = camera.number2;
    record.uptime = QStringLiteral("-- --");
    return record;
}

camInfo recorderRecord(const RecorderDiscoveryEntry& entry, const std::optional<RecorderLoginDetails>& login)
{
    camInfo record;
    record.type = family::TVT;
    record.mac = macText(bytesOf(entry.mac));
    record.ip = QString::fromLatin1(entry.ip);
    record.netmask = QString::fromLatin1(entry.netmask);
    record.gateway = QString::fromLatin1(entry.gateway);
    record.version = QStringLiteral("-");
    record.httpPort = QString::number(entry.httpPort);
    record.webPort = record.httpPort;
    record.sdkPort = QString::number(entry.dataPort);
    record.uptime = QStringLiteral("-- --");
    if (login) {
        record.name = QString::fromUtf8(login->deviceName);
        // Reads a little-endian word at byte offset 4 of the network configuration. Zero gives
        // "false" and any other value gives "true"; when the read yields nothing, the mode is "-".
        const ByteReader config(login->networkConfig);
        const std::optional<quint32> dhcpWord = config.u32le(4);
        if (!dhcpWord)
            record.dhcp = QStringLiteral("-"); // the configuration could not be read: the mode is unknown
        else
            record.dhcp = *dhcpWord == 0 ? QStringLiteral("false") : QStringLiteral("true");
    } else {
        // Without login details the record has the fixed name "Quorvane", and the address mode is
        // unknown.
        record.name = QStringLiteral("Quorvane");
        record.dhcp = QStringLiteral("-");
    }
    return record;
}
