// The scanner's table output over records with hostile texts: one line per row, and no control character a
// terminal would act on.
#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzRecords.h"
#include "tools/ScanOutput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QList<camInfo> records = hostileRecords(in);
    const QByteArray table = recordsAsTable(records);
    for (int i = 0; i < table.size(); ++i) {
        const uchar byte = uchar(table.at(i));
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) {
            std::fprintf(stderr, "control byte %02X at %d\n", byte, i);
            FUZZ_CHECK(false);
        }
    }
    // The header and one line per record, each ended by its line feed.
    FUZZ_CHECK(table.count('\n') == records.size() + 1 && table.endsWith('\n'));
    FUZZ_CHECK(QString::fromUtf8(table.constData(), table.size()).toUtf8() == table);
    return 0;
}
