#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// A plan gives each device its own address: lines "MAC,IP", a header line allowed first.
namespace assignmentplan {

// "aa-bb-cc-dd-ee-ff" or "AA:bb:..." as "AA:BB:CC:DD:EE:FF"; empty when the text is not six hexadecimal pairs.
QString normalMac(const QString& text);

struct Plan
{
    QHash<QString, QString> addressByMac; // normal MAC -> plain address
    QStringList problems;                 // plain lines; empty when the file could be read whole
};

Plan read(const QByteArray& csv);

// Problems of applying a plan to the devices (normal MACs, in row order): every device must be planned, no address
// twice, a usable netmask and gateway, and no planned address already in the neighbour table.
QStringList problems(const Plan& plan, const QStringList& macs, const QString& netmask, const QString& gateway,
                     const QString& neighbourTable);

} // namespace assignmentplan
