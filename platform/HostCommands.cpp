/*
 * Chooses which IHostCommands the program uses and builds the NAS script's path.
 */
#include "platform/HostCommands.h"

#include "platform/SystemHostCommands.h"

#include <QCoreApplication>
#include <QDir>

namespace {
IHostCommands* g_override = nullptr;
}

IHostCommands& hostCommands()
{
    // Built on first use and kept for the program's life; used whenever no override is set.
    static SystemHostCommands system;
    return g_override ? *g_override : system;
}

void setHostCommandsForTesting(IHostCommands* commands)
{
    g_override = commands;
}

QString IHostCommands::nasConnectScriptPath()
{
#ifdef Q_OS_WIN
    // A .bat on Windows, a .sh elsewhere, both in the program's own directory.
    const QString name = QStringLiteral("iscsi_auto_connect.bat");
#else
    const QString name = QStringLiteral("iscsi_auto_connect.sh");
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}
