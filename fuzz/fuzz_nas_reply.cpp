// The NAS and camera discovery reply (UDP 40014): 371 or 659 bytes of fixed fields.
#include "fuzz/FuzzChecks.h"
#include "protocols/NasProtocol.h"
#include "record/FamilyRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray datagram = fuzzBytes(data, size);
    const std::optional<camInfo> record = nasproto::parseReply(datagram);
    if (!record)
        return 0;
    checkDiscoveryRecord(*record, datagram);
    // Configuration messages are built over the device's own reply: the record keeps it whole.
    FUZZ_CHECK(record->rawReply == datagram);
    FUZZ_CHECK(record->type == family::DEVE || record->type == family::MINI || record->type == family::ISCSI ||
               record->type == family::SB);
    FUZZ_CHECK(record->platform.isEmpty() == (datagram.size() != nasproto::kShortReplySize));
    FUZZ_CHECK(record->mac.size() <= 24 && !containsNul(record->model) && !containsNul(record->phone));
    return 0;
}
