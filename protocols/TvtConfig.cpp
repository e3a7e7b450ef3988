/*
 * Builds the fixed 140-byte datagrams of the TVT address protocol. header() zero-fills a message
 * and stamps the magic, version, command and MAC, and the two builders then overwrite further
 * fields in place. macBytes, passwordTooLong and isLatin1 are the checks a caller runs before
 * building, because the builders accept any input.
 */
#include "protocols/TvtConfig.h"

#include "protocols/ByteWriter.h"
#include "protocols/Ipv4Text.h"

namespace tvt {

const char* const kConfigGroup = "234.55.55.55";

namespace {

constexpr quint32 kHeaderVersion = 65542; // 0x10006
constexpr int kMacOffset = 32;
constexpr int kIpOffset = 40;
constexpr int kNetmaskOffset = 44;
constexpr int kGatewayOffset = 48;
constexpr int kPasswordOffset = 84;
constexpr int kPasswordFieldSize = 28;
constexpr int kMaxPasswordBase64 = kPasswordFieldSize - 1;
constexpr int kFirstDnsOffset = 112;
constexpr int kSecondDnsOffset = 116;
constexpr int kDhcpOffset = 138;

// Overwrites bytes.size() bytes from offset, so the message keeps its 140 bytes as long as the
// field lies inside it.
void putBytes(QByteArray& message, int offset, const QByteArray& bytes)
{
    message.replace(offset, bytes.size(), bytes);
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

QByteArray passwordBase64(const QString& password)
{
    return password.toLatin1().toBase64();
}

QByteArray header(Command command, const QByteArray& mac)
{
    QByteArray message(kMessageSize, '\0');
    putBytes(message, 0, QByteArrayLiteral("MHED"));
    putU32le(message, 4, kHeaderVersion);
    putU32le(message, 8, command);
    putBytes(message, kMacOffset, mac.left(6));
    return message;
}

} // namespace

std::optional<QByteArray> macBytes(const QString& macText)
{
    if (macText.size() != 17)
        return std::nullopt;
    for (int i = 0; i < macText.size(); ++i) {
        const QChar c = macText.at(i);
        if (i % 3 == 2 ? c != QLatin1Char(':') : !isHexDigit(c))
            return std::nullopt;
    }
    // fromHex skips the colons, turning the 17 checked characters into six bytes. Unlike the
    // global macBytes, this one refuses '-' separators.
    return QByteArray::fromHex(macText.toLatin1());
}

QByteArray buildSetAddressMessage(const AddressSettings& settings)
{
    // A rejected MAC text becomes an empty array and leaves the MAC field zero. With at most 27
    // Base64 characters from offset 84, the password ends at 110, so byte 111 keeps the zero from
    // header() as its NUL.
    QByteArray message = header(SetAddress, macBytes(settings.macText).value_or(QByteArray()));
    // Cut to the field, keeping the NUL, should a caller not have checked the length.
    putBytes(message, kPasswordOffset, passwordBase64(settings.password).left(kMaxPasswordBase64));
    if (settings.dhcp) {
        // This is the character '1', not the byte 1; the address and DNS fields stay zero.
        message[kDhcpOffset] = '1';
    } else {
        putBytes(message, kIpOffset, ipv4NetworkBytes(settings.ip));
        putBytes(message, kNetmaskOffset, ipv4NetworkBytes(settings.netmask));
        putBytes(message, kGatewayOffset, ipv4NetworkBytes(settings.gateway));
        // The first DNS server is the gateway address itself.
        putBytes(message, kFirstDnsOffset, ipv4NetworkBytes(settings.gateway));
        putBytes(message, kSecondDnsOffset, ipv4NetworkBytes(QStringLiteral("8.8.8.8")));
    }
    return message;
}

QByteArray buildFactoryResetMessage(const QByteArray& macBytes)
{
    return header(FactoryReset, macBytes);
}

std::optional<FieldLimit> passwordTooLong(const QString& password)
{
    // Base64 makes 4 characters of every 3 bytes, rounding up: 18 bytes give 24 characters, 19 already 28.
    if (passwordBase64(password).size() > kMaxPasswordBase64)
        return FieldLimit{QStringLiteral("Password"), kMaxPasswordBase64};
    return std::nullopt;
}

bool isLatin1(const QString& text)
{
    for (const QChar c : text) {
        // Latin-1 is code units 0 to 255; an empty text passes.
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

} // namespace tvt
