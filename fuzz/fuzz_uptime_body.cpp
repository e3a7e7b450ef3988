// The about page of a NAS box or camera, read for its "uptime=".
#include "devicelist/DeviceDetailRequests.h"
#include "fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body = fuzzBytes(data, size);
    const std::optional<QString> uptime = detailrequests::uptimeFromBody(body);
    // Only the text before the first zero byte counts.
    const int zero = body.indexOf('\0');
    const QByteArray text = zero < 0 ? body : body.left(zero);
    const int key = text.indexOf("uptime=");
    FUZZ_CHECK(bool(uptime) == (key >= 0));
    if (!uptime)
        return 0;
    // The value follows the first key and runs up to the next one: it is that stretch of the page.
    FUZZ_CHECK(!uptime->contains(QLatin1String("uptime=")) && !containsNul(*uptime));
    FUZZ_CHECK(text.mid(key + 7).startsWith(uptime->toLatin1()));
    const int after = key + 7 + uptime->size();
    FUZZ_CHECK(after == text.size() || text.mid(after).startsWith("uptime="));
    return 0;
}
