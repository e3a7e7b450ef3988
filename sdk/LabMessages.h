#pragma once

#include "sdk/CellinxClient.h"
#include "sdk/RecorderSdk.h"

#include <QJsonObject>
#include <optional>

// What the SDK stand-ins take from the devices' announcements (docs/sdk-lab-protocol.md). An announcement counts
// only with a usable MAC; a number field, when present, must be a whole number that fits its field, so a device
// cannot make the program convert an out-of-range value. A missing number reads as 0.
namespace labmessages {

// A "cellinx.camera" announcement.
std::optional<CellinxCamera> cellinxCameraFrom(const QJsonObject& message);

// A "tvt.device" announcement.
std::optional<RecorderDiscoveryEntry> recorderEntryFrom(const QJsonObject& message);

// A "cellinx.setNetworkResult" answer.
struct SetNetworkResult
{
    int seq = 0;
    int result = -1;
};
std::optional<SetNetworkResult> setNetworkResultFrom(const QJsonObject& message);

} // namespace labmessages
