#pragma once

#include <QHash>
#include <QString>

// After a bulk address run: waits for the devices to come back and rescans the chosen interface, until every device
// answers at its new address or the scans are used up. A device is verified only when its MAC answers there.
class AddressVerifier
{
public:
    static constexpr int kFirstWaitMs = 5000;
    static constexpr int kRetryWaitMs = 5000;
    static constexpr int kScans = 4;

    // New address by MAC (any letter case) in, verified by upper-case MAC out. Waits in local event loops.
    QHash<QString, bool> verify(const QHash<QString, QString>& newIpByMac);

    void setTimingForTesting(int firstWaitMs, int retryWaitMs, int scans);

private:
    int m_firstWaitMs = kFirstWaitMs;
    int m_retryWaitMs = kRetryWaitMs;
    int m_scans = kScans;
};
