#include "protocols/HitronConfig.h"

#include "protocols/ByteReader.h"
#include "protocols/ByteWriter.h"

namespace hitron {

namespace {

// Text fields of the messages. Each runs up to the next field; the name field of an answer runs up to the "0"
// text at 660.
constexpr int kMacOffset = 132;
constexpr int kMacSize = 20;
constexpr int kIpOffset = 152;
constexpr int kIpSize = 216;
constexpr int kNewIpOffset = 368;
constexpr int kNewIpSize = 292;
constexpr int kModeOffset = 660;
constexpr int kNetmaskOffset = 676;
constexpr int kNetmaskSize = 32;
constexpr int kGatewayOffset = 708;
constexpr int kGatewaySize = 32;
constexpr int kNameOffset = 480;
constexpr int kNameSize = kModeOffset - kNameOffset;

struct TextSlot
{
    const char* field;
    int size;
    QString text;
};

// Latin-1 bytes, cut so that the terminating NUL still fits; the rest of the field stays zero. Characters outside
// Latin-1 become "?", one byte per UTF-16 unit.
void putText(QByteArray& message, int offset, int size, const QString& text)
{
    const QByteArray bytes = text.toLatin1().left(size - 1);
    message.replace(offset, bytes.size(), bytes);
}

QByteArray targetMessage(ConfigCommand command, const TargetDevice& target)
{
    QByteArray message(kFrameSize, '\0');
    putU32le(message, 0, command);
    putText(message, kMacOffset, kMacSize, target.mac);
    putText(message, kIpOffset, kIpSize, target.ip);
    return message;
}

} // namespace

QByteArray buildSetStaticAddressMessage(const TargetDevice& target, const StaticAddress& address)
{
    QByteArray message = targetMessage(SetStaticAddress, target);
    putText(message, kNewIpOffset, kNewIpSize, address.ip);
    // A static address: the device reports "0" here when it is not on DHCP.
    message[kModeOffset] = '0';
    putText(message, kNetmaskOffset, kNetmaskSize, address.netmask);
    putText(message, kGatewayOffset, kGatewaySize, address.gateway);
    return message;
}

QByteArray buildRebootMessage(const TargetDevice& target)
{
    return targetMessage(Reboot, target);
}

std::optional<FieldLimit> fieldTooLong(const TargetDevice& target, const StaticAddress& address)
{
    const TextSlot fields[] = {
        {"MAC address", kMacSize, target.mac},      {"IP address", kIpSize, target.ip},
        {"IP address", kNewIpSize, address.ip},     {"Netmask", kNetmaskSize, address.netmask},
        {"Gateway", kGatewaySize, address.gateway},
    };
    for (const TextSlot& slot : fields) {
        if (slot.text.toLatin1().size() > slot.size - 1)
            return FieldLimit{QLatin1String(slot.field), slot.size - 1};
    }
    return std::nullopt;
}

std::optional<Answer> parseAnswer(const QByteArray& datagram)
{
    const ByteReader r(datagram);
    const auto command = r.u32le(0);
    if (!command || !r.has(kMacOffset, kMacSize))
        return std::nullopt;
    return Answer{*command, r.text(kNameOffset, kNameSize), r.text(kMacOffset, kMacSize), r.text(kIpOffset, kIpSize)};
}

} // namespace hitron
