/*
 * Turns the scan arguments into ScanOptions with QCommandLineParser, rejecting positional
 * arguments, unknown device categories and unknown formats with one-line messages. Category and
 * format names match case-insensitively, and --help prints usage and ends the process with status
 * 0 from inside the parser.
 */
#include "tools/ScanOptions.h"

#include <QCommandLineParser>

namespace {
// Order matters: a name's position here becomes ScanOptions::deviceIndex, so "all" is 0 and
// "onvif" is 5.
const QStringList kDeviceNames = {"all", "qv", "kryx", "tsnas", "tsmini", "onvif"};
}

std::optional<ScanOptions> parseScanOptions(const QStringList& arguments, QString* error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Finds the surveillance devices on one network interface."));
    parser.addHelpOption();
    const QCommandLineOption listOption(QStringLiteral("list-interfaces"), QStringLiteral("List usable interfaces."));
    const QCommandLineOption interfaceOption(QStringLiteral("interface"),
                                             QStringLiteral("Interface to scan (default: first usable)."),
                                             QStringLiteral("name"));
    // Defaults to all, so an absent --devices gives deviceIndex 0.
    const QCommandLineOption devicesOption(QStringLiteral("devices"), QStringLiteral("all|qv|kryx|tsnas|tsmini|onvif"),
                                           QStringLiteral("category"), QStringLiteral("all"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("Login user for recorders."),
                                        QStringLiteral("user"));
    const QCommandLineOption passwordOption(QStringLiteral("password"), QStringLiteral("Login password."),
                                            QStringLiteral("password"));
    const QCommandLineOption formatOption(QStringLiteral("format"), QStringLiteral("table|json|csv"),
                                          QStringLiteral("format"), QStringLiteral("table"));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"), QStringLiteral("Show debug lines on stderr."));
    parser.addOptions(
        {listOption, interfaceOption, devicesOption, userOption, passwordOption, formatOption, verboseOption});

    // parse, unlike process, hands unknown options and missing values back as an error string
    // instead of exiting.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    // showHelp prints the usage text and exits with the given status; it does not return.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    // The scanner takes no positional argument; only the first extra one is named in the message.
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
        return std::nullopt;
    }

    ScanOptions options;
    options.listInterfaces = parser.isSet(listOption);
    options.verbose = parser.isSet(verboseOption);
    options.interfaceName = parser.value(interfaceOption);
    // Lower-casing first lets --devices QV match "qv"; an unknown name gives -1, and the error
    // quotes the value as typed.
    options.deviceIndex = kDeviceNames.indexOf(parser.value(devicesOption).toLower());
    if (options.deviceIndex < 0) {
        *error = QStringLiteral("unknown device category \"%1\" (all, qv, kryx, tsnas, tsmini, onvif)")
                     .arg(parser.value(devicesOption));
        return std::nullopt;
    }
    options.user = parser.value(userOption);
    // An absent --user or --password leaves an empty string.
    options.password = parser.value(passwordOption);
    // The default "table" makes an absent --format choose the table; the final else catches any
    // other word, such as "xml".
    const QString format = parser.value(formatOption).toLower();
    if (format == QLatin1String("json"))
        options.format = ScanOptions::Format::Json;
    else if (format == QLatin1String("csv"))
        options.format = ScanOptions::Format::Csv;
    else if (format == QLatin1String("table"))
        options.format = ScanOptions::Format::Table;
    else {
        *error = QStringLiteral("unknown format \"%1\" (table, json, csv)").arg(parser.value(formatOption));
        return std::nullopt;
    }
    return options;
}
