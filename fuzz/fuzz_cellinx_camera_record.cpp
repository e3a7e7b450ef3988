// A camera as the Cellinx library reports it, turned into a device record; every field from the input.
#include "discovery/VendorRecords.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzRecords.h"
#include "record/FamilyRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    CellinxCamera camera;
    for (quint8& byte : camera.mac)
        byte = in.ConsumeIntegral<quint8>();
    camera.ip = in.ConsumeIntegral<quint32>();
    camera.netmask = in.ConsumeIntegral<quint32>();
    camera.gateway = in.ConsumeIntegral<quint32>();
    camera.dns = in.ConsumeIntegral<quint32>();
    camera.dnsServer = in.ConsumeIntegral<quint32>();
    camera.addressMode = in.ConsumeIntegral<quint8>();
    camera.mode = in.ConsumeIntegral<quint8>();
    camera.port = in.ConsumeIntegral<quint16>();
    camera.flags = in.ConsumeIntegral<quint32>();
    camera.number1 = in.ConsumeIntegral<quint32>();
    camera.number2 = in.ConsumeIntegral<quint32>();
    camera.name = bytesFrom(in, 256);
    for (QByteArray& text : camera.texts)
        text = bytesFrom(in, 64);

    const camInfo record = cellinxRecord(camera);
    FUZZ_CHECK(record.type == family::SB);
    // The MAC text is the bytes' usual form: usable whenever the bytes are, and the same device found another way
    // keys the same row.
    const QString mac = macTextOf(camera.mac);
    FUZZ_CHECK(record.mac == mac);
    FUZZ_CHECK(record.macBytes.size() == 6);
    FUZZ_CHECK(record.mac.startsWith(kCellinxMacPrefix) ==
               (camera.mac[0] == 0x00 && camera.mac[1] == 0x0A && camera.mac[2] == 0x61));
    FUZZ_CHECK(record.httpPort.isEmpty() == (camera.port == 0));
    return 0;
}
