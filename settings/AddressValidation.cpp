/*
 * Checks a dialog's address fields as dotted-quad IPv4 text and builds the warning shown when any
 * of them fails. The checks run in a fixed order: IP, netmask, gateway, then the DNS fields the
 * dialog has.
 */
#include "settings/AddressValidation.h"

#include <QRegularExpression>

bool isIpv4Text(const QString& text)
{
    // Each octet allows up to three digits with a value of 0–255, so "010" and "001" match. "256",
    // "1.2.3" and an empty part do not.
    static const QString octet = QStringLiteral("([0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])");
    static const QRegularExpression address(QStringLiteral("^") + octet + QStringLiteral("\\.") + octet +
                                            QStringLiteral("\\.") + octet + QStringLiteral("\\.") + octet +
                                            QStringLiteral("$"));
    return address.match(text).hasMatch();
}

QString improperConfigurationMessage(const AddressFields& fields)
{
    QString lines;
    auto check = [&lines](const QString& label, const QString& text) {
        // Each failing field adds one paragraph with its label and raw text, for example "Netmask:
        // 255.255.0".
        if (!isIpv4Text(text))
            lines += QStringLiteral("<p>%1: %2\n</p>").arg(label, text);
    };
    auto checkDns = [&check](const QString& label, const std::optional<QString>& text) {
        // An absent DNS field or a blank "..." is skipped. Anything else must be a full address,
        // so "8.8.." fails.
        if (text && *text != QLatin1String("..."))
            check(label, *text);
    };
    check(QStringLiteral("Configured IP"), fields.ip);
    check(QStringLiteral("Netmask"), fields.netmask);
    check(QStringLiteral("Gateway"), fields.gateway);
    checkDns(QStringLiteral("Primary DNS"), fields.primaryDns);
    checkDns(QStringLiteral("Alternate DNS"), fields.altDns);
    // An empty string means every field passed.
    if (lines.isEmpty())
        return {};
    return QStringLiteral("<p>Improper configurations for the following settings: \n\n</p>") + lines;
}
