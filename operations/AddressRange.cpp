/*
 * Checks a requested address range before a bulk run sends anything. problems reads the four
 * address texts through canonicalIpv4 and reports any that does not parse; only when start and end
 * both parse does it go on to compare their first three octets, the device count and conflicts.
 * Conflicts come from matching the addresses listed by consecutive against the set that
 * addressesInUse reads from the neighbour table text in the request.
 * neighbourTableOfChosenInterface supplies that text.
 */
#include "operations/AddressRange.h"

#include "discovery/NetworkContext.h"
#include "platform/HostCommands.h"
#include "protocols/Ipv4Text.h"

#include <QRegularExpression>
#include <QSet>

namespace addressrange {

namespace {

// Callers pass only text that canonicalIpv4 returned, and they read its fourth part.
QStringList octets(const QString& address)
{
    return address.split(QLatin1Char('.'));
}

} // namespace

QStringList addressesInUse(const QString& neighbourTable)
{
    // The lookarounds refuse a match inside a longer run of digits and dots. Octets up to 999
    // still pass the pattern, so canonicalIpv4 decides which matches are addresses.
    static const QRegularExpression address(QStringLiteral("(?<![\\d.])(\\d{1,3}(?:\\.\\d{1,3}){3})(?![\\d.])"));
    QStringList inUse;
    for (const QString& line : neighbourTable.split(QLatin1Char('\n'))) {
        // A whole line is skipped when either word appears anywhere in it.
        if (line.contains(QLatin1String("FAILED")) || line.contains(QLatin1String("INCOMPLETE")))
            continue;
        auto matches = address.globalMatch(line);
        while (matches.hasNext()) {
            if (const auto plain = canonicalIpv4(matches.next().captured(1)))
                inUse << *plain;
        }
    }
    return inUse;
}

QString neighbourTableOfChosenInterface()
{
    // Only the interface's first IPv4 address is used.
    const QList<QHostAddress> addresses = ipv4AddressesOf(networkContext().selectedInterface());
    return addresses.isEmpty() ? QString() : hostCommands().arpTable(addresses.first());
}

QStringList consecutive(const QString& start, int count)
{
    const auto plain = canonicalIpv4(start);
    if (!plain || count < 0)
        return {};
    const QStringList parts = octets(*plain);
    const int first = parts.at(3).toInt();
    // For example, start .250 with count 6 ends at .255 and is kept; count 7 would reach .256, so
    // the result is empty.
    if (first + count - 1 > 255)
        return {};
    QStringList addresses;
    for (int k = 0; k < count; ++k)
        addresses << QStringLiteral("%1.%2.%3.%4").arg(parts.at(0), parts.at(1), parts.at(2)).arg(first + k);
    return addresses;
}

QStringList problems(const Request& request)
{
    QStringList lines;
    const auto start = canonicalIpv4(request.start);
    const auto end = canonicalIpv4(request.end);
    if (!start)
        lines << QStringLiteral("Configured Start IP: ") + request.start;
    if (!end)
        lines << QStringLiteral("Configured End IP: ") + request.end;
    if (!canonicalIpv4(request.netmask))
        lines << QStringLiteral("Netmask: ") + request.netmask;
    if (!canonicalIpv4(request.gateway))
        lines << QStringLiteral("Gateway: ") + request.gateway;
    if (!start || !end)
        return lines;

    const QStringList first = octets(*start);
    const QStringList last = octets(*end);
    // Counted from the last octets only. For example, .10 through .14 gives 5; an end below the
    // start gives zero or less.
    const int count = last.at(3).toInt() - first.at(3).toInt() + 1;
    if (first.mid(0, 3) != last.mid(0, 3))
        lines << QStringLiteral("Configured IP range : %1 - %2").arg(request.start, request.end);
    if (count != request.deviceCount)
        lines << QStringLiteral("IP range is different from number of devices selected ");

    const QStringList listed = addressesInUse(request.neighbourTable);
    const QSet<QString> inUse(listed.begin(), listed.end());
    // The range runs from start to end's last octet, so the .255 limit in consecutive never cuts
    // it short. When end is below start, no conflict is looked for.
    for (const QString& candidate : consecutive(*start, qMax(0, count))) {
        if (inUse.contains(candidate))
            lines << QStringLiteral("Conflict IP: ") + candidate;
    }
    return lines;
}

} // namespace addressrange
