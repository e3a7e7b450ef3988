#include "protocols/AddressText.h"

#include <QStringList>

QString gatewayForAddress(const QString& ip)
{
    QStringList octets = ip.split(QLatin1Char('.'));
    if (octets.size() != 4)
        return {};
    for (const QString& octet : octets) {
        bool ok = false;
        const uint value = octet.toUInt(&ok);
        if (!ok || value > 255)
            return {};
    }
    octets[3] = QStringLiteral("1");
    return octets.join(QLatin1Char('.'));
}
