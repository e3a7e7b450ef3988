#include "tools/ScanOutput.h"

#include "record/CamInfoJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>
#include <QVector>

namespace {

QString plainText(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return value.toString();
}

QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

QByteArray recordsAsJson(const QList<camInfo>& records)
{
    QJsonArray array;
    for (const camInfo& record : records)
        array.append(camInfoToJson(record));
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QByteArray recordsAsCsv(const QList<camInfo>& records)
{
    const QStringList names = camInfoFieldNames();
    QStringList lines{names.join(QLatin1Char(','))};
    for (const camInfo& record : records) {
        const QJsonObject object = camInfoToJson(record);
        QStringList fields;
        for (const QString& name : names)
            fields << csvField(plainText(object.value(name)));
        lines << fields.join(QLatin1Char(','));
    }
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

QByteArray recordsAsTable(const QList<camInfo>& records)
{
    const QStringList columns = {"type", "name", "ip", "mac", "netmask", "gateway", "version", "model", "httpPort"};
    QVector<QStringList> rows{columns};
    for (const camInfo& record : records) {
        const QJsonObject object = camInfoToJson(record);
        QStringList row;
        for (const QString& column : columns)
            row << plainText(object.value(column));
        rows << row;
    }
    QVector<int> widths(columns.size(), 0);
    for (const QStringList& row : rows)
        for (int i = 0; i < row.size(); ++i)
            widths[i] = qMax(widths[i], row.at(i).size());
    QString text;
    for (const QStringList& row : rows) {
        QStringList cells;
        for (int i = 0; i < row.size(); ++i)
            cells << row.at(i).leftJustified(widths[i]);
        text += cells.join(QStringLiteral("  ")).trimmed() + QLatin1Char('\n');
    }
    return text.toUtf8();
}
