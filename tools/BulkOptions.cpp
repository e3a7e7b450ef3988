/*
 * Parses a bulk subcommand's command line into BulkOptions. On the first problem it returns
 * nothing and sets *error to one line. The subcommand word is read from the second argument and
 * removed, and only the options that command accepts are registered, so the parser rejects an
 * option meant for another command. Passwords may come from environment variables, and the
 * remaining positional arguments are the devices' MACs.
 */
#include "tools/BulkOptions.h"

#include "operations/AssignmentPlan.h"

#include <QCommandLineParser>

namespace {

// An option given on the command line wins over the environment variable; with neither, the result
// is empty.
QString secret(const QCommandLineParser& parser, const QString& option, const char* variable)
{
    return parser.isSet(option) ? parser.value(option) : qEnvironmentVariable(variable);
}

} // namespace

std::optional<BulkOptions> parseBulkOptions(const QStringList& arguments, QString* error)
{
    BulkOptions options;
    // A missing second argument gives an empty command, which is reported as unknown.
    const QString command = arguments.value(1);
    if (command == QLatin1String("assign-ip"))
        options.command = BulkOptions::Command::AssignIp;
    else if (command == QLatin1String("factory-reset"))
        options.command = BulkOptions::Command::FactoryReset;
    else if (command == QLatin1String("set-password"))
        options.command = BulkOptions::Command::SetPassword;
    else if (command == QLatin1String("upgrade"))
        options.command = BulkOptions::Command::Upgrade;
    else {
        *error = QStringLiteral("unknown command \"%1\" (scan, assign-ip, factory-reset, set-password, upgrade)")
                     .arg(command);
        return std::nullopt;
    }
    const bool assign = options.command == BulkOptions::Command::AssignIp;
    const bool password = options.command == BulkOptions::Command::SetPassword;
    const bool upgrade = options.command == BulkOptions::Command::Upgrade;

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("interface"), QStringLiteral("Interface the devices are on."), QStringLiteral("name")},
        {QStringLiteral("user"), QStringLiteral("User name of the devices' account."), QStringLiteral("user")},
        {QStringLiteral("password"), QStringLiteral("Password (or SCOUTRIX_PASSWORD)."), QStringLiteral("password")},
        {QStringLiteral("format"), QStringLiteral("table|json|csv"), QStringLiteral("format"), QStringLiteral("table")},
        {QStringLiteral("verbose"), QStringLiteral("Show debug lines on stderr.")},
    });
    if (assign)
        parser.addOptions({
            {QStringLiteral("start"), QStringLiteral("First new address."), QStringLiteral("address")},
            {QStringLiteral("end"), QStringLiteral("Last new address."), QStringLiteral("address")},
            {QStringLiteral("netmask"), QStringLiteral("Netmask."), QStringLiteral("netmask")},
            {QStringLiteral("gateway"), QStringLiteral("Gateway."), QStringLiteral("gateway")},
            {QStringLiteral("plan"), QStringLiteral("CSV of MAC,IP lines."), QStringLiteral("file")},
            {QStringLiteral("verify"), QStringLiteral("Rescan until every device answers at its new address.")},
        });
    if (password)
        parser.addOptions({
            {QStringLiteral("new-password"), QStringLiteral("New password (or SCOUTRIX_NEW_PASSWORD)."),
             QStringLiteral("password")},
            {QStringLiteral("hint"), QStringLiteral("Password hint."), QStringLiteral("text")},
        });
    if (upgrade)
        parser.addOption({QStringLiteral("file"), QStringLiteral("Firmware file."), QStringLiteral("path")});
    // The subcommand is removed so the parser sees the program name first, then the options and
    // MACs.
    QStringList rest = arguments;
    rest.removeAt(1);
    if (!parser.parse(rest)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    // showHelp prints the help and exits the process with status 0.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);

    options.interfaceName = parser.value(QStringLiteral("interface"));
    if (options.interfaceName.isEmpty()) {
        *error = QStringLiteral("--interface is required");
        return std::nullopt;
    }
    options.user = parser.value(QStringLiteral("user"));
    options.password = secret(parser, QStringLiteral("password"), "SCOUTRIX_PASSWORD");
    options.verbose = parser.isSet(QStringLiteral("verbose"));
    // The format is matched case-insensitively and defaults to table.
    const QString format = parser.value(QStringLiteral("format")).toLower();
    if (format == QLatin1String("json"))
        options.format = BulkOptions::Format::Json;
    else if (format == QLatin1String("csv"))
        options.format = BulkOptions::Format::Csv;
    else if (format != QLatin1String("table")) {
        *error = QStringLiteral("unknown format \"%1\" (table, json, csv)").arg(format);
        return std::nullopt;
    }
    if (assign) {
        options.start = parser.value(QStringLiteral("start"));
        options.end = parser.value(QStringLiteral("end"));
        options.netmask = parser.value(QStringLiteral("netmask"));
        options.gateway = parser.value(QStringLiteral("gateway"));
        options.planFile = parser.value(QStringLiteral("plan"));
        options.verify = parser.isSet(QStringLiteral("verify"));
        // Either --start or --plan must supply the addresses; netmask and gateway are required in
        // both cases.
        if (options.start.isEmpty() && options.planFile.isEmpty()) {
            *error = QStringLiteral("--start (or --plan) is required");
            return std::nullopt;
        }
        if (options.netmask.isEmpty() || options.gateway.isEmpty()) {
            *error = QStringLiteral("--netmask and --gateway are required");
            return std::nullopt;
        }
    }
    if (password) {
        // An empty new password is not rejected here; runBulkCommand checks its form later.
        options.newPassword = secret(parser, QStringLiteral("new-password"), "SCOUTRIX_NEW_PASSWORD");
        options.hint = parser.value(QStringLiteral("hint"));
    }
    if (upgrade) {
        options.firmwareFile = parser.value(QStringLiteral("file"));
        if (options.firmwareFile.isEmpty()) {
            *error = QStringLiteral("--file is required");
            return std::nullopt;
        }
    }
    for (const QString& text : parser.positionalArguments()) {
        // Each MAC is normalised first, so the duplicate check compares normalised forms rather
        // than the text as typed.
        const QString mac = assignmentplan::normalMac(text);
        if (mac.isEmpty()) {
            *error = QStringLiteral("\"%1\" is not a MAC address (six hexadecimal pairs joined by \":\" or \"-\")")
                         .arg(text);
            return std::nullopt;
        }
        if (options.macs.contains(mac)) {
            *error = QStringLiteral("MAC %1 is given twice").arg(mac);
            return std::nullopt;
        }
        // The MACs keep their given order, which sets the order of the output rows.
        options.macs << mac;
    }
    if (options.macs.isEmpty()) {
        *error = QStringLiteral("no device given: name each by its MAC address");
        return std::nullopt;
    }
    return options;
}
