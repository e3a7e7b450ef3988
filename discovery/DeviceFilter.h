#pragma once

#include "record/camInfo.h"

// The device categories of a scan; the page's Devices box uses the same numbering.
enum EDevices { ALL = 0, QV_CAMERA = 1, KRYX = 2, TSNAS = 3, TSMINI = 4, ONVIF_DEVICES = 5 };

// The kinds of reply the engine receives, one per receive port, plus the two libraries.
enum class ReplyKind { Binary, Text, Nas, Encp, Hitron, Pravis, CellinxLibrary, RecorderSdk };

// Whether a scan of the given category keeps a record parsed from the given kind of reply.
bool deviceFilterAdmits(ReplyKind kind, int deviceIndex, const camInfo& record);
