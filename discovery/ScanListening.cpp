/*
 * Collects what a scan could not listen on and which device families that may hide, then turns
 * them into one warning line. Entries and families are kept once each, in the order first
 * reported, until clear empties them.
 */
#include "discovery/ScanListening.h"

void ScanListening::clear()
{
    m_missed.clear();
    m_families.clear();
    m_listenedAnywhere = false;
}

void ScanListening::noAddress(const QString& interfaceName)
{
    // Passing "all" as the family makes summary speak of every family.
    notListened(interfaceName.isEmpty() ? QStringLiteral("any interface (none has an IPv4 address)")
                                        : QStringLiteral("interface %1 (it has no IPv4 address)").arg(interfaceName),
                QStringLiteral("all"));
}

void ScanListening::notListened(const QString& what, ReplyKind kind)
{
    notListened(what, familiesOf(kind));
}

void ScanListening::notListened(const QString& what, const QString& families)
{
    if (!m_missed.contains(what))
        m_missed << what;
    // Families arrive as one ", "-joined string, as familiesOf returns them, and are split so each
    // is counted once.
    for (const QString& family : families.split(QStringLiteral(", "))) {
        if (!m_families.contains(family))
            m_families << family;
    }
}

QString ScanListening::summary() const
{
    if (complete())
        return QString();
    QString families;
    if (m_families.contains(QStringLiteral("all"))) {
        families = QStringLiteral("devices of every family");
    } else {
        QStringList names = m_families;
        const QString last = names.takeLast();
        // Example: families QV, RORAR and KSR give "QV, RORAR and KSR devices"; a single SB gives
        // "SB devices".
        families = (names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last) +
                   QStringLiteral(" devices");
    }
    return QStringLiteral("Could not listen on %1: %2 may be missing.")
        .arg(m_missed.join(QStringLiteral(", ")), families);
}

QString familiesOf(ReplyKind kind)
{
    // Each string must keep the ", " separator that notListened splits on.
    switch (kind) {
    case ReplyKind::Binary:
        return QStringLiteral("QV, RORAR");
    case ReplyKind::Text:
        return QStringLiteral("KSR");
    case ReplyKind::Nas:
        return QStringLiteral("SB, DEVE, MINI, iSCSI");
    case ReplyKind::Encp:
        return QStringLiteral("ETRO, SB");
    case ReplyKind::Hitron:
        return QStringLiteral("HITRON");
    case ReplyKind::Pravis:
        return QStringLiteral("PRAVIS");
    case ReplyKind::CellinxLibrary:
        return QStringLiteral("SB");
    case ReplyKind::RecorderSdk:
        return QStringLiteral("TVT");
    }
    return QString();
}
