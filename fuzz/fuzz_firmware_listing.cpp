// The name listing (NLST) of the firmware FTP server, and the platform each listed name is for.
#include "devicelist/FirmwareFileKeys.h"
#include "devicelist/FirmwareFtpListing.h"
#include "fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray listing = fuzzBytes(data, size);
    const QStringList names = firmwareNamesInListing(listing);
    int total = 0;
    for (const QString& name : names) {
        FUZZ_CHECK(!name.isEmpty());
        FUZZ_CHECK(!name.contains(QLatin1Char('\r')) && !name.contains(QLatin1Char('\n')));
        total += name.size();
        if (const std::optional<QString> key = firmwarePlatformKey(name))
            FUZZ_CHECK(!key->isEmpty() && name.endsWith(QLatin1String(".img")));
    }
    // Line breaks are all that is dropped.
    const QString text = QString::fromUtf8(listing);
    FUZZ_CHECK(total == text.size() - text.count(QLatin1Char('\r')) - text.count(QLatin1Char('\n')));
    return 0;
}
