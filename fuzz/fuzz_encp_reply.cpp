// The ENCP discovery reply (UDP 32153): fixed fields, then length-prefixed texts and the blocks between them.
//
// Input: one byte choosing the sender (even: IPv4, the next 4 bytes; odd: IPv6, the next 16), then the datagram.
#include "fuzz/FuzzChecks.h"
#include "protocols/EncpProtocol.h"
#include "record/FamilyRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool v6 = (data[0] & 1) != 0;
    const size_t addressSize = v6 ? 16 : 4;
    if (size < 1 + addressSize)
        return 0;
    QHostAddress sender;
    if (v6) {
        sender.setAddress(data + 1);
    } else {
        sender.setAddress(quint32(data[1]) << 24 | quint32(data[2]) << 16 | quint32(data[3]) << 8 | data[4]);
    }
    const QByteArray datagram = fuzzBytes(data + 1 + addressSize, size - 1 - addressSize);
    const std::optional<camInfo> record = encp::parseReply(datagram, sender);
    if (!record)
        return 0;
    checkDiscoveryRecord(*record, datagram);
    FUZZ_CHECK(datagram.startsWith("ENCP"));
    // The address is the sender's, never a text of the reply; an IPv4-mapped sender reads as IPv4.
    bool isV4 = false;
    const quint32 v4 = sender.toIPv4Address(&isV4);
    FUZZ_CHECK(record->ip == (isV4 ? QHostAddress(v4).toString() : sender.toString()));
    FUZZ_CHECK((record->type == family::SB) == record->mac.startsWith(kCellinxMacPrefix));
    FUZZ_CHECK(record->type == family::SB || record->type == family::ETRO);
    return 0;
}
