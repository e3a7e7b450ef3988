/*
 * Maps device families to the settings dialog the device page opens for a chosen record. Each
 * opener builds its dialog on the stack, fills it from the record and a login pair, and runs it
 * through runDialog; registerSettingsDialogs installs the openers on the page, with some families
 * sharing one.
 */
#include "app/SettingsDialogs.h"

#include "devicelist/UDiscoverForm.h"
#include "record/FamilyRules.h"
#include "settings/BeesNetworkSetup.h"
#include "settings/CellinxSettingDialog.h"
#include "settings/EtroNetworkSetup.h"
#include "settings/HitronNetworkSetup.h"
#include "settings/NetworkSetup.h"
#include "settings/iSCSINetworkSetup.h"
#include "settings/qvNetworkSetup.h"
#include "settings/sbNetworkSetup.h"
#include "settings/tvtNetworkSetup.h"

namespace {

// Every dialog runs modally without a parent, with no minimise, maximise or help button, and may ask the page for
// a new scan.
template <typename Dialog> void runDialog(UDiscoverForm& page, Dialog& dialog)
{
    dialog.setWindowFlags(dialog.windowFlags() & ~(Qt::WindowContextHelpButtonHint | Qt::WindowMinimizeButtonHint |
                                                   Qt::WindowMaximizeButtonHint));
    QObject::connect(&dialog, &Dialog::search, &page, &UDiscoverForm::clickedSearch);
    dialog.exec();
}

// The dialog starts from the page's current sequence number, and its incrementsequence signal
// reaches the page's incrementQVSequence and from there, through MainWindow's connection, the
// discovery engine.
void openBinaryProtocolDialog(UDiscoverForm& page, const camInfo& record)
{
    qvNetworkSetup dialog(page.currentSequence());
    const auto credentials = UDiscoverForm::defaultCredentials(record.type);
    dialog.fillData(record, credentials.first, credentials.second);
    QObject::connect(&dialog, &qvNetworkSetup::incrementsequence, &page, &UDiscoverForm::incrementQVSequence);
    runDialog(page, dialog);
}

void openSbDialog(UDiscoverForm& page, const camInfo& record)
{
    sbNetworkSetup dialog;
    const auto credentials = UDiscoverForm::defaultCredentials(record.type);
    dialog.fillData(record, credentials.first, credentials.second);
    runDialog(page, dialog);
}

void openTextProtocolDialog(UDiscoverForm& page, const camInfo& record)
{
    NetworkSetup dialog;
    // The user name depends on the model: a model containing that text in any letter case gets
    // "admin", every other one "root"; the password is fixed either way.
    const QString user =
        record.model.toUpper().contains(QLatin1String("QVC-T113")) ? QStringLiteral("admin") : QStringLiteral("root");
    dialog.fillData(record, user, QStringLiteral("pelto"), record.version);
    runDialog(page, dialog);
}

void openEtrovisionDialog(UDiscoverForm& page, const camInfo& record)
{
    EtroNetworkSetup dialog;
    // familyCredentials hands back a reference into the page's own storage, since a non-const
    // auto& cannot bind a temporary, so the dialog receives pointers to the page's stored pair for
    // this family.
    auto& credentials = page.familyCredentials(record.type);
    dialog.fillData(record, &credentials.first, &credentials.second);
    runDialog(page, dialog);
}

void openHitronDialog(UDiscoverForm& page, const camInfo& record)
{
    HitronNetworkSetup dialog;
    dialog.fillData(record);
    runDialog(page, dialog);
}

// Tessarin NAS and MINI appliances; the page has already checked their link speed.
void openApplianceDialog(UDiscoverForm& page, const camInfo& record)
{
    BeesNetworkSetup dialog;
    auto& credentials = page.familyCredentials(record.type);
    dialog.fillData(record, &credentials.first, &credentials.second);
    runDialog(page, dialog);
}

void openRackDialog(UDiscoverForm& page, const camInfo& record)
{
    iSCSINetworkSetup dialog;
    auto& credentials = page.familyCredentials(record.type);
    dialog.fillData(record, &credentials.first, &credentials.second);
    runDialog(page, dialog);
}

void openCellinxDialog(UDiscoverForm& page, const camInfo& record)
{
    CellinxSettingDialog dialog;
    // The dialog gets the record's address; the record is only sure to live for this call, which
    // exec keeps open.
    dialog.fillData(&record);
    runDialog(page, dialog);
}

void openTvtDialog(UDiscoverForm& page, const camInfo& record)
{
    tvtNetworkSetup dialog;
    dialog.fillData(&record);
    runDialog(page, dialog);
}

} // namespace

// Both binary-protocol families share one opener, as do the two appliance families; one key comes
// from the page's own constant rather than from the family list.
void registerSettingsDialogs(UDiscoverForm& page)
{
    page.registerSettingsDialog(family::QV, openBinaryProtocolDialog);
    page.registerSettingsDialog(family::RORAR, openBinaryProtocolDialog);
    page.registerSettingsDialog(family::SB, openSbDialog);
    page.registerSettingsDialog(UDiscoverForm::kCellinxDialogKey, openCellinxDialog);
    page.registerSettingsDialog(family::KSR, openTextProtocolDialog);
    page.registerSettingsDialog(family::ETRO, openEtrovisionDialog);
    page.registerSettingsDialog(family::HITRON, openHitronDialog);
    page.registerSettingsDialog(family::DEVE, openApplianceDialog);
    page.registerSettingsDialog(family::MINI, openApplianceDialog);
    page.registerSettingsDialog(family::ISCSI, openRackDialog);
    page.registerSettingsDialog(family::TVT, openTvtDialog);
}
