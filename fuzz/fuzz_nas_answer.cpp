// The answer of a NAS appliance or camera to a configuration message (UDP 40014).
#include "fuzz/FuzzChecks.h"
#include "protocols/NasProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray datagram = fuzzBytes(data, size);
    const std::optional<nasproto::Answer> answer = nasproto::parseAnswer(datagram);
    FUZZ_CHECK(bool(answer) == (datagram.size() >= 8));
    if (!answer)
        return 0;
    FUZZ_CHECK(answer->mac.size() <= 24 && !containsNul(answer->mac));
    nasproto::statusText(answer->status);
    return 0;
}
