/*
 * Each scan waits, builds a fresh device table and discovery engine, and rescans. Every device
 * starts unverified. A device turns true once a record matches its MAC and its planned address.
 * The loop stops early once every device is true.
 */
#include "operations/AddressVerifier.h"

#include "discovery/CDiscoverDevices.h"
#include "discovery/DeviceTable.h"
#include "platform/LocalWait.h"

QHash<QString, bool> AddressVerifier::verify(const QHash<QString, QString>& newIpByMac)
{
    QHash<QString, bool> verified;
    for (auto it = newIpByMac.begin(); it != newIpByMac.end(); ++it)
        verified.insert(it.key().toUpper(), false);
    for (int scan = 0; scan < m_scans; ++scan) {
        // The first scan waits m_firstWaitMs and each later scan waits m_retryWaitMs.
        waitInLocalLoop(scan == 0 ? m_firstWaitMs : m_retryWaitMs);
        DeviceTable found;
        CDiscoverDevices engine;
        engine.setDeviceTable(&found);
        engine.discoverDevices(0);
        engine.closeDiscover();
        bool all = true;
        for (auto it = newIpByMac.begin(); it != newIpByMac.end(); ++it) {
            const QString mac = it.key().toUpper();
            for (const camInfo& record : qAsConst(found)) {
                // MACs are compared ignoring case, and the address is compared as exact text.
                if (record.mac.toUpper() == mac && record.ip == it.value())
                    verified.insert(mac, true);
            }
            all = all && verified.value(mac);
        }
        if (all)
            break;
    }
    return verified;
}

void AddressVerifier::setTimingForTesting(int firstWaitMs, int retryWaitMs, int scans)
{
    m_firstWaitMs = firstWaitMs;
    m_retryWaitMs = retryWaitMs;
    m_scans = scans;
}
