#pragma once

#include "record/camInfo.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

namespace csv {

enum class Style {
    // Every field reads back exactly with an RFC 4180 reader: the scanner's output.
    Plain,
    // As Plain, and a text a spreadsheet would run as a formula is kept as text: the window's export and clipboard.
    SpreadsheetSafe,
};

// One field: quoted when it holds CR, LF, the separator or a quote, with quotes doubled.
QString field(const QString& text, Style style, QChar separator = QLatin1Char(','));
// The fields of one line joined by the separator, without a line end.
QString line(const QStringList& fields, Style style, QChar separator = QLatin1Char(','));

} // namespace csv

// A record's fields as texts, in camInfoFieldNames() order: numbers in decimal, flags "true"/"false", byte arrays in
// lower-case hex.
QStringList deviceFieldTexts(const camInfo& record);

// The header line (camInfoFieldNames()) and one line per record, each ended by "\n", in UTF-8. The spreadsheet
// style starts with a UTF-8 byte order mark, without which Excel reads the file in the local 8-bit code page.
QByteArray devicesAsCsv(const QList<camInfo>& records, csv::Style style);
