/*
 * Parses dotted-quad text strictly into four octets, once, in octets. The canonical text, the
 * 32-bit value and the network-order bytes are all derived from that result.
 */
#include "protocols/Ipv4Text.h"

#include <QStringList>
#include <array>

namespace {

// The four octets of a dotted-quad text, or none.
std::optional<std::array<quint32, 4>> octets(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    std::array<quint32, 4> values{};
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts.at(i);
        // Rejects empty parts and parts of more than three digits, so "1..2.3" and "0001.2.3.4"
        // fail.
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        quint32 value = 0;
        for (const QChar c : part) {
            // Only ASCII digits: QChar::isDigit() would also take other scripts' digits.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + quint32(c.unicode() - '0');
        }
        // Three digits allow up to 999, so the range is checked after the digits are added up.
        if (value > 255)
            return std::nullopt;
        values[size_t(i)] = value;
    }
    return values;
}

} // namespace

std::optional<QString> canonicalIpv4(const QString& text)
{
    const auto values = octets(text);
    if (!values)
        return std::nullopt;
    return QStringLiteral("%1.%2.%3.%4").arg((*values)[0]).arg((*values)[1]).arg((*values)[2]).arg((*values)[3]);
}

std::optional<quint32> ipv4Value(const QString& text)
{
    const auto values = octets(text);
    if (!values)
        return std::nullopt;
    return ((*values)[0] << 24) | ((*values)[1] << 16) | ((*values)[2] << 8) | (*values)[3];
}

bool isBlankAddress(const QString& text)
{
    return text.isEmpty() || text == QLatin1String("...");
}

QByteArray ipv4NetworkBytes(const QString& text)
{
    const quint32 value = ipv4Value(text).value_or(0);
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (24 - 8 * i)) & 0xFF);
    return bytes;
}
