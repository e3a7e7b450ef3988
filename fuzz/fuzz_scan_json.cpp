// The scanner's JSON output over records with hostile texts: it parses, and gives every field back exactly.
#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzRecords.h"
#include "record/CamInfoJson.h"
#include "tools/ScanOutput.h"

#include <QJsonArray>
#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QList<camInfo> records = hostileRecords(in);
    const QByteArray json = recordsAsJson(records);
    // Zero-initialised, so that error.error reads NoError unless fromJson reports a failure.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError && document.isArray());
    const QJsonArray array = document.array();
    // One array element per record, in the order the records were given.
    FUZZ_CHECK(array.size() == records.size());
    for (int i = 0; i < records.size(); ++i) {
        const QJsonObject read = array.at(i).toObject();
        const QJsonObject written = camInfoToJson(records.at(i));
        // Each member written must read back as an equal JSON value, so hostile texts survive
        // escaping exactly.
        for (auto it = written.begin(); it != written.end(); ++it) {
            if (read.value(it.key()) != it.value()) {
                // toString gives an empty text for a value that is not a string, so the report
                // shows text fields only.
                std::fprintf(stderr, "record %d, %s: written %s, read %s\n", i, qPrintable(it.key()),
                             unitsInHex(it.value().toString()).constData(),
                             unitsInHex(read.value(it.key()).toString()).constData());
                FUZZ_CHECK(false);
            }
        }
        // Together with the loop above, equal sizes mean the parsed object has no member beyond
        // those written.
        FUZZ_CHECK(read.size() == written.size());
    }
    return 0;
}
