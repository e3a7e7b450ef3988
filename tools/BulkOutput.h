#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One device's line of a bulk command's result.
struct BulkResultRow
{
    QString mac;
    QString ip;                   // as found; empty when the scan did not find the device
    std::optional<QString> newIp; // assign-ip only
    QString status;
    std::optional<bool> verified;   // with --verify only
    std::optional<QString> version; // upgrade only: what the device reported when found again
};

QByteArray bulkRowsAsJson(const QList<BulkResultRow>& rows);
QByteArray bulkRowsAsCsv(const QList<BulkResultRow>& rows);
QByteArray bulkRowsAsTable(const QList<BulkResultRow>& rows);
