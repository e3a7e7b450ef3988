#include "app/SettingsDialogs.h"

#include "devicelist/UDiscoverForm.h"
#include "record/FamilyRules.h"
#include "settings/NetworkSetup.h"
#include "settings/qvNetworkSetup.h"
#include "settings/sbNetworkSetup.h"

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
    const QString user =
        record.model.toUpper().contains(QLatin1String("QVC-T113")) ? QStringLiteral("admin") : QStringLiteral("root");
    dialog.fillData(record, user, QStringLiteral("pelto"), record.version);
    runDialog(page, dialog);
}

} // namespace

void registerSettingsDialogs(UDiscoverForm& page)
{
    page.registerSettingsDialog(family::QV, openBinaryProtocolDialog);
    page.registerSettingsDialog(family::RORAR, openBinaryProtocolDialog);
    page.registerSettingsDialog(family::SB, openSbDialog);
    page.registerSettingsDialog(family::KSR, openTextProtocolDialog);
}
