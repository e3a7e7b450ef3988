/*
 * Keeps one table that pairs each JSON key with a function reading that field from a camInfo, and
 * drives everything else from it. camInfoFieldNames lists the keys, forEachCamInfoField reads one
 * record's values, and camInfoToJson collects those values into an object. The CSV export takes
 * its header from the names and its rows from the visitor, so both walk the same table and stay in
 * step. Adding, removing or reordering an entry therefore changes the JSON keys and the CSV
 * columns together.
 */
#include "record/CamInfoJson.h"

#include <QJsonValue>
#include <QVector>
#include <functional>
#include <utility>

namespace {

using FieldReader = std::function<QJsonValue(const camInfo&)>;

// Built once on first call as a function-local static, then shared by all three functions. It has
// one entry per camInfo field, in the order of the field numbers 1 to 60. Every key is distinct,
// so camInfoToJson never overwrites a value.
const QVector<std::pair<QString, FieldReader>>& fieldTable()
{
    // Unsigned 32-bit fields go through qint64, which holds values up to 4294967295 without
    // turning negative; the mode byte goes through int, and signed 32-bit fields pass as int. JSON
    // doubles keep every such integer exactly. A null host address becomes an empty string, and
    // the two byte arrays become lower-case hex, so bytes 0x0A 0xFF give "0aff".
    static const QVector<std::pair<QString, FieldReader>> table = {
        {"type", [](const camInfo& r) { return QJsonValue(r.type); }},
        {"deviceClass", [](const camInfo& r) { return QJsonValue(r.deviceClass); }},
        {"name", [](const camInfo& r) { return QJsonValue(r.name); }},
        {"ip", [](const camInfo& r) { return QJsonValue(r.ip); }},
        {"mac", [](const camInfo& r) { return QJsonValue(r.mac); }},
        {"netmask", [](const camInfo& r) { return QJsonValue(r.netmask); }},
        {"gateway", [](const camInfo& r) { return QJsonValue(r.gateway); }},
        {"version", [](const camInfo& r) { return QJsonValue(r.version); }},
        {"uptime", [](const camInfo& r) { return QJsonValue(r.uptime); }},
        {"model", [](const camInfo& r) { return QJsonValue(r.model); }},
        {"status", [](const camInfo& r) { return QJsonValue(qint64(r.status)); }},
        {"hasNonce", [](const camInfo& r) { return QJsonValue(r.hasNonce); }},
        {"dhcp", [](const camInfo& r) { return QJsonValue(r.dhcp); }},
        {"hostAddress",
         [](const camInfo& r) { return QJsonValue(r.hostAddress.isNull() ? QString() : r.hostAddress.toString()); }},
        {"reservedNumber1", [](const camInfo& r) { return QJsonValue(r.reservedNumber1); }},
        {"reservedNumber2", [](const camInfo& r) { return QJsonValue(r.reservedNumber2); }},
        {"reservedNumber3", [](const camInfo& r) { return QJsonValue(r.reservedNumber3); }},
        {"reservedText", [](const camInfo& r) { return QJsonValue(r.reservedText); }},
        {"httpPort", [](const camInfo& r) { return QJsonValue(r.httpPort); }},
        {"platform", [](const camInfo& r) { return QJsonValue(r.platform); }},
        {"commandPort", [](const camInfo& r) { return QJsonValue(r.commandPort); }},
        {"livePort", [](const camInfo& r) { return QJsonValue(r.livePort); }},
        {"audioPort", [](const camInfo& r) { return QJsonValue(r.audioPort); }},
        {"downloadPort", [](const camInfo& r) { return QJsonValue(r.downloadPort); }},
        {"recordingPort", [](const camInfo& r) { return QJsonValue(r.recordingPort); }},
        {"webPort", [](const camInfo& r) { return QJsonValue(r.webPort); }},
        {"dns", [](const camInfo& r) { return QJsonValue(r.dns); }},
        {"altDns", [](const camInfo& r) { return QJsonValue(r.altDns); }},
        {"firstVersion", [](const camInfo& r) { return QJsonValue(r.firstVersion); }},
        {"secondVersion", [](const camInfo& r) { return QJsonValue(r.secondVersion); }},
        {"pppUser", [](const camInfo& r) { return QJsonValue(r.pppUser); }},
        {"pppPassword", [](const camInfo& r) { return QJsonValue(r.pppPassword); }},
        {"pppService", [](const camInfo& r) { return QJsonValue(r.pppService); }},
        {"ddnsEnabled", [](const camInfo& r) { return QJsonValue(r.ddnsEnabled); }},
        {"ddnsProvider", [](const camInfo& r) { return QJsonValue(r.ddnsProvider); }},
        {"ddnsId", [](const camInfo& r) { return QJsonValue(r.ddnsId); }},
        {"ddnsPassword", [](const camInfo& r) { return QJsonValue(r.ddnsPassword); }},
        {"ddnsServer", [](const camInfo& r) { return QJsonValue(r.ddnsServer); }},
        {"rawReply", [](const camInfo& r) { return QJsonValue(QString::fromLatin1(r.rawReply.toHex())); }},
        {"httpsEnabled", [](const camInfo& r) { return QJsonValue(r.httpsEnabled); }},
        {"audioTxPort", [](const camInfo& r) { return QJsonValue(r.audioTxPort); }},
        {"audioRxPort", [](const camInfo& r) { return QJsonValue(r.audioRxPort); }},
        {"videoPort", [](const camInfo& r) { return QJsonValue(r.videoPort); }},
        {"controlPort", [](const camInfo& r) { return QJsonValue(r.controlPort); }},
        {"ipVersion", [](const camInfo& r) { return QJsonValue(r.ipVersion); }},
        {"linkSpeedState", [](const camInfo& r) { return QJsonValue(r.linkSpeedState); }},
        {"registrant", [](const camInfo& r) { return QJsonValue(r.registrant); }},
        {"company", [](const camInfo& r) { return QJsonValue(r.company); }},
        {"contact", [](const camInfo& r) { return QJsonValue(r.contact); }},
        {"email", [](const camInfo& r) { return QJsonValue(r.email); }},
        {"phone", [](const camInfo& r) { return QJsonValue(r.phone); }},
        {"addressModeByte", [](const camInfo& r) { return QJsonValue(r.addressModeByte); }},
        {"mtu", [](const camInfo& r) { return QJsonValue(qint64(r.mtu)); }},
        {"manualDns", [](const camInfo& r) { return QJsonValue(qint64(r.manualDns)); }},
        {"dnsServer", [](const camInfo& r) { return QJsonValue(r.dnsServer); }},
        {"guestAllowed", [](const camInfo& r) { return QJsonValue(r.guestAllowed); }},
        {"cellinxFlags", [](const camInfo& r) { return QJsonValue(qint64(r.cellinxFlags)); }},
        {"cellinxMode", [](const camInfo& r) { return QJsonValue(int(r.cellinxMode)); }},
        {"macBytes", [](const camInfo& r) { return QJsonValue(QString::fromLatin1(r.macBytes.toHex())); }},
        {"sdkPort", [](const camInfo& r) { return QJsonValue(r.sdkPort); }},
    };
    // Returned by reference, so no call copies the lambdas.
    return table;
}

} // namespace

QStringList camInfoFieldNames()
{
    // The order here is the table order, which CSV headers and row texts follow.
    QStringList names;
    for (const auto& field : fieldTable())
        names << field.first;
    return names;
}

void forEachCamInfoField(const camInfo& record, const std::function<void(const QString&, const QJsonValue&)>& visit)
{
    // Each reader runs once per call, so visit sees one record's fields in table order.
    for (const auto& field : fieldTable())
        visit(field.first, field.second(record));
}

QJsonObject camInfoToJson(const camInfo& record)
{
    // QJsonObject keeps its keys sorted by name, so only camInfoFieldNames and the visitor
    // preserve declaration order.
    QJsonObject object;
    forEachCamInfoField(record,
                        [&object](const QString& name, const QJsonValue& value) { object.insert(name, value); });
    return object;
}
