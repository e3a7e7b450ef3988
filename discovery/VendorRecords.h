#pragma once

#include "record/camInfo.h"
#include "sdk/CellinxClient.h"
#include "sdk/RecorderSdk.h"

#include <optional>

// A camera fetched from the Cellinx library as an "SB" record.
camInfo cellinxRecord(const CellinxCamera& camera);

// What a successful recorder login adds to its record.
struct RecorderLoginDetails
{
    QByteArray deviceName;
    QByteArray networkConfig; // the 296-byte network configuration block
};

// A recorder found by the SDK as a "TVT" record: named "Quorvane" without login details.
camInfo recorderRecord(const RecorderDiscoveryEntry& entry, const std::optional<RecorderLoginDetails>& login);
