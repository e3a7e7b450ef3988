#pragma once

#include <QHostAddress>
#include <QString>
#include <QUrl>

// The host's own commands the program starts: neighbour (ARP) table, ping console, web pages.
class IHostCommands
{
public:
    static constexpr int kCommandTimeoutMs = 30000;

    virtual ~IHostCommands() = default;

    // Empties the host's neighbour cache; waits for the command, its outcome is not checked.
    virtual void clearArpCache() = 0;
    // The neighbour table of the interface that holds the local address, as the command prints it.
    virtual QString arpTable(const QHostAddress& localAddress) = 0;
    // Opens a console that pings the address until the user closes it.
    virtual bool startPingConsole(const QString& ip) = 0;
    // Opens a device's web page in the browser the platform prefers for devices, falling back to the default.
    virtual bool openDevicePage(const QUrl& url) = 0;
    // Opens a URL with the desktop's default handler.
    virtual bool openUrl(const QUrl& url) = 0;

    enum class ScriptStart { Started, Missing, Failed };
    // Starts, detached, the script beside the program that connects the host to a NAS as an iSCSI target, with the
    // NAS address as its only argument. Its outcome is not read.
    virtual ScriptStart startNasConnectScript(const QString& nasIp) = 0;
    // The script's path on this platform.
    static QString nasConnectScriptPath();
};

// The commands of the platform the program runs on.
IHostCommands& hostCommands();
// Replaces the commands, for tests; null restores the platform's own.
void setHostCommandsForTesting(IHostCommands* commands);
