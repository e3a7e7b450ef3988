#pragma once

#include "record/camInfo.h"

#include <QList>
#include <QString>

// Why a selection cannot go to the firmware upgrade together: devices whose firmware this program does not
// upgrade, or devices of different firmware platforms. Empty when the selection is fine.
QString firmwareSelectionProblem(const QList<camInfo>& selected);
