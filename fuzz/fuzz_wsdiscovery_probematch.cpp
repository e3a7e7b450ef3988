// The ONVIF WS-Discovery ProbeMatch (UDP 3702).
//
// Input: one byte choosing the probe the reply is matched against (odd: the program's own probe, even: none),
// then the datagram.
#include "fuzz/FuzzChecks.h"
#include "protocols/WsDiscovery.h"
#include "record/FamilyRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const QByteArray ownProbe = wsdiscovery::buildProbe(QStringLiteral("7b3a1c52-2f0e-4d8a-9c11-5e6f7a8b9c0d"));
    const QByteArray probe = (data[0] & 1) != 0 ? ownProbe : QByteArray();
    const QByteArray datagram = fuzzBytes(data + 1, size - 1);
    const std::optional<camInfo> record = wsdiscovery::parseProbeMatch(datagram, probe);
    if (!record)
        return 0;
    checkDiscoveryRecord(*record, datagram);
    // Our own probe, echoed back by a switch or by a device, is no device.
    FUZZ_CHECK(probe.isEmpty() || !datagram.contains(probe));
    FUZZ_CHECK(record->type == family::ONVIF || record->type == family::PRAVIS);
    // A QVC-T112 is kept only with an IPv4 address, from which its gateway follows.
    if (record->type == family::PRAVIS)
        FUZZ_CHECK(record->model == QLatin1String("QVC-T112") && record->gateway != QLatin1String("0.0.0.1"));
    FUZZ_CHECK(!containsNul(record->name) && !containsNul(record->ip));
    return 0;
}
