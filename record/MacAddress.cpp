/*
 * Parses MAC texts into bytes and judges whether a MAC may serve as a record's identity;
 * isUsableMac is macBytes plus two checks on the parsed bytes.
 */
#include "record/MacAddress.h"

#include <algorithm>

namespace {

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::array<quint8, 6>> macBytes(const QString& text)
{
    if (text.size() != 17)
        return std::nullopt;
    const QChar separator = text.at(2);
    if (separator != QLatin1Char(':') && separator != QLatin1Char('-'))
        return std::nullopt;
    std::array<quint8, 6> bytes{};
    for (int pair = 0; pair < 6; ++pair) {
        const int at = pair * 3;
        if (pair > 0 && text.at(at - 1) != separator)
            return std::nullopt;
        const int high = hexValue(text.at(at));
        const int low = hexValue(text.at(at + 1));
        if (high < 0 || low < 0)
            return std::nullopt;
        // Each pair packs as high nibble then low nibble: "A1" gives 10 << 4 | 1 = 161.
        bytes[size_t(pair)] = quint8(high << 4 | low);
    }
    return bytes;
}

bool isUsableMac(const QString& text)
{
    const auto bytes = macBytes(text);
    if (!bytes)
        return false;
    const bool allZero = std::all_of(bytes->cbegin(), bytes->cend(), [](quint8 byte) { return byte == 0; });
    // A first byte such as 0x33 is odd, so the group bit is set and the MAC is refused.
    const bool group = ((*bytes)[0] & 1) != 0;
    return !allZero && !group;
}
