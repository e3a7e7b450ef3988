#pragma once

#include "operations/IpAssignmentJob.h"
#include "record/camInfo.h"

#include <QDialog>
#include <QHash>

class QStandardItem;
class QStandardItemModel;
class QTimer;
namespace Ui {
class MultiIpSetting;
}

// "Bulk IP Assignment": gives the checked devices consecutive (or planned) static addresses in one run, or sends them
// a factory reset, and shows each device's status as the run goes. The work is an IpAssignmentJob; the dialog checks
// the inputs, shows the statuses and, after an address run, checks that each device answers at its new address.
class MultiIpSetting final : public QDialog
{
    Q_OBJECT

public:
    enum Column {
        ColumnName,
        ColumnMac,
        ColumnIp,
        ColumnNetmask,
        ColumnGateway,
        ColumnPort,
        ColumnDhcp,
        ColumnStatus,
        ColumnNewIp,
        ColumnVerified,
        ColumnCount
    };

    explicit MultiIpSetting(QWidget* parent = nullptr);
    ~MultiIpSetting() override;

    IpAssignmentJob& job() { return m_job; }
    // Verification waits for the devices and rescans; tests may shorten it or leave it out (scans 0).
    void setVerificationForTesting(int firstWaitMs, int retryWaitMs, int scans);

signals:
    void search();

public slots:
    // Fills the table with the devices of the MACs, in the order given; false (after listing them) when one of them
    // cannot take part, and the dialog is then not shown.
    bool updateTable(QHash<QString, camInfo>* aphashFoundCameras, const QStringList& aslMac);
    void checkStatus();
    void setHorizontalHeaderLabel();
    void appendCamInfo(const camInfo& aCamInfo);
    void clickedApply();
    void setIPconfig();
    void startSendData();
    void showArp();
    void importPlan();
    void importPlanFile(const QString& path);

private:
    void refreshArp();
    bool inputsAccepted();
    QStringList rowMacs() const;
    void setStatus(const QString& mac, int code);
    void setControlsEnabled(bool enabled);
    void verifyNewAddresses();
    void warn(const QStringList& lines);

    Ui::MultiIpSetting* m_ui;
    QHash<QString, camInfo>* m_foundDevices = nullptr;
    QStandardItemModel* m_model;
    QHash<QString, QStandardItem*> m_statusCells; // by upper-case MAC
    QHash<QString, QString> m_newAddresses;       // by upper-case MAC
    QHash<QString, QString> m_plannedAddresses;   // from an imported plan, by upper-case MAC
    QString m_arpText;
    QTimer* m_timer;
    IpAssignmentJob m_job;
    bool m_sent = false;
    bool m_busy = false;
    bool m_staticRun = false;
    int m_verifyFirstWaitMs;
    int m_verifyRetryWaitMs;
    int m_verifyScans;
};
