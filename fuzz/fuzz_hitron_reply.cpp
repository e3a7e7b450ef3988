// The Hitron discovery reply (UDP 20001): 740 bytes of NUL-terminated texts.
#include "fuzz/FuzzChecks.h"
#include "protocols/HitronProtocol.h"
#include "record/FamilyRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray datagram = fuzzBytes(data, size);
    const std::optional<camInfo> record = hitron::parseReply(datagram);
    if (!record)
        return 0;
    checkDiscoveryRecord(*record, datagram);
    // Every reply the parser accepts is recorded as the Hitron family, whatever its texts say.
    FUZZ_CHECK(record->type == family::HITRON);
    // The MAC comes out in upper case, whatever case the reply used.
    FUZZ_CHECK(record->mac == record->mac.toUpper());
    FUZZ_CHECK(record->mac.size() <= 20 && record->ip.size() <= 32 && record->name.size() <= 212);
    // A NUL-terminated text ends at its first zero byte, so no kept text may hold one.
    FUZZ_CHECK(!containsNul(record->name) && !containsNul(record->httpPort) && !containsNul(record->netmask));
    return 0;
}
