/*
 * Stands in for the host commands in tests: each call appends a short line with its argument to
 * calls, and the results come from public fields the test sets.
 */
#pragma once

#include "platform/HostCommands.h"

#include <QStringList>

// Records the host commands a test provokes instead of running them.
class FakeHostCommands final : public IHostCommands
{
public:
    // In call order, e.g. "ping" followed by the address for startPingConsole, so a test can
    // compare the whole list.
    QStringList calls;
    // Returned as is by arpTable; empty unless the test sets it.
    QString arpOutput;

    void clearArpCache() override { calls << QStringLiteral("clearArpCache"); }
    QString arpTable(const QHostAddress& localAddress) override
    {
        calls << QStringLiteral("arpTable %1").arg(localAddress.toString());
        return arpOutput;
    }
    bool pingConsoleStarts = true; // false: as when no terminal program is installed
    bool startPingConsole(const QString& ip) override
    {
        calls << QStringLiteral("ping %1").arg(ip);
        return pingConsoleStarts;
    }
    bool openDevicePage(const QUrl& url) override
    {
        calls << QStringLiteral("devicePage %1").arg(url.toString());
        // Page and URL openings always report success.
        return true;
    }
    bool openUrl(const QUrl& url) override
    {
        calls << QStringLiteral("url %1").arg(url.toString());
        return true;
    }
    // Returned by startNasConnectScript; a test sets Missing or Failed to reach those branches.
    ScriptStart nasScriptResult = ScriptStart::Started;
    ScriptStart startNasConnectScript(const QString& nasIp) override
    {
        calls << QStringLiteral("nasScript %1").arg(nasIp);
        return nasScriptResult;
    }
};
