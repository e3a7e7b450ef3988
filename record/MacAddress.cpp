#include "record/MacAddress.h"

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

bool isUsableMac(const QString& text)
{
    if (text.size() != 17)
        return false;
    const QChar separator = text.at(2);
    if (separator != QLatin1Char(':') && separator != QLatin1Char('-'))
        return false;
    bool allZero = true;
    bool group = false;
    for (int pair = 0; pair < 6; ++pair) {
        const int at = pair * 3;
        if (pair > 0 && text.at(at - 1) != separator)
            return false;
        const int high = hexValue(text.at(at));
        const int low = hexValue(text.at(at + 1));
        if (high < 0 || low < 0)
            return false;
        const int byte = high << 4 | low;
        allZero = allZero && byte == 0;
        if (pair == 0)
            group = (byte & 1) != 0;
    }
    return !allZero && !group;
}
