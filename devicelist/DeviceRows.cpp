/*
 * Builds the device table's rows and header texts. Each record becomes fourteen items in
 * DeviceTableColumn order, and the header list uses the same order. Every item carries the
 * record's MAC under MacRole, so any cell leads back to its record. The name cell also carries the
 * type and category, and the ping cell carries the IP. The thumbnail, ping and IP Conf cells have
 * no text, and the IP Conf cell's MAC is emptied for families without IP configuration.
 */
#include "devicelist/DeviceRows.h"

#include "devicelist/DeviceCategory.h"
#include "devicelist/DeviceTableRoles.h"

#include <QStandardItem>

namespace {
// Centring is stored per item in TextAlignmentRole, so each centred cell keeps it whatever
// delegate or view shows it.
constexpr Qt::Alignment kCentred = Qt::AlignHCenter | Qt::AlignVCenter;

// Returns a new item with no owner; appending it to the model makes the model its owner.
QStandardItem* textItem(const QString& text, bool centred = false)
{
    auto* item = new QStandardItem(text);
    if (centred)
        item->setData(int(kCentred), Qt::TextAlignmentRole);
    return item;
}
} // namespace

QStringList deviceTableHeaders()
{
    // The first header is empty because the first column holds only the check box; the texts
    // follow the column enum one for one.
    return {"",        "Thumbnail", "Name", "IP Address", "Model",     "MAC Address", "Netmask",
            "Gateway", "Port",      "DHCP", "Version",    "Ping Test", "IP Conf.",    "Uptime"};
}

QList<QStandardItem*> deviceRowItems(const camInfo& record)
{
    auto* check = new QStandardItem;
    check->setCheckable(true);
    check->setCheckState(Qt::Unchecked);

    // The item order here is the column order. A new column needs a header, an enum value and an
    // item at the same position.
    QList<QStandardItem*> row{
        check,
        new QStandardItem,
        textItem(record.name),
        textItem(record.ip),
        textItem(record.model),
        textItem(record.mac, true),
        textItem(record.netmask, true),
        textItem(record.gateway, true),
        textItem(record.httpPort, true),
        textItem(record.dhcp == QLatin1String("true") ? QStringLiteral("Enabled") : QStringLiteral("Disabled"), true),
        textItem(record.version, true),
        new QStandardItem,
        new QStandardItem,
        textItem(record.uptime, true),
    };
    // MacRole on every cell lets a click or key on any column find the record.
    for (QStandardItem* item : row)
        item->setData(record.mac, MacRole);
    row[ColumnName]->setData(record.type, TypeRole);
    row[ColumnName]->setData(int(deviceCategoryOf(record.model, record.type)), CategoryRole);
    row[ColumnPing]->setData(record.ip, PingIpRole);
    // This overrides the MAC set above. For families without IP configuration the IP Conf cell
    // carries an empty MAC, so its button finds no record.
    row[ColumnIpConf]->setData(hasIpConf(record.type) ? record.mac : QString(), MacRole);
    return row;
}
