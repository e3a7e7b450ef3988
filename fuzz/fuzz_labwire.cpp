// The SDK stand-ins' messages: a datagram or session line through decode, then the announcements read from it.
// Leak detection stays on: a message that makes the JSON parser leak must be refused before it parses.
#include "fuzz/FuzzChecks.h"
#include "sdk/LabMessages.h"
#include "sdk/LabWire.h"

#include <QJsonValue>

namespace {

bool isFlat(const QJsonObject& object)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isObject() || it.value().isArray())
            return false;
    }
    return true;
}

// The same members with the same values. Numbers compare as the doubles the program reads them as: Qt keeps an
// integer beyond 2^53 exactly but writes it as a double.
bool sameMessage(const QJsonObject& a, const QJsonObject& b)
{
    if (a.keys() != b.keys())
        return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
        const QJsonValue other = b.value(it.key());
        if (it.value().isDouble() ? !(other.isDouble() && other.toDouble() == it.value().toDouble())
                                  : other != it.value())
            return false;
    }
    return true;
}

bool usableMacBytes(const std::array<quint8, 6>& mac)
{
    return isUsableMac(labwire::formatMac(mac));
}

void checkCamera(const QJsonObject& message, const CellinxCamera& camera)
{
    FUZZ_CHECK(message.value(QStringLiteral("op")).toString() == QLatin1String("cellinx.camera"));
    FUZZ_CHECK(usableMacBytes(camera.mac));
    FUZZ_CHECK(labwire::formatMac(camera.mac) == message.value(QStringLiteral("mac")).toString().toUpper());
    for (const QByteArray& text : camera.texts)
        FUZZ_CHECK(text.size() <= 32);
    // A number the camera announced arrives unchanged, or the announcement is refused.
    FUZZ_CHECK(message.value(QStringLiteral("flags")).toDouble(0) == double(camera.flags));
    FUZZ_CHECK(message.value(QStringLiteral("port")).toDouble(0) == double(camera.port));
    FUZZ_CHECK(message.value(QStringLiteral("number1")).toDouble(0) == double(camera.number1));
}

void checkEntry(const QJsonObject& message, const RecorderDiscoveryEntry& entry)
{
    FUZZ_CHECK(message.value(QStringLiteral("op")).toString() == QLatin1String("tvt.device"));
    FUZZ_CHECK(usableMacBytes(entry.mac));
    FUZZ_CHECK(message.value(QStringLiteral("dataPort")).toDouble(0) == double(entry.dataPort));
    FUZZ_CHECK(message.value(QStringLiteral("httpPort")).toDouble(0) == double(entry.httpPort));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);

    const std::optional<QJsonObject> object = labwire::decodeObject(bytes);
    if (object) {
        FUZZ_CHECK(isFlat(*object));
        // What was read goes out and comes back the same.
        const std::optional<QJsonObject> again = labwire::decodeObject(labwire::encode(*object));
        FUZZ_CHECK(again && sameMessage(*again, *object));
    }

    const std::optional<QJsonObject> message = labwire::decode(bytes);
    FUZZ_CHECK(!message || (object && *message == *object));
    if (!message)
        return 0;
    FUZZ_CHECK(message->value(QStringLiteral("op")).isString());
    if (const std::optional<CellinxCamera> camera = labmessages::cellinxCameraFrom(*message))
        checkCamera(*message, *camera);
    if (const std::optional<RecorderDiscoveryEntry> entry = labmessages::recorderEntryFrom(*message))
        checkEntry(*message, *entry);
    labmessages::setNetworkResultFrom(*message);
    return 0;
}
