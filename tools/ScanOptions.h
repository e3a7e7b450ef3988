#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct ScanOptions
{
    enum class Format { Table, Json, Csv };

    bool listInterfaces = false;
    bool verbose = false;  // show the engine's debug lines on standard error
    QString interfaceName; // empty: the first usable interface
    int deviceIndex = 0;
    QString user;
    QString password;
    Format format = Format::Table;
};

// Reads the command line; on a usage error returns nothing and sets error to a one-line message.
std::optional<ScanOptions> parseScanOptions(const QStringList& arguments, QString* error);
