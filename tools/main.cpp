/*
 * Entry point of the standalone scoutrix-scan program, passing its whole command line to the
 * scanner.
 */
#include "record/camInfo.h"
#include "tools/ScanCommand.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("scoutrix-scan"));
    registerCamInfoMetaType();
    return runScanCommand(QCoreApplication::arguments());
}
