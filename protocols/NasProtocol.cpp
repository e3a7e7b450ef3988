/*
 * Builds the discovery probe, turns each 371- or 659-byte discovery reply into a camInfo record,
 * and builds configuration messages by writing a command, credentials and settings over a copy of
 * the device's own reply. buildSetConfigurationMessage starts from buildCommandMessage, and both
 * write their text fields through the file-local putText. Answers to a set are read by
 * parseAnswer, and statusText gives their status as display text. credentialTooLong lets a caller
 * reject credentials before buildCommandMessage cuts them to fit.
 */
#include "protocols/NasProtocol.h"

#include "protocols/ByteReader.h"
#include "protocols/ByteWriter.h"
#include "record/FamilyRules.h"
#include "record/MacAddress.h"

#include <QCryptographicHash>
#include <QStringList>

namespace nasproto {

QByteArray buildDiscoveryProbe()
{
    // All zeros except byte 0, so the first little-endian word reads 3.
    QByteArray probe(kShortReplySize, '\0');
    probe[0] = 3;
    return probe;
}

QString platformFor(const QString& version, const QString& model)
{
    QString platform;
    // The version prefix picks a base key, tested in this order; any other version, including an
    // empty one, gives "cpro".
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

    // A model match overrides the version choice, and en2M is tested first: version "A2x" with a
    // model containing "T215" yields "en1M".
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
    // Only an exact 371-byte datagram counts as short; every other length is read with the
    // 659-byte layout.
    const bool shortReply = datagram.size() == kShortReplySize;

    camInfo record;
    // The MAC is read first so that a reply without a usable one is dropped before anything else
    // is read.
    record.mac = r.text(72, 24);
    if (!isUsableMac(record.mac))
        return std::nullopt;
    record.model = r.text(96, 32);
    record.deviceClass = r.text(128, 64);
    record.version = r.text(192, 32);
    // Any non-zero word at 228 means DHCP; a word that cannot be read counts as 0, so "false".
    record.dhcp = r.u32le(228).value_or(0) != 0 ? QStringLiteral("true") : QStringLiteral("false");
    record.ip = r.text(232, 32);
    record.netmask = r.text(264, 32);
    record.gateway = r.text(296, 32);
    record.dns = r.text(328, 32);
    record.httpPort = decimalOrEmpty(r.u16le(360));
    // The reply carries a single HTTP port, and the web port mirrors it.
    record.webPort = record.httpPort;
    record.controlPort = decimalOrEmpty(r.u16le(362));
    record.videoPort = decimalOrEmpty(r.u16le(364));
    record.audioRxPort = decimalOrEmpty(r.u16le(366));
    record.audioTxPort = decimalOrEmpty(r.u16le(368));
    // The registration block at 371..658 exists only in the long form.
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

    // Substrings are tested in order, so a class containing both "HDD" and "MINI" becomes DEVE;
    // anything unmatched is SB and takes its model as its name.
    if (record.deviceClass.contains(QLatin1String("HDD"))) {
        record.type = family::DEVE;
        record.name = QStringLiteral("Tessarin NAS");
    } else if (record.deviceClass.contains(QLatin1String("MINI"))) {
        record.type = family::MINI;
        record.name = QStringLiteral("Tessarin MINI");
    } else if (record.deviceClass.contains(QLatin1String("iSCSI"))) {
        record.type = family::ISCSI;
        // The two names differ only in letter case, chosen by reply length.
        record.name = shortReply ? QStringLiteral("Tessarin NAS RACK") : QStringLiteral("TessaRin NAS RACK");
    } else {
        record.type = family::SB;
        record.name = record.model;
    }

    // The NAS boxes report their link state where the others report the address family.
    const std::optional<quint32> atFamilyOffset = r.u32le(224);
    // For DEVE and MINI an unreadable word gives link state 0; for the others it leaves ipVersion
    // untouched, and a readable 0 means IPv6, any other value IPv4.
    if (record.type == family::DEVE || record.type == family::MINI) {
        record.linkSpeedState = qint32(atFamilyOffset.value_or(0));
    } else if (atFamilyOffset) {
        record.ipVersion = *atFamilyOffset == 0 ? QStringLiteral("IPv6") : QStringLiteral("IPv4");
    }

    // The platform key is derived only for short (camera) replies.
    if (shortReply)
        record.platform = platformFor(record.version, record.model);
    return record;
}

namespace {

// Text in the system's 8-bit encoding, at most the field's width, NUL-padded.
void putText(QByteArray& message, int offset, int size, const QString& text)
{
    // The text is cut to the field width and padded with NULs, so exactly size bytes are replaced
    // and the message length never changes; a text of the full width keeps no terminating NUL.
    QByteArray field = text.toLocal8Bit().left(size);
    field.append(QByteArray(size - field.size(), '\0'));
    message.replace(offset, size, field);
}

} // namespace

QByteArray buildCommandMessage(const QByteArray& deviceReply, Command command, const Credentials& credentials)
{
    // Zeros first, then at most 371 reply bytes: a shorter reply leaves zeros at the end, and a
    // longer one loses its tail.
    QByteArray message(kShortReplySize, '\0');
    const QByteArray reply = deviceReply.left(kShortReplySize);
    message.replace(0, reply.size(), reply);
    // The command and the zero word are written after the copy, so they replace whatever the reply
    // held there.
    putU32le(message, 0, command);
    putU32le(message, 4, 0);
    putText(message, 8, kUserFieldSize, credentials.user);
    // Only the first 63 bytes are hashed, so longer passwords give the same digest as their first
    // 63 bytes; credentialTooLong reports this case.
    const QByteArray password = credentials.password.toLocal8Bit().left(kMaxPasswordBytes);
    message.replace(40, 16, QCryptographicHash::hash(password, QCryptographicHash::Md5));
    // Bytes 56..71, the second half of the 32-byte password area, are zeroed.
    message.replace(56, 16, QByteArray(16, '\0'));
    return message;
}

QByteArray buildSetConfigurationMessage(const QByteArray& deviceReply, const Credentials& credentials,
                                        const SetConfigurationFields& fields)
{
    // The address and port fields are written over the reply copy, so every one of them replaces
    // the device's current values.
    QByteArray message = buildCommandMessage(deviceReply, SetConfiguration, credentials);
    putU32le(message, 228, fields.dhcp ? 1 : 0);
    putText(message, 232, 32, fields.ip);
    putText(message, 264, 32, fields.netmask);
    putText(message, 296, 32, fields.gateway);
    putText(message, 328, 32, fields.dns);
    putU16le(message, 360, fields.webPort);
    putU16le(message, 362, fields.controlPort);
    putU16le(message, 364, fields.videoPort);
    putU16le(message, 366, fields.audioRxPort);
    putU16le(message, 368, fields.audioTxPort);
    return message;
}

std::optional<FieldLimit> credentialTooLong(const Credentials& credentials)
{
    // The user is checked first, so when both are too long only "Username" is reported.
    if (credentials.user.toLocal8Bit().size() > kUserFieldSize)
        return FieldLimit{QStringLiteral("Username"), kUserFieldSize};
    if (credentials.password.toLocal8Bit().size() > kMaxPasswordBytes)
        return FieldLimit{QStringLiteral("Password"), kMaxPasswordBytes};
    return std::nullopt;
}

std::optional<Answer> parseAnswer(const QByteArray& datagram)
{
    const ByteReader r(datagram);
    const auto code = r.u32le(0);
    const auto status = r.u32le(4);
    // Either word missing gives no answer; the MAC is read from 72 as in a discovery reply.
    if (!code || !status)
        return std::nullopt;
    return Answer{*code, *status, r.text(72, 24)};
}

QString statusText(quint32 status)
{
    // Status 0 and any unlisted value give an empty text.
    switch (status) {
    case 1:
        return QStringLiteral("Error: failed");
    case 2:
        return QStringLiteral("Error: invalid address");
    case 3:
        return QStringLiteral("Error: invalid port");
    case 4:
        return QStringLiteral("Error: invalid configuration");
    case 5:
        return QStringLiteral("Error: Invalid Password");
    default:
        return {};
    }
}

} // namespace nasproto
