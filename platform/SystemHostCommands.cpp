/*
 * Carries out the host commands with the platform's own tools, chosen at compile time: arp and cmd
 * on Windows, ip and a terminal emulator elsewhere. Commands whose output matters run through
 * runAndRead, which waits in a local event loop for at most kCommandTimeoutMs. Consoles, browsers
 * and the NAS script are started detached, and only whether they started is reported.
 */
#include "platform/SystemHostCommands.h"

#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

namespace {

// Runs the command and returns what it printed. The wait is a local event loop, so a window keeps painting while a
// slow command runs; it ends at the time limit.
QString runAndRead(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QEventLoop loop;
    // A normal exit and an error such as a failed start both end the wait.
    QObject::connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(IHostCommands::kCommandTimeoutMs, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    // Skipped when the process never started, since a quit sent before exec would not end a loop
    // entered afterwards, leaving it to wait the full limit.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    // Still running at the limit: killed, with up to a second to end, and only what it printed so
    // far is returned.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    }
    QByteArray output = process.readAllStandardOutput();
    const int zero = output.indexOf('\0');
    // Output is cut at the first NUL byte before decoding.
    if (zero >= 0)
        output.truncate(zero);
    return QString::fromUtf8(output);
}

} // namespace

bool SystemHostCommands::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

#ifdef Q_OS_WIN

void SystemHostCommands::clearArpCache()
{
    runAndRead(QStringLiteral("arp"), {QStringLiteral("-d")});
}

QString SystemHostCommands::arpTable(const QHostAddress& localAddress)
{
    // -N picks the interface that holds the local address.
    return runAndRead(QStringLiteral("arp"), {QStringLiteral("-a"), QStringLiteral("-N"), localAddress.toString()});
}

bool SystemHostCommands::startPingConsole(const QString& ip)
{
    // The address goes as an argument of its own, never into a command line that cmd.exe would parse.
    return QProcess::startDetached(QStringLiteral("cmd.exe"), {QStringLiteral("/k"), QStringLiteral("start"),
                                                               QStringLiteral("ping"), QStringLiteral("-t"), ip});
}

bool SystemHostCommands::openDevicePage(const QUrl& url)
{
    const QString explorer = QStringLiteral("\"C:\\Program Files\\Internet Explorer\\iexplore.exe\"");
    // Falls back to the default browser when Internet Explorer cannot be started.
    if (QProcess::startDetached(explorer, {url.toString()}))
        return true;
    return openUrl(url);
}

IHostCommands::ScriptStart SystemHostCommands::startNasConnectScript(const QString& nasIp)
{
    const QString script = nasConnectScriptPath();
    if (!QFileInfo::exists(script))
        return ScriptStart::Missing;
    // cmd /C runs the script and exits; the path goes with native separators and the NAS address
    // as an argument of its own.
    return QProcess::startDetached(QStringLiteral("cmd"),
                                   {QStringLiteral("/C"), QDir::toNativeSeparators(script), nasIp})
               ? ScriptStart::Started
               : ScriptStart::Failed;
}

#else

void SystemHostCommands::clearArpCache()
{
    runAndRead(QStringLiteral("ip"), {QStringLiteral("neigh"), QStringLiteral("flush"), QStringLiteral("all")});
}

QString SystemHostCommands::arpTable(const QHostAddress& localAddress)
{
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            // The table is limited to the interface holding the local address; with no such
            // interface the whole table is shown.
            if (entry.ip() == localAddress)
                return runAndRead(QStringLiteral("ip"),
                                  {QStringLiteral("neigh"), QStringLiteral("show"), QStringLiteral("dev"), nic.name()});
        }
    }
    return runAndRead(QStringLiteral("ip"), {QStringLiteral("neigh"), QStringLiteral("show")});
}

bool SystemHostCommands::startPingConsole(const QString& ip)
{
    // The desktop's terminal emulator, running ping until the user closes it.
    for (const QString& terminal : {QStringLiteral("x-terminal-emulator"), QStringLiteral("xterm")}) {
        const QString path = QStandardPaths::findExecutable(terminal);
        if (!path.isEmpty())
            return QProcess::startDetached(path, {QStringLiteral("-e"), QStringLiteral("ping"), ip});
    }
    return false;
}

bool SystemHostCommands::openDevicePage(const QUrl& url)
{
    return openUrl(url);
}

IHostCommands::ScriptStart SystemHostCommands::startNasConnectScript(const QString& nasIp)
{
    const QString script = nasConnectScriptPath();
    if (!QFileInfo::exists(script))
        return ScriptStart::Missing;
    // Started directly, without a shell, with the NAS address as its only argument.
    return QProcess::startDetached(script, {nasIp}) ? ScriptStart::Started : ScriptStart::Failed;
}

#endif
