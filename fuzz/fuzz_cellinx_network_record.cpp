// The 204-byte Cellinx network record, as the settings dialog reads it back and rebuilds it.
#include "fuzz/FuzzChecks.h"
#include "protocols/CellinxNetworkRecord.h"

namespace {

bool sameFields(const cellinx::NetworkRecord& a, const cellinx::NetworkRecord& b)
{
    return a.macBytes == b.macBytes && a.mode == b.mode && a.addressMode == b.addressMode && a.rootId == b.rootId &&
           a.rootPassword == b.rootPassword && a.ip == b.ip && a.netmask == b.netmask && a.gateway == b.gateway &&
           a.primaryDns == b.primaryDns && a.pppUser == b.pppUser && a.pppPassword == b.pppPassword &&
           a.pppService == b.pppService && a.mtu == b.mtu && a.manualDns == b.manualDns && a.dnsServer == b.dnsServer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const std::optional<cellinx::NetworkRecord> record = cellinx::parseNetworkRecord(bytes);
    FUZZ_CHECK(bool(record) == (bytes.size() == cellinx::kNetworkRecordSize));
    if (!record)
        return 0;
    FUZZ_CHECK(record->macBytes.size() == 6);
    // A record read back fits its fields again, and rebuilding it changes nothing the device would read.
    FUZZ_CHECK(!cellinx::fieldTooLong(*record));
    const QByteArray rebuilt = cellinx::buildNetworkRecord(*record);
    FUZZ_CHECK(rebuilt.size() == cellinx::kNetworkRecordSize);
    const std::optional<cellinx::NetworkRecord> again = cellinx::parseNetworkRecord(rebuilt);
    FUZZ_CHECK(again && sameFields(*record, *again));
    return 0;
}
