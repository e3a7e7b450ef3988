// A recorder as the recorder SDK's discovery reports it, with or without what its login returned, turned into a
// device record; every field from the input, the network configuration of any length.
#include "discovery/VendorRecords.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzRecords.h"
#include "record/FamilyRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    RecorderDiscoveryEntry entry;
    for (quint8& byte : entry.mac)
        byte = in.ConsumeIntegral<quint8>();
    entry.dataPort = in.ConsumeIntegral<quint16>();
    entry.httpPort = in.ConsumeIntegral<quint16>();
    entry.ip = bytesFrom(in, 64);
    entry.netmask = bytesFrom(in, 64);
    entry.gateway = bytesFrom(in, 64);
    std::optional<RecorderLoginDetails> login;
    if (in.ConsumeBool()) {
        login.emplace();
        login->deviceName = bytesFrom(in, 128);
        login->networkConfig = bytesFrom(in, 400);
    }

    const camInfo record = recorderRecord(entry, login);
    FUZZ_CHECK(record.type == family::TVT);
    // The MAC text is the bytes' usual form: usable whenever the bytes are, and the same device found another way
    // keys the same row.
    const QString mac = macTextOf(entry.mac);
    FUZZ_CHECK(record.mac == mac);
    // The address mode is known only from a configuration block long enough to hold it.
    const bool modeKnown = login && login->networkConfig.size() >= 8;
    FUZZ_CHECK((record.dhcp == QLatin1String("-")) == !modeKnown);
    FUZZ_CHECK(record.httpPort == QString::number(entry.httpPort) && record.sdkPort == QString::number(entry.dataPort));
    return 0;
}
