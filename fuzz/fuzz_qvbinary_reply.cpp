// The binary protocol's discovery reply (UDP 1000).
#include "fuzz/FuzzChecks.h"
#include "protocols/QvBinaryProtocol.h"
#include "record/FamilyRules.h"

namespace {

bool isPortText(const QString& text)
{
    bool ok = false;
    return text.isEmpty() || (text.toUInt(&ok) <= 65535 && ok);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray datagram = fuzzBytes(data, size);
    const std::optional<camInfo> record = qvbinary::parseReply(datagram);
    if (!record)
        return 0;
    checkDiscoveryRecord(*record, datagram);
    FUZZ_CHECK(record->type == family::QV || record->type == family::RORAR);
    // Fixed fields: a text never runs into the next field, nor past its terminating zero.
    FUZZ_CHECK(record->mac.size() <= 20 && record->ip.size() <= 16 && record->ddnsServer.size() <= 64);
    FUZZ_CHECK(!containsNul(record->name) && !containsNul(record->ip) && !containsNul(record->ddnsId));
    for (const QString* port : {&record->commandPort, &record->livePort, &record->audioPort, &record->downloadPort,
                                &record->httpPort, &record->recordingPort})
        FUZZ_CHECK(isPortText(*port));
    return 0;
}
