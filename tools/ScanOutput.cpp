/*
 * Formats scan records for output: JSON is built byte by byte from forEachCamInfoField, CSV comes
 * from devicesAsCsv in its Plain style, and the table picks nine fields by name from
 * deviceFieldTexts, escapes them with terminalText and aligns them. The JSON writer keeps a fast
 * path for printable ASCII strings and escapes the rest so that the text reads back as it was.
 */
#include "tools/ScanOutput.h"

#include "tools/TerminalText.h"

#include "record/CamInfoJson.h"
#include "record/DeviceCsv.h"

#include <QJsonValue>
#include <QStringList>
#include <QVector>
#include <algorithm>

namespace {

// Strings of printable ASCII with no quote or backslash are copied in one conversion; anything
// else goes through the character loop.
void appendJsonString(QByteArray& out, const QString& text)
{
    out += '"';
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const ushort u = c.unicode();
        return u >= 0x20 && u < 0x80 && u != '"' && u != '\\';
    });
    if (plain) {
        out += text.toLatin1(); // the usual case: one conversion for the whole text
    } else {
        QString escaped;
        escaped.reserve(text.size() + 16);
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            const ushort u = c.unicode();
            // A complete surrogate pair is copied as it is, so a character outside the BMP ends up
            // as its UTF-8 bytes rather than as escapes.
            const bool pairStart = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
            if (pairStart) {
                escaped += c;
                escaped += text.at(++i);
            } else if (u == '"' || u == '\\') {
                // Quote and backslash get a backslash in front, so a name a"b is written as
                // "a\"b".
                escaped += QLatin1Char('\\') + QString(c);
            } else if (u < 0x20 || c.isSurrogate() || u == 0xFEFF) {
                // A lone surrogate has no UTF-8 form, and Qt's reader drops a raw byte order mark inside a string;
                // as escapes both read back as they were.
                escaped += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
            } else {
                // Other characters, including DEL and non-ASCII letters, pass through and are
                // encoded as UTF-8 below.
                escaped += c;
            }
        }
        out += escaped.toUtf8();
    }
    out += '"';
}

// Booleans and numbers are written bare, numbers through qint64 so that 12.7 is written as 12;
// every other value is written as a JSON string of its toString text.
void appendJsonValue(QByteArray& out, const QJsonValue& value)
{
    if (value.isBool())
        out += value.toBool() ? "true" : "false";
    else if (value.isDouble())
        out += QByteArray::number(qint64(value.toDouble()));
    else
        appendJsonString(out, value.toString());
}

} // namespace

// Written by hand rather than through QJsonDocument: a large site's list is written several times faster, and the
// keys keep the record's field order.
QByteArray recordsAsJson(const QList<camInfo>& records)
{
    QByteArray out;
    // Reserves about 2 KiB per record up front to avoid repeated growth; 500 records reserve about
    // 1 MB.
    out.reserve(records.size() * 2048 + 4);
    out += '[';
    bool firstRecord = true;
    for (const camInfo& record : records) {
        // The separator goes before every record but the first, so the array never ends in a
        // comma.
        out += firstRecord ? "\n  {" : ",\n  {";
        firstRecord = false;
        bool firstField = true;
        forEachCamInfoField(record, [&out, &firstField](const QString& name, const QJsonValue& value) {
            out += firstField ? "\n    \"" : ",\n    \"";
            firstField = false;
            out += name.toLatin1();
            out += "\": ";
            appendJsonValue(out, value);
        });
        out += "\n  }";
    }
    // An empty list is written as []; otherwise the closing bracket goes on its own line.
    out += records.isEmpty() ? "]\n" : "\n]\n";
    return out;
}

QByteArray recordsAsCsv(const QList<camInfo>& records)
{
    return devicesAsCsv(records, csv::Style::Plain);
}

QByteArray recordsAsTable(const QList<camInfo>& records)
{
    // Columns are found by name in camInfoFieldNames, so the table follows field names rather than
    // positions in the record.
    const QStringList columns = {"type", "name", "ip", "mac", "netmask", "gateway", "version", "model", "httpPort"};
    const QStringList names = camInfoFieldNames();
    QVector<int> fieldIndexes;
    for (const QString& column : columns)
        fieldIndexes << names.indexOf(column);
    QVector<QStringList> rows{columns};
    for (const camInfo& record : records) {
        const QStringList texts = deviceFieldTexts(record);
        QStringList row;
        for (const int index : qAsConst(fieldIndexes))
            row << terminalText(texts.at(index));
        rows << row;
    }
    // Each width starts at zero and grows to its column's longest text, header included.
    QVector<int> widths(columns.size(), 0);
    for (const QStringList& row : rows)
        for (int i = 0; i < row.size(); ++i)
            widths[i] = qMax(widths[i], row.at(i).size());
    QString text;
    for (const QStringList& row : rows) {
        QStringList cells;
        for (int i = 0; i < row.size(); ++i)
            cells << row.at(i).leftJustified(widths[i]);
        // trimmed drops the padding after the last column, along with any leading spaces of the
        // first cell.
        text += cells.join(QStringLiteral("  ")).trimmed() + QLatin1Char('\n');
    }
    return text.toUtf8();
}
