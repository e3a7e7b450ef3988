/*
 * Maps a firmware file name to the platform key the firmware groups use, by its prefix or by the
 * texts it contains. The suffix must be exactly "img".
 */
#include "devicelist/FirmwareFileKeys.h"

#include <QFileInfo>

std::optional<QString> firmwarePlatformKey(const QString& fileName)
{
    if (QFileInfo(fileName).suffix() != QLatin1String("img"))
        return std::nullopt;
    if (fileName.startsWith(QLatin1String("A1")))
        return QStringLiteral("amba2M");
    if (fileName.startsWith(QLatin1String("A2")))
        return QStringLiteral("amba4M");
    if (fileName.startsWith(QLatin1String("A4")))
        return QStringLiteral("ambaCaas");
    // The EN test comes before the S and P prefixes. "SEN2M.img" gives en2M, not surround, and an
    // EN name with neither 1M nor 2M gives nothing.
    if (fileName.contains(QLatin1String("EN"))) {
        if (fileName.contains(QLatin1String("1M")))
            return QStringLiteral("en1M");
        if (fileName.contains(QLatin1String("2M")))
            return QStringLiteral("en2M");
        return std::nullopt;
    }
    if (fileName.startsWith(QLatin1String("S")))
        return QStringLiteral("surround");
    if (fileName.startsWith(QLatin1String("P")))
        return QStringLiteral("harrow");
    return std::nullopt;
}
