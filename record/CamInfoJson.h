#pragma once

#include "record/camInfo.h"

#include <QJsonObject>
#include <QStringList>

// The record's field names in declaration order; the JSON keys of a record.
QStringList camInfoFieldNames();

// Texts as strings, numbers as numbers, flags as booleans, byte arrays as lower-case hex, the host address as text.
QJsonObject camInfoToJson(const camInfo& record);
