// A Cellinx camera's answer to a JSON parameter query, cleaned for the device table.
#include "devicelist/DeviceDetailRequests.h"
#include "fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body = fuzzBytes(data, size);
    const QString value = detailrequests::cleanedCellinxValue(body);
    FUZZ_CHECK(!value.contains(QLatin1Char('"')));
    FUZZ_CHECK(!value.contains(QLatin1String("\r\n")));
    FUZZ_CHECK(!value.contains(QLatin1Char(',')));
    FUZZ_CHECK(!containsNul(value));
    // Cleaning only takes characters away: what is left is the answer's text in order.
    const int zero = body.indexOf('\0');
    const QString text = QString::fromUtf8(zero < 0 ? body : body.left(zero));
    int at = 0;
    for (const QChar c : value) {
        at = text.indexOf(c, at);
        FUZZ_CHECK(at >= 0);
        ++at;
    }
    // An answer with nothing to clean is shown as it is.
    if (!text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('\r')))
        FUZZ_CHECK(value == text);
    return 0;
}
