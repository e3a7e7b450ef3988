#include "sdk/LabWire.h"

#include <QJsonDocument>
#include <QStringList>

namespace labwire {

QByteArray encode(const QJsonObject& message)
{
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

std::optional<QJsonObject> decode(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (!object.value(QStringLiteral("op")).isString())
        return std::nullopt;
    return object;
}

std::optional<std::array<quint8, 6>> parseMac(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 6)
        return std::nullopt;
    std::array<quint8, 6> mac{};
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint value = parts.at(i).toUInt(&ok, 16);
        if (!ok || value > 0xFF || parts.at(i).size() != 2)
            return std::nullopt;
        mac[size_t(i)] = quint8(value);
    }
    return mac;
}

QString formatMac(const std::array<quint8, 6>& mac)
{
    QStringList pairs;
    for (const quint8 byte : mac)
        pairs << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return pairs.join(QLatin1Char(':'));
}

} // namespace labwire
