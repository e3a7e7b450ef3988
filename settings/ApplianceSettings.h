#pragma once

#include "record/camInfo.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QLineEdit;
class QRadioButton;

// What the Tessarin NAS dialogs share: the fill of their address fields and the Apply that sends the set message
// to UDP 40013 and checks for the device's error answer on 40014.
struct ApplianceFields
{
    QLineEdit* name;
    QLineEdit* mac;
    QRadioButton* dhcp;
    QRadioButton* staticIp;
    QLineEdit* ip;
    QLineEdit* netmask;
    QLineEdit* gateway;
    QLineEdit* user;
    QLineEdit* password;
};

namespace appliance {

// Name from the record's model, MAC (then read-only), addresses, the credentials, the address mode.
void fill(const ApplianceFields& fields, const camInfo& record, const QString& user, const QString& password);

// Address edits enabled exactly while Static IP is the checked button.
void setIpConfig(const ApplianceFields& fields);

struct ApplyRequest
{
    QString user;
    QString password;
    bool dhcp = false;
    QString ip;
    QString netmask;
    QString gateway;
};

// Checks the form, writes the credentials back into the opener's strings, builds the message with buildMessage
// (null when a field does not fit: the builder has told the user) and runs the send-and-check. True when the
// device took the change and the dialog may close.
bool apply(QDialog* dialog, const ApplianceFields& fields, QString* openerUser, QString* openerPassword,
           const std::function<std::optional<QByteArray>(const ApplyRequest&)>& buildMessage, int answerWaitMs);

} // namespace appliance
