#pragma once

#include "platform/HostCommands.h"

// The host commands of this platform: the Windows command lines there, their nearest equivalents elsewhere.
class SystemHostCommands final : public IHostCommands
{
public:
    void clearArpCache() override;
    QString arpTable(const QHostAddress& localAddress) override;
    bool startPingConsole(const QString& ip) override;
    bool openDevicePage(const QUrl& url) override;
    bool openUrl(const QUrl& url) override;
    ScriptStart startNasConnectScript(const QString& nasIp) override;
};
