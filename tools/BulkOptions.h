#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The command line of scoutrix-cli's subcommands that change devices: assign-ip, factory-reset, set-password, upgrade.
struct BulkOptions
{
    enum class Command { AssignIp, FactoryReset, SetPassword, Upgrade };
    enum class Format { Table, Json, Csv };

    Command command = Command::AssignIp;
    QString interfaceName;
    QString user;
    QString password;    // --password or SCOUTRIX_PASSWORD
    QString newPassword; // --new-password or SCOUTRIX_NEW_PASSWORD
    QString hint;
    QString start;
    QString end; // empty: start + number of devices - 1
    QString netmask;
    QString gateway;
    QString planFile;
    QString firmwareFile;
    bool verify = false;
    bool verbose = false;
    Format format = Format::Table;
    QStringList macs; // "AA:BB:CC:DD:EE:FF", in the order given
};

// Reads "scoutrix-cli SUBCOMMAND [options] MAC..." (arguments[0] is the program, arguments[1] the subcommand);
// on a usage error returns nothing and sets error to one line.
std::optional<BulkOptions> parseBulkOptions(const QStringList& arguments, QString* error);
