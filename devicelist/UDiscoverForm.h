#pragma once

#include "devicelist/DeviceCategory.h"
#include "record/camInfo.h"

#include <QHash>
#include <QModelIndex>
#include <QString>
#include <QWidget>
#include <functional>

class CDiscoverFilterModel;
class CPushButtonDelegate;
class FirmwareFtpListing;
class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class QStandardItem;
class QStandardItemModel;

namespace Ui {
class UDiscoverForm;
}

// The device list page: scan controls, login, commands and the table of found devices.
class UDiscoverForm final : public QWidget
{
    Q_OBJECT

public:
    // Opens the settings dialog of one family for a copy of a record.
    using SettingsDialogOpener = std::function<void(UDiscoverForm& page, const camInfo& record)>;
    // Runs a bulk or firmware function on the checked devices (MACs in table order).
    using SelectionAction = std::function<void(UDiscoverForm& page, const QStringList& macs)>;
    // Asks where to save the exported list; an empty path cancels. The default is a save-file dialog.
    using SavePathChooser = std::function<QString(UDiscoverForm& page)>;

    // Snapshots and logos are scaled to fit this box, keeping their aspect.
    static constexpr int kThumbnailWidth = 186;
    static constexpr int kThumbnailHeight = 122;
    // A thumbnail stands whole in its cell: the cell is the row less the grid line, and keeps a small margin.
    static constexpr int kThumbnailMargin = 3;
    static constexpr int kRowHeightWithThumbnails = kThumbnailHeight + 2 * kThumbnailMargin;
    static constexpr int kThumbnailColumnWidth = kThumbnailWidth + 2 * kThumbnailMargin + 1;
    static constexpr int kRowHeightWithoutThumbnails = 50;
    // The dialog key of "SB" records made by Cellinx, which get their own dialog.
    static inline const QString kCellinxDialogKey = QStringLiteral("SB-Cellinx");

    explicit UDiscoverForm(QWidget* parent = nullptr);
    ~UDiscoverForm() override;

    // Adding a family's dialog is one call: registerSettingsDialog("QV", ...).
    void registerSettingsDialog(const QString& type, SettingsDialogOpener opener);
    void setBulkIpAction(SelectionAction action) { m_bulkIpAction = std::move(action); }
    void setBulkPasswordAction(SelectionAction action) { m_bulkPasswordAction = std::move(action); }
    void setFirmwareAction(SelectionAction action) { m_firmwareAction = std::move(action); }
    void setExportPathChooser(SavePathChooser chooser) { m_exportPathChooser = std::move(chooser); }
    void setSequenceCounter(const qint32* counter) { m_sequenceCounter = counter; }
    qint32 currentSequence() const { return m_sequenceCounter ? *m_sequenceCounter : 0; }

    QStandardItemModel* sourceModel() const { return m_model; }
    CDiscoverFilterModel* proxyModel() const { return m_proxy; }
    QHash<QString, camInfo>* foundDevices() const { return m_foundDevices; }
    QHash<QString, QString> fwFileTable() const { return m_fwFileTable; }
    // Credentials a family's dialog starts with.
    static QPair<QString, QString> defaultCredentials(const QString& type);
    // The page's own pair for the family's group, starting with the defaults. Dialogs that edit it (Etrovision,
    // Tessarin NAS) change it for the dialogs opened after them.
    QPair<QString, QString>& familyCredentials(const QString& type);
    QStringList checkedMacs() const;
    // The devices of the rows in view, filtered and in view order.
    QList<camInfo> devicesInView() const;
    // A device as one line of text for the clipboard: the scanner's columns, tab-separated, quoted as in the
    // exported file (spreadsheet-safe), so that a spreadsheet pastes it into cells.
    static QString clipboardLine(const camInfo& record);

signals:
    void notifyDiscoverDevices(int anIndex);
    void incrementQVSequence();

public slots:
    // Table
    void updateTable(QHash<QString, camInfo>* aphashFoundCameras);
    void updateModel();
    void setHorizontalHeaderLabel();
    void tableDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void clickedAllDevicesCheckBox(bool checked);
    void changedTextFilter(const QString& text);
    void setAllDevicesCheckBox();
    EDeviceCategory getDeviceTypeFromCamType(const QString& asModel, const QString& asType, const QString& asMac);
    QStandardItem* columnItemWithIp(const QString& asIp, int anColumn);
    camInfo getCameraFromIP(const QString& ip);

    // Commands
    void clickedSearch();
    void changedNicIndex(int index);
    void changedDevicesFilter(int anIndex);
    void clickedLogin();
    void networkSetup(const QModelIndex& index);
    void networkSetup(const QString& mac);
    void pingTest(const QString& ip);
    void clickedMultiIpSetting();
    void clickedMultiPwSetting();
    void clickedFwUpgrade();
    // Writes the devices in view as CSV (the scanner's columns, spreadsheet-safe) to a file the user chooses.
    void clickedExport();
    // The checked rows in view, one line each, or the current row when none is checked.
    void copyRows();
    void getFwList();
    void appendFwList(const QString& fileName);

    // Thumbnails and details
    void setThumbnailVisible(bool on);
    void refreshThumbnails();
    void setThumbnailMalgn();
    void imagemanagerFinished(QNetworkReply* reply);
    void provideAuthentication(QNetworkReply* reply, QAuthenticator* authenticator);
    void provideAuthentication_uptime(QNetworkReply* reply, QAuthenticator* authenticator);
    void setLoginFail(QNetworkReply* reply);
    void requestUptime();
    void managerFinished(QNetworkReply* reply);
    void getCellinxInfo();
    void replyCellinxFw(QNetworkReply* reply);
    void replyCellinxMask(QNetworkReply* reply);
    void replyCellinxGateway(QNetworkReply* reply);
    void replyCellinxDns(QNetworkReply* reply);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpTableView();
    void setUpKeyboard();
    void showRowMenu(const QPoint& position);
    void updateDeviceCount();
    void fillNetworkCombo();
    void restoreLogin();
    void showLoggedIn(const QString& user, const QString& labelText);
    void showLoggedOut();
    void openDevicePage(const camInfo& record);
    void tellAddressNotUsable(const QString& ip);
    void runOnSelection(const QString& title, const SelectionAction& action);
    QStandardItem* thumbnailItemForReply(QNetworkReply* reply);
    QStandardItem* cellOfMac(const QString& mac, int column) const;
    void showCellinxValue(QNetworkReply* reply, int column);

    Ui::UDiscoverForm* m_ui;
    QStandardItemModel* m_model;
    CDiscoverFilterModel* m_proxy;
    CPushButtonDelegate* m_clickDelegate;
    CPushButtonDelegate* m_pingDelegate;
    QNetworkAccessManager* m_imageManager;
    QNetworkAccessManager* m_uptimeManager;
    FirmwareFtpListing* m_ftpListing = nullptr;
    QHash<QString, camInfo>* m_foundDevices = nullptr;
    // Cells by MAC and by address, so replies find their row without a walk over the table. Items keep their
    // identity when the model sorts.
    QHash<QString, QStandardItem*> m_macCells;
    QHash<QString, QList<QStandardItem*>> m_ipCells;
    QHash<QString, QString> m_fwFileTable;
    QHash<QString, SettingsDialogOpener> m_settingsDialogs;
    QHash<QString, QPair<QString, QString>> m_familyCredentials; // by the first type of each family group
    SelectionAction m_bulkIpAction;
    SelectionAction m_bulkPasswordAction;
    SelectionAction m_firmwareAction;
    SavePathChooser m_exportPathChooser;
    const qint32* m_sequenceCounter = nullptr;
};
