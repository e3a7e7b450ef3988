#pragma once

#include <QString>
#include <optional>

// The address fields a settings dialog checks before it sends anything.
struct AddressFields
{
    QString ip;
    QString netmask;
    QString gateway;
    std::optional<QString> primaryDns; // set for dialogs that have the field
    std::optional<QString> altDns;
};

// Whether a text is a dotted-quad IPv4 address (leading zeros allowed).
bool isIpv4Text(const QString& text);

// The warning listing every improper field, or empty when all are fine. A DNS field left blank ("...", the
// empty masked edit) is fine.
QString improperConfigurationMessage(const AddressFields& fields);
