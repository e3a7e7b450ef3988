#pragma once

#include "discovery/DeviceFilter.h"

#include <QString>
#include <QStringList>

// What one scan could not listen on, and so which device families it may have missed.
class ScanListening
{
public:
    void clear();
    // The interface had no IPv4 address: no probe went out and nothing was listened on.
    void noAddress(const QString& interfaceName);
    // One receive port, library or search could not be opened.
    void notListened(const QString& what, ReplyKind kind);
    void notListened(const QString& what, const QString& families);
    // Something was listened on after all, or in the end nothing was.
    void listened() { m_listenedAnywhere = true; }
    void listenedNowhere() { m_listenedAnywhere = false; }
    int missedCount() const { return int(m_missed.size()); }

    bool complete() const { return m_missed.isEmpty(); }
    bool listenedAnywhere() const { return m_listenedAnywhere; }
    // "Could not listen on UDP port 1000, UDP port 1088: QV, RORAR and PRAVIS devices may be missing."
    QString summary() const;

private:
    QStringList m_missed;
    QStringList m_families;
    bool m_listenedAnywhere = false;
};

// The families whose replies arrive as a kind: "QV, RORAR", "TVT", ...
QString familiesOf(ReplyKind kind);
