#pragma once

#include <QJsonValue>
#include <QString>

// A field of a record as the scanner's text formats (CSV, table) write it: texts as they are, flags as
// "true"/"false", numbers as whole decimals.
inline QString fieldText(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return value.toString();
}
