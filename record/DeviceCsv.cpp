#include "record/DeviceCsv.h"

#include "record/CamInfoJson.h"

#include <QJsonValue>

#include <algorithm>

namespace {

QString fieldText(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return value.toString();
}

bool isPlainNumber(const QString& text)
{
    int digits = 0;
    int dots = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if (c == QLatin1Char('.'))
            ++dots;
        else if (i != 0 || (c != QLatin1Char('-') && c != QLatin1Char('+')))
            return false;
    }
    return digits > 0 && dots <= 1;
}

bool isDashPlaceholder(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c == QLatin1Char('-') || c == QLatin1Char(' '); });
}

// The starts OWASP lists for CSV injection: a spreadsheet takes such a cell as a formula, and a formula can run
// commands (DDE) or send the sheet's contents away. A plain number ("-1") and the dashes devices send for a value
// they do not have ("-", "-- --") are no formulas and stay as they are.
bool startsFormula(const QString& text)
{
    if (text.isEmpty())
        return false;
    switch (text.at(0).unicode()) {
    case '=':
    case '@':
    case '\t':
    case '\r':
        return true;
    case '+':
    case '-':
        return !isPlainNumber(text) && !isDashPlaceholder(text);
    default:
        return false;
    }
}

} // namespace

QString csv::field(const QString& text, Style style, QChar separator)
{
    // Spreadsheets show a cell that starts with a single quote as the text after it and never evaluate it; the
    // quote is part of the field, so the file says plainly that the cell was changed.
    const bool defused = style == Style::SpreadsheetSafe && startsFormula(text);
    bool quote = defused;
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == separator) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return text;
    QString out;
    out.reserve(text.size() + 4);
    out += QLatin1Char('"');
    if (defused)
        out += QLatin1Char('\'');
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString csv::line(const QStringList& fields, Style style, QChar separator)
{
    QString out;
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += separator;
        out += field(fields.at(i), style, separator);
    }
    return out;
}

QStringList deviceFieldTexts(const camInfo& record)
{
    QStringList texts;
    forEachCamInfoField(record, [&texts](const QString&, const QJsonValue& value) { texts << fieldText(value); });
    return texts;
}

QByteArray devicesAsCsv(const QList<camInfo>& records, csv::Style style)
{
    QString text = csv::line(camInfoFieldNames(), style) + QLatin1Char('\n');
    for (const camInfo& record : records)
        text += csv::line(deviceFieldTexts(record), style) + QLatin1Char('\n');
    QByteArray out = style == csv::Style::SpreadsheetSafe ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    return out + text.toUtf8();
}
