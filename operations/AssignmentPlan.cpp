/*
 * Reads a bulk assignment plan of "MAC,IP" lines into addressByMac, normalising each MAC and
 * address. Faults are collected as lines rather than stopping the read. problems then adds faults
 * in the netmask and gateway, devices missing from the plan, and planned addresses that the
 * neighbour table lists as in use.
 */
#include "operations/AssignmentPlan.h"

#include "operations/AddressRange.h"
#include "protocols/Ipv4Text.h"

#include <QRegularExpression>
#include <QSet>

namespace assignmentplan {

QString normalMac(const QString& text)
{
    // Six hex pairs with one separator, colon or dash, repeated through the backreference. For
    // example, "aa-bb-cc-dd-ee-ff" becomes "AA:BB:CC:DD:EE:FF", while mixed separators are
    // refused.
    static const QRegularExpression mac(QStringLiteral("^[0-9A-Fa-f]{2}([:-])[0-9A-Fa-f]{2}(\\1[0-9A-Fa-f]{2}){4}$"));
    if (!mac.match(text.trimmed()).hasMatch())
        return {};
    return text.trimmed().toUpper().replace(QLatin1Char('-'), QLatin1Char(':'));
}

Plan read(const QByteArray& csv)
{
    Plan plan;
    const QStringList lines = QString::fromUtf8(csv).split(QRegularExpression(QStringLiteral("\\r?\\n")));
    QSet<QString> addresses;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char(','));
        const QString mac = normalMac(fields.value(0));
        const auto ip = canonicalIpv4(fields.value(1).trimmed());
        // Only the first raw line can be a header, and only when neither field parses. After a
        // blank first line, a header is reported as a problem.
        const bool header = i == 0 && mac.isEmpty() && !ip;
        if (header)
            continue;
        // The line number counts blank lines too, so it matches the line as shown in the file.
        const QString where = QStringLiteral("Plan line %1").arg(i + 1);
        if (fields.size() != 2 || mac.isEmpty() || !ip) {
            plan.problems << where + QStringLiteral(": not MAC,IP: ") + line;
            continue;
        }
        // The first line for a MAC wins, and later ones are reported and dropped.
        if (plan.addressByMac.contains(mac)) {
            plan.problems << where + QStringLiteral(": MAC planned twice: ") + mac;
            continue;
        }
        // A repeated address is reported but still planned, unlike a repeated MAC.
        if (addresses.contains(*ip))
            plan.problems << where + QStringLiteral(": address planned twice: ") + *ip;
        addresses.insert(*ip);
        plan.addressByMac.insert(mac, *ip);
    }
    return plan;
}

QStringList problems(const Plan& plan, const QStringList& macs, const QString& netmask, const QString& gateway,
                     const QString& neighbourTable)
{
    QStringList lines = plan.problems;
    if (!canonicalIpv4(netmask))
        lines << QStringLiteral("Netmask: ") + netmask;
    if (!canonicalIpv4(gateway))
        lines << QStringLiteral("Gateway: ") + gateway;
    for (const QString& mac : macs) {
        // The lookup uses exact text, so the MACs passed in must already be in the upper-case,
        // colon-separated form that read stores.
        if (!plan.addressByMac.contains(mac))
            lines << QStringLiteral("Not in the plan: ") + mac;
    }
    const QStringList listed = addressrange::addressesInUse(neighbourTable);
    const QSet<QString> inUse(listed.begin(), listed.end());
    for (const QString& mac : macs) {
        const QString ip = plan.addressByMac.value(mac);
        // A MAC missing from the plan gives an empty address and was already reported above, so it
        // is skipped here.
        if (!ip.isEmpty() && inUse.contains(ip))
            lines << QStringLiteral("Conflict IP: ") + ip;
    }
    return lines;
}

} // namespace assignmentplan
