// The scanner's CSV output over records with hostile texts: read back by a strict RFC 4180 reader, it gives
// every field back exactly (as far as UTF-8 can carry it).
#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzRecords.h"
#include "fuzz/ScanOutputText.h"
#include "record/CamInfoJson.h"
#include "tools/ScanOutput.h"

#include <QVector>
#include <optional>

namespace {

// RFC 4180, with LF accepted as a line end beside CRLF: a field is either plain (no quote, comma, CR or LF) or
// quoted, with quotes doubled inside. Nothing when the text breaks the grammar.
std::optional<QVector<QStringList>> readCsv(const QString& text)
{
    QVector<QStringList> rows;
    QStringList row;
    const int n = text.size();
    int at = 0;
    while (at < n) {
        QString field;
        if (text.at(at) == QLatin1Char('"')) {
            ++at;
            for (;;) {
                const int quote = text.indexOf(QLatin1Char('"'), at);
                if (quote < 0)
                    return std::nullopt; // no closing quote
                field += text.midRef(at, quote - at);
                at = quote + 1;
                if (at < n && text.at(at) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++at;
                    continue;
                }
                break;
            }
        } else {
            const int start = at;
            while (at < n && text.at(at) != QLatin1Char(',') && text.at(at) != QLatin1Char('\n') &&
                   text.at(at) != QLatin1Char('\r')) {
                if (text.at(at) == QLatin1Char('"'))
                    return std::nullopt; // a quote inside a plain field
                ++at;
            }
            field = text.mid(start, at - start);
        }
        row << field;
        if (at == n)
            return std::nullopt; // the last line has no line end
        if (text.at(at) == QLatin1Char(',')) {
            ++at;
            if (at == n)
                return std::nullopt;
            continue;
        }
        if (text.at(at) == QLatin1Char('\r')) {
            if (at + 1 >= n || text.at(at + 1) != QLatin1Char('\n'))
                return std::nullopt; // a bare CR outside quotes
            ++at;
        }
        if (text.at(at) != QLatin1Char('\n'))
            return std::nullopt; // something after a closing quote
        ++at;
        rows << row;
        row.clear();
    }
    return rows;
}

// The text as UTF-8 carries it: the same, but for a lone surrogate half, which UTF-8 has no form for.
QString utf8Carried(const QString& text)
{
    // Led by a character, so that the decoder does not take a leading U+FEFF for a byte order mark and drop it.
    const QByteArray utf8 = (QLatin1Char('x') + text).toUtf8();
    return QString::fromUtf8(utf8.constData(), utf8.size()).mid(1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QList<camInfo> records = hostileRecords(in);
    const QByteArray csv = recordsAsCsv(records);
    const QString text = QString::fromUtf8(csv.constData(), csv.size());
    // Valid UTF-8 throughout.
    FUZZ_CHECK(text.toUtf8() == csv);
    const std::optional<QVector<QStringList>> rows = readCsv(text);
    FUZZ_CHECK(rows);
    static const QStringList names = camInfoFieldNames();
    FUZZ_CHECK(rows->size() == records.size() + 1 && rows->at(0) == names);
    for (int i = 0; i < records.size(); ++i) {
        const QJsonObject fields = camInfoToJson(records.at(i));
        const QStringList& row = rows->at(i + 1);
        FUZZ_CHECK(row.size() == names.size());
        for (int j = 0; j < names.size(); ++j) {
            const QString written = utf8Carried(fieldText(fields.value(names.at(j))));
            if (row.at(j) != written) {
                std::fprintf(stderr, "record %d, %s: written %s, read %s\n", i, qPrintable(names.at(j)),
                             unitsInHex(written).constData(), unitsInHex(row.at(j)).constData());
                FUZZ_CHECK(false);
            }
        }
    }
    return 0;
}
