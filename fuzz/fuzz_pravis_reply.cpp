// The Pravis discovery reply (UDP 1088): 892 bytes.
#include "fuzz/FuzzChecks.h"
#include "protocols/PravisProtocol.h"
#include "record/FamilyRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray datagram = fuzzBytes(data, size);
    // The parser may refuse any datagram; only accepted ones are checked.
    const std::optional<camInfo> record = pravis::parseReply(datagram);
    if (!record)
        return 0;
    checkDiscoveryRecord(*record, datagram);
    FUZZ_CHECK(datagram.size() >= 298); // the MAC ends at 298
    FUZZ_CHECK(record->type == family::PRAVIS);
    bool ok = false;
    // toUInt clears ok for empty or non-numeric text, so the port must be a whole number no larger
    // than 65535.
    FUZZ_CHECK(record->httpPort.toUInt(&ok) <= 65535 && ok);
    FUZZ_CHECK(record->ip.size() <= 64 && !containsNul(record->ip));
    return 0;
}
