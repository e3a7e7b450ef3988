#pragma once

#include "operations/FirmwareUpgradeJob.h"
#include "record/camInfo.h"

#include <QDialog>
#include <QHash>

class QStandardItem;
class QStandardItemModel;
namespace Ui {
class FwUpgradeDialog;
}

// "Firmware Upgrade": lists the checked devices that can take firmware, lets the user pick a file, sends it to every
// device whose family and model take that kind, and shows each row's state until the device is back with its new
// version. The work is a FirmwareUpgradeJob; the dialog checks the file and the login and shows the rows.
class FwUpgradeDialog final : public QDialog
{
    Q_OBJECT

public:
    enum Column {
        ColumnName,
        ColumnMac,
        ColumnIp,
        ColumnModel,
        ColumnVersion,
        ColumnUptime,
        ColumnStatus,
        ColumnCount
    };
    enum Role {
        IpRole = Qt::UserRole + 4,
        PlatformRole = Qt::UserRole + 5,
        StateRole = Qt::UserRole + 10,
        PercentRole = Qt::UserRole + 11,
        StageRole = Qt::UserRole + 12,
        UploadPhaseTwoRole = Qt::UserRole + 13,
    };

    explicit FwUpgradeDialog(QWidget* parent = nullptr);
    ~FwUpgradeDialog() override;

    FirmwareUpgradeJob& job() { return m_job; }
    firmware::Kind firmwareKind() const { return m_firmwareKind; }

signals:
    void search();

public slots:
    void updateTable(QHash<QString, camInfo>* aphashFoundCameras, const QStringList& aslMac,
                     const QHash<QString, QString>& ahashFw);
    void appendCamInfo(const camInfo& aCamInfo);
    void setHorizontalHeaderLabel();
    void clickedFileSelect();
    // Takes the file as Browse would after the user picked it.
    void selectFile(const QString& path);
    bool checkAccount();
    void clickedFwUpgrade();
    void changedStatus(QStandardItem* apItemStatus, int anUpdateState, int anStageTime = -1, int anPercent = -1);
    QStandardItem* statusItemWithMAC(const QString& mac) const;
    void tableContextMenu(const QPoint& aPos);
    void closeFwUpgrade();

private:
    void showState(const QString& mac, int state, int percent);
    void showFoundDevice(const QString& mac, const camInfo& record);
    void information(const QString& text);

    Ui::FwUpgradeDialog* m_ui;
    QStandardItemModel* m_model;
    QHash<QString, camInfo>* m_foundDevices = nullptr;
    QHash<QString, QString> m_fwFileTable;
    firmware::Kind m_firmwareKind = firmware::NoKind;
    FirmwareUpgradeJob m_job;
    bool m_upgradeStarted = false;
    bool m_busy = false;
};
