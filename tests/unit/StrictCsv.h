#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// An RFC 4180 reader that refuses what the grammar does not allow: a quote inside an unquoted field, anything but a
// separator or a line end after a closing quote, a CR that does not end a line in an unquoted field, an open quote
// at the end, a last line without its line end. Lines end with CRLF or LF.
inline std::optional<QVector<QStringList>> readStrictCsv(const QString& text, QChar separator = QLatin1Char(','))
{
    QVector<QStringList> rows;
    QStringList row;
    int at = 0;
    const int size = text.size();
    while (at < size) {
        QString field;
        if (text.at(at) == QLatin1Char('"')) {
            ++at;
            for (;;) {
                if (at >= size)
                    return std::nullopt;
                if (text.at(at) == QLatin1Char('"')) {
                    if (at + 1 < size && text.at(at + 1) == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                field += text.at(at++);
            }
        } else {
            while (at < size && text.at(at) != separator && text.at(at) != QLatin1Char('\n') &&
                   text.at(at) != QLatin1Char('\r')) {
                if (text.at(at) == QLatin1Char('"'))
                    return std::nullopt;
                field += text.at(at++);
            }
        }
        row << field;
        if (at >= size)
            return std::nullopt;
        if (text.at(at) == separator) {
            ++at;
            continue;
        }
        if (text.at(at) == QLatin1Char('\r')) {
            if (at + 1 >= size || text.at(at + 1) != QLatin1Char('\n'))
                return std::nullopt;
            ++at;
        }
        if (text.at(at) != QLatin1Char('\n'))
            return std::nullopt;
        ++at;
        rows << row;
        row.clear();
    }
    return rows;
}
