// The answer of a Hitron device to a set or reboot message (UDP 20001).
#include "fuzz/FuzzChecks.h"
#include "protocols/HitronConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray datagram = fuzzBytes(data, size);
    const std::optional<hitron::Answer> answer = hitron::parseAnswer(datagram);
    // The command word and the whole MAC field (20 bytes at 132).
    FUZZ_CHECK(bool(answer) == (datagram.size() >= 152));
    if (!answer)
        return 0;
    FUZZ_CHECK(answer->mac.size() <= 20 && answer->ip.size() <= 216 && answer->name.size() <= 180);
    FUZZ_CHECK(!containsNul(answer->mac) && !containsNul(answer->ip) && !containsNul(answer->name));
    return 0;
}
