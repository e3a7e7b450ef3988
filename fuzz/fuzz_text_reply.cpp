// The text protocol's discovery reply (UDP 42221): "key=value" pairs joined by "&".
#include "fuzz/FuzzChecks.h"
#include "protocols/TextProtocol.h"
#include "record/FamilyRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray datagram = fuzzBytes(data, size);
    const std::optional<camInfo> record = textproto::parseReply(datagram);
    if (!record)
        return 0;
    checkDiscoveryRecord(*record, datagram);
    FUZZ_CHECK(record->type == family::KSR);
    // A value ends at the next "&": no value carries a pair of its own.
    for (const QString* value : {&record->name, &record->mac, &record->ip, &record->netmask, &record->gateway,
                                 &record->version, &record->uptime, &record->model, &record->httpPort})
        FUZZ_CHECK(!value->contains(QLatin1Char('&')));
    return 0;
}
