/*
 * Renders the per-device results of a bulk command as indented JSON, CSV or an aligned text table.
 * headerOf picks the optional columns (newIp, verified, version) from the first row alone, and
 * cellsOf emits one row's cells in that same order, so CSV and table columns line up when every
 * row fills the same optional fields. JSON instead writes each row's own optional keys, and the
 * table escapes every cell through terminalText before measuring widths.
 */
#include "tools/BulkOutput.h"

#include "record/DeviceCsv.h"
#include "tools/TerminalText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>

namespace {

// An empty list still yields the mac, ip and status columns, so CSV and table output is then a
// header line alone.
QStringList headerOf(const QList<BulkResultRow>& rows)
{
    QStringList header{QStringLiteral("mac"), QStringLiteral("ip")};
    if (!rows.isEmpty() && rows.first().newIp)
        header << QStringLiteral("newIp");
    header << QStringLiteral("status");
    if (!rows.isEmpty() && rows.first().verified)
        header << QStringLiteral("verified");
    if (!rows.isEmpty() && rows.first().version)
        header << QStringLiteral("version");
    return header;
}

QStringList cellsOf(const BulkResultRow& row)
{
    // Cell order mirrors headerOf: mac, ip, newIp, status, verified, version, each optional one
    // appended only when set.
    QStringList cells{row.mac, row.ip};
    if (row.newIp)
        cells << *row.newIp;
    cells << row.status;
    if (row.verified)
        cells << (*row.verified ? QStringLiteral("true") : QStringLiteral("false"));
    if (row.version)
        cells << *row.version;
    return cells;
}

} // namespace

QByteArray bulkRowsAsJson(const QList<BulkResultRow>& rows)
{
    QJsonArray array;
    for (const BulkResultRow& row : rows) {
        QJsonObject object{
            {QStringLiteral("mac"), row.mac}, {QStringLiteral("ip"), row.ip}, {QStringLiteral("status"), row.status}};
        if (row.newIp)
            object.insert(QStringLiteral("newIp"), *row.newIp);
        if (row.verified)
            object.insert(QStringLiteral("verified"), *row.verified);
        if (row.version)
            object.insert(QStringLiteral("version"), *row.version);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QByteArray bulkRowsAsCsv(const QList<BulkResultRow>& rows)
{
    QString text = headerOf(rows).join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const BulkResultRow& row : rows) {
        QStringList cells = cellsOf(row);
        // Each data cell is quoted or escaped by csv::field in its Plain style; the header line is
        // joined as it is.
        std::transform(cells.begin(), cells.end(), cells.begin(),
                       [](const QString& cell) { return csv::field(cell, csv::Style::Plain); });
        text += cells.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

QByteArray bulkRowsAsTable(const QList<BulkResultRow>& rows)
{
    const QStringList header = headerOf(rows);
    QList<QStringList> lines{header};
    for (const BulkResultRow& row : rows) {
        QStringList cells = cellsOf(row);
        // Escaping happens before widths are measured, so a control character shown as \xHH widens
        // its column by four characters, not one.
        std::transform(cells.begin(), cells.end(), cells.begin(), terminalText);
        lines << cells;
    }
    QList<int> widths;
    for (int column = 0; column < header.size(); ++column) {
        int width = 0;
        for (const QStringList& line : lines)
            width = std::max(width, int(line.value(column).size()));
        widths << width;
    }
    QString text;
    for (const QStringList& line : lines) {
        QStringList padded;
        for (int column = 0; column < line.size(); ++column)
            padded << line.at(column).leftJustified(column + 1 < line.size() ? widths.at(column) : 0);
        text += padded.join(QStringLiteral("  ")) + QLatin1Char('\n');
    }
    return text.toUtf8();
}
