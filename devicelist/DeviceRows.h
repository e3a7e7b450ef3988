#pragma once

#include "record/camInfo.h"

#include <QList>
#include <QStringList>

class QStandardItem;

// The fourteen items of one record's row in the device table, with their roles.
QList<QStandardItem*> deviceRowItems(const camInfo& record);

// The header texts of the device table.
QStringList deviceTableHeaders();
