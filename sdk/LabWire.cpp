#include "sdk/LabWire.h"

#include "record/MacAddress.h"

#include <QJsonDocument>
#include <QStringList>

namespace labwire {
namespace {

// Every message is one flat object of scalars. Anything nested, and control characters inside strings (invalid
// JSON), are refused before Qt's parser sees them: Qt 5.15's QJsonDocument::fromJson leaks memory on a duplicate
// key whose first value is an object or array, and on raw NULs in keys, and a device could send that in every
// datagram.
bool isFlatObjectText(const QByteArray& bytes)
{
    int openings = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            if (static_cast<unsigned char>(c) < 0x20)
                return false; // never valid in a JSON string; Qt's parser mishandles a raw NUL in a key
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || (c == '{' && ++openings > 1)) {
            return false;
        }
    }
    return true;
}

} // namespace

QByteArray encode(const QJsonObject& message)
{
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

std::optional<QJsonObject> decodeObject(const QByteArray& bytes)
{
    const QByteArray text = bytes.trimmed();
    if (!text.startsWith('{') || !isFlatObjectText(text))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QJsonObject> decode(const QByteArray& bytes)
{
    auto object = decodeObject(bytes);
    if (!object || !object->value(QStringLiteral("op")).isString())
        return std::nullopt;
    return object;
}

std::optional<std::array<quint8, 6>> parseMac(const QString& text)
{
    if (text.size() > 2 && text.at(2) != QLatin1Char(':'))
        return std::nullopt; // the lab protocol separates with ':' only
    return macBytes(text);
}

QString formatMac(const std::array<quint8, 6>& mac)
{
    QStringList pairs;
    for (const quint8 byte : mac)
        pairs << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return pairs.join(QLatin1Char(':'));
}

} // namespace labwire
