/*
 * Shared form logic for the appliance dialogs. fill copies a record and the opener's credentials
 * into the widgets, and setIpConfig ties the address edits to the address-mode buttons. apply
 * checks the form, has the caller's builder turn an ApplyRequest into the set message, and hands
 * that message to NasSendAndCheck. ApplianceFields only points at the caller's widgets, so every
 * call reads or writes the live dialog.
 */
#include "settings/ApplianceSettings.h"

#include "protocols/NasProtocol.h"
#include "settings/DialogSupport.h"
#include "settings/NasSendAndCheck.h"

#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>

using namespace dialogsupport;

namespace appliance {

void fill(const ApplianceFields& fields, const camInfo& record, const QString& user, const QString& password)
{
    fillCommonFields({fields.name, fields.mac, fields.ip, fields.netmask, fields.gateway, fields.user, fields.password},
                     record, user, password);
    // fillCommonFields has just written record.name into this edit, so this line must come after
    // it to leave the model in place.
    fields.name->setText(record.model); // appliances go by their model
    // Any dhcp text other than exactly "true", the empty text included, selects Static IP.
    const bool dhcp = record.dhcp == QLatin1String("true");
    fields.dhcp->setChecked(dhcp);
    fields.staticIp->setChecked(!dhcp);
}

void setIpConfig(const ApplianceFields& fields)
{
    const bool editable = fields.staticIp->isChecked();
    for (QLineEdit* edit : {fields.ip, fields.netmask, fields.gateway})
        edit->setEnabled(editable);
}

bool apply(QDialog* dialog, const ApplianceFields& fields, QString* openerUser, QString* openerPassword,
           const std::function<std::optional<QByteArray>(const ApplyRequest&)>& buildMessage, int answerWaitMs)
{
    // Only address, netmask and gateway are checked here; the last two slots stay empty.
    if (warnImproperAddresses({fields.ip->text(), fields.netmask->text(), fields.gateway->text(), {}, {}}))
        return false;
    ApplyRequest request;
    request.user = fields.user->text();
    request.password = fields.password->text();
    if (warnTooLong(nasproto::credentialTooLong({request.user, request.password})))
        return false;
    request.dhcp = fields.dhcp->isChecked();
    request.ip = plainAddress(fields.ip->text());
    request.netmask = plainAddress(fields.netmask->text());
    request.gateway = plainAddress(fields.gateway->text());
    const std::optional<QByteArray> message = buildMessage(request);
    if (!message)
        return false;
    // The opener's strings change only once a message was built, but they are written even if the
    // send below then fails.
    if (openerUser)
        *openerUser = request.user;
    if (openerPassword)
        *openerPassword = request.password;
    // The message goes out from the first IPv4 address of the selected interface, which is a null
    // address when the interface has none. The MAC text travels with it.
    return NasSendAndCheck::runAndTell(dialog, *message, {firstAddressOfSelectedInterface()}, fields.mac->text(),
                                       answerWaitMs);
}

} // namespace appliance
