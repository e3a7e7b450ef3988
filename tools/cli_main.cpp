/*
 * Entry point of scoutrix-cli: with no subcommand it prints usage and exits with 2; "scan" goes to
 * the scanner, and every other word, known or not, goes to runBulkCommand with the subcommand
 * still at position 1.
 */
#include "record/camInfo.h"
#include "tools/BulkCommand.h"
#include "tools/ScanCommand.h"

#include <QCoreApplication>
#include <QTextStream>

// scoutrix-cli scan | assign-ip | factory-reset | set-password [options] ...
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("scoutrix-cli"));
    registerCamInfoMetaType();
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        QTextStream(stderr) << "usage: scoutrix-cli scan|assign-ip|factory-reset|set-password [options] [MAC...]\n";
        return 2;
    }
    if (arguments.at(1) == QLatin1String("scan")) {
        // Removing "scan" leaves the program name followed by the options, the layout the
        // scanner's parser reads.
        arguments.removeAt(1);
        return runScanCommand(arguments);
    }
    return runBulkCommand(arguments);
}
