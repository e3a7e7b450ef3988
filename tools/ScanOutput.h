#pragma once

#include "record/camInfo.h"

#include <QByteArray>
#include <QList>

// The records, sorted by MAC, in each output format of the scanner.
QByteArray recordsAsJson(const QList<camInfo>& records);
QByteArray recordsAsCsv(const QList<camInfo>& records);
QByteArray recordsAsTable(const QList<camInfo>& records);
