/*
 * Wires the device page's three bulk actions to dialogs that each get the page's found-device
 * table and the chosen MACs. Each dialog lives on the stack for one modal run, with its search
 * signal tied to the page's clickedSearch so it can ask for a rescan.
 */
#include "app/BulkDialogs.h"

#include "bulk/MultiIpSetting.h"
#include "bulk/MultiPasswordSetting.h"
#include "devicelist/UDiscoverForm.h"
#include "firmware/FwUpgradeDialog.h"

namespace {

template <typename Dialog> void runModal(UDiscoverForm& page, Dialog& dialog)
{
    dialog.setWindowFlags(dialog.windowFlags() & ~(Qt::WindowContextHelpButtonHint | Qt::WindowMinimizeButtonHint |
                                                   Qt::WindowMaximizeButtonHint));
    QObject::connect(&dialog, &Dialog::search, &page, &UDiscoverForm::clickedSearch);
    dialog.exec();
}

void openBulkAddressing(UDiscoverForm& page, const QStringList& macs)
{
    MultiIpSetting dialog;
    // updateTable returns false after listing devices that cannot be addressed, and then the
    // dialog is not shown.
    if (dialog.updateTable(page.foundDevices(), macs))
        runModal(page, dialog);
}

void openBulkPasswords(UDiscoverForm& page, const QStringList& macs)
{
    MultiPasswordSetting dialog;
    dialog.fillData(macs, page.foundDevices());
    runModal(page, dialog);
}

void openFirmwareUpgrade(UDiscoverForm& page, const QStringList& macs)
{
    FwUpgradeDialog dialog;
    dialog.updateTable(page.foundDevices(), macs, page.fwFileTable());
    runModal(page, dialog);
}

} // namespace

void registerBulkDialogs(UDiscoverForm& page)
{
    page.setBulkIpAction(openBulkAddressing);
    page.setBulkPasswordAction(openBulkPasswords);
    page.setFirmwareAction(openFirmwareUpgrade);
}
