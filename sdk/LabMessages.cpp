/*
 * Turns decoded device messages into the SDK record structs. Each converter first reads every
 * numeric field through number<T>, then rejects the message if its op differs, its MAC is
 * unusable, or any number fails its range check. Only then does it fill the struct. Address texts
 * become host-order IPv4 values for cameras but stay as Latin-1 text for recorders.
 */
#include "sdk/LabMessages.h"

#include "record/MacAddress.h"
#include "sdk/LabWire.h"

#include <QHostAddress>
#include <cmath>
#include <limits>

namespace labmessages {
namespace {

// The field as T; nothing when it is present but not a whole number within T's range.
template <typename T> std::optional<T> number(const QJsonObject& message, const char* key, T missing = 0)
{
    const QJsonValue value = message.value(QLatin1String(key));
    // An absent or null field gives the caller's default. That default is 0, except for
    // setNetworkResultFrom's result, which passes -1.
    if (value.isUndefined() || value.isNull())
        return missing;
    // A numeric string such as "5" is rejected, because only JSON numbers count.
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // For quint8, 255 passes, while 256, 2.5, -1 and infinity are refused. The check comes before
    // the cast, so T(d) only sees values it can hold.
    if (!std::isfinite(d) || d != std::floor(d) || d < double(std::numeric_limits<T>::min()) ||
        d > double(std::numeric_limits<T>::max()))
        return std::nullopt;
    return T(d);
}

QString text(const QJsonObject& message, const char* key)
{
    // A missing or non-string field gives an empty string.
    return message.value(QLatin1String(key)).toString();
}

std::optional<std::array<quint8, 6>> usableMac(const QJsonObject& message)
{
    const auto mac = labwire::parseMac(text(message, "mac"));
    // isUsableMac judges the canonical upper-case, colon-separated text, so "aa:bb:…" is checked
    // in the same form as "AA:BB:…".
    if (!mac || !isUsableMac(labwire::formatMac(*mac)))
        return std::nullopt;
    return mac;
}

bool hasOp(const QJsonObject& message, const char* op)
{
    return text(message, "op") == QLatin1String(op);
}

quint32 ipv4Value(const QJsonObject& message, const char* key)
{
    // A text that is not an IPv4 address gives 0.
    return QHostAddress(text(message, key)).toIPv4Address();
}

} // namespace

std::optional<CellinxCamera> cellinxCameraFrom(const QJsonObject& message)
{
    const auto mac = usableMac(message);
    const auto addressMode = number<quint8>(message, "addressMode");
    const auto mode = number<quint8>(message, "mode");
    const auto port = number<quint16>(message, "port");
    const auto flags = number<quint32>(message, "flags");
    const auto number1 = number<quint32>(message, "number1");
    const auto number2 = number<quint32>(message, "number2");
    // The numbers are parsed before the op is checked. A message with any other op returns nothing
    // whatever its fields hold.
    if (!hasOp(message, "cellinx.camera") || !mac || !addressMode || !mode || !port || !flags || !number1 || !number2)
        return std::nullopt;

    CellinxCamera camera;
    // The name is kept whole, while the three texts below are cut to 32 bytes.
    camera.name = text(message, "name").toUtf8();
    camera.mac = *mac;
    camera.ip = ipv4Value(message, "ip");
    camera.netmask = ipv4Value(message, "netmask");
    camera.gateway = ipv4Value(message, "gateway");
    camera.dns = ipv4Value(message, "dns");
    camera.dnsServer = ipv4Value(message, "dnsServer");
    camera.addressMode = *addressMode;
    camera.mode = *mode;
    camera.port = *port;
    camera.flags = *flags;
    for (int i = 0; i < 3; ++i)
        camera.texts[size_t(i)] = message.value(QStringLiteral("text%1").arg(i + 1)).toString().toUtf8().left(32);
    camera.number1 = *number1;
    camera.number2 = *number2;
    return camera;
}

std::optional<RecorderDiscoveryEntry> recorderEntryFrom(const QJsonObject& message)
{
    const auto mac = usableMac(message);
    const auto dataPort = number<quint16>(message, "dataPort");
    const auto httpPort = number<quint16>(message, "httpPort");
    if (!hasOp(message, "tvt.device") || !mac || !dataPort || !httpPort)
        return std::nullopt;
    RecorderDiscoveryEntry entry;
    // The recorder's addresses are kept as received text, not converted to numbers.
    entry.ip = text(message, "ip").toLatin1();
    entry.netmask = text(message, "netmask").toLatin1();
    entry.gateway = text(message, "gateway").toLatin1();
    entry.mac = *mac;
    entry.dataPort = *dataPort;
    entry.httpPort = *httpPort;
    return entry;
}

std::optional<SetNetworkResult> setNetworkResultFrom(const QJsonObject& message)
{
    const auto seq = number<int>(message, "seq");
    // When result is absent it reads as -1, so an answer without one counts as a failure
    // (setNetwork treats only 0 as accepted). A missing seq reads as 0, which no request uses,
    // since sequences start at 1.
    const auto result = number<int>(message, "result", -1);
    if (!hasOp(message, "cellinx.setNetworkResult") || !seq || !result)
        return std::nullopt;
    return SetNetworkResult{*seq, *result};
}

} // namespace labmessages
