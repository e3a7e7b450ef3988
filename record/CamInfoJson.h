#pragma once

#include "record/camInfo.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <functional>

// The record's field names in declaration order; the JSON keys of a record.
QStringList camInfoFieldNames();

// Calls visit(name, value) for every field in declaration order.
void forEachCamInfoField(const camInfo& record, const std::function<void(const QString&, const QJsonValue&)>& visit);

// Texts as strings, numbers as numbers, flags as booleans, byte arrays as lower-case hex, the host address as text.
QJsonObject camInfoToJson(const camInfo& record);
