#include "protocols/NasProtocol.h"

#include "protocols/ByteReader.h"
#include "record/FamilyRules.h"

#include <QStringList>

namespace nasproto {

QByteArray buildDiscoveryProbe()
{
    QByteArray probe(kShortReplySize, '\0');
    probe[0] = 3;
    return probe;
}

QString platformFor(const QString& version, const QString& model)
{
    QString platform;
    if (version.startsWith(QLatin1String("A1")))
        platform = QStringLiteral("amba2M");
    else if (version.startsWith(QLatin1String("A2")))
        platform = QStringLiteral("amba4M");
    else if (version.startsWith(QLatin1String("A4")))
        platform = QStringLiteral("ambaCaas");
    else if (version.startsWith(QLatin1String("S")))
        platform = QStringLiteral("surround");
    else if (version.startsWith(QLatin1String("P")))
        platform = QStringLiteral("harrow");
    else
        platform = QStringLiteral("cpro");

    static const QStringList en2M = {"T206", "T208", "T209", "T210", "T207", "T211"};
    static const QStringList en1M = {"T215", "T216", "T217"};
    auto containsAny = [&model](const QStringList& keys) {
        for (const QString& key : keys)
            if (model.contains(key))
                return true;
        return false;
    };
    if (containsAny(en2M))
        return QStringLiteral("en2M");
    if (containsAny(en1M))
        return QStringLiteral("en1M");
    return platform;
}

std::optional<camInfo> parseReply(const QByteArray& datagram)
{
    const ByteReader r(datagram);
    const bool shortReply = datagram.size() == kShortReplySize;

    camInfo record;
    record.mac = r.text(72, 24);
    if (record.mac.isEmpty() || record.mac == QLatin1String("-- --"))
        return std::nullopt;
    record.model = r.text(96, 32);
    record.deviceClass = r.text(128, 64);
    record.version = r.text(192, 32);
    record.dhcp = r.u32le(228).value_or(0) != 0 ? QStringLiteral("true") : QStringLiteral("false");
    record.ip = r.text(232, 32);
    record.netmask = r.text(264, 32);
    record.gateway = r.text(296, 32);
    record.dns = r.text(328, 32);
    record.httpPort = decimalOrEmpty(r.u16le(360));
    record.webPort = record.httpPort;
    record.controlPort = decimalOrEmpty(r.u16le(362));
    record.videoPort = decimalOrEmpty(r.u16le(364));
    record.audioRxPort = decimalOrEmpty(r.u16le(366));
    record.audioTxPort = decimalOrEmpty(r.u16le(368));
    if (!shortReply) {
        record.registrant = r.text(371, 32);
        record.company = r.text(403, 64);
        record.contact = r.text(467, 64);
        record.email = r.text(531, 64);
        record.phone = r.text(595, 64);
    }
    record.rawReply = datagram;
    record.status = 0;
    record.uptime = QStringLiteral("-- --");

    if (record.deviceClass.contains(QLatin1String("HDD"))) {
        record.type = family::DEVE;
        record.name = QStringLiteral("Tessarin NAS");
    } else if (record.deviceClass.contains(QLatin1String("MINI"))) {
        record.type = family::MINI;
        record.name = QStringLiteral("Tessarin MINI");
    } else if (record.deviceClass.contains(QLatin1String("iSCSI"))) {
        record.type = family::ISCSI;
        record.name = shortReply ? QStringLiteral("Tessarin NAS RACK") : QStringLiteral("TessaRin NAS RACK");
    } else {
        record.type = family::SB;
        record.name = record.model;
    }

    // The NAS boxes report their link state where the others report the address family.
    const std::optional<quint32> atFamilyOffset = r.u32le(224);
    if (record.type == family::DEVE || record.type == family::MINI) {
        record.linkSpeedState = qint32(atFamilyOffset.value_or(0));
    } else if (atFamilyOffset) {
        record.ipVersion = *atFamilyOffset == 0 ? QStringLiteral("IPv6") : QStringLiteral("IPv4");
    }

    if (shortReply)
        record.platform = platformFor(record.version, record.model);
    return record;
}

} // namespace nasproto
