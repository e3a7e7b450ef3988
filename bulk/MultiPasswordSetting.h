#pragma once

#include "operations/PasswordChangeJob.h"
#include "record/camInfo.h"

#include <QDialog>
#include <QHash>

class QStandardItem;
class QStandardItemModel;
namespace Ui {
class MultiPasswordSetting;
}

// "Bulk Password Assignment": changes one account's password on the checked devices that support it and shows a
// note per device. The work is a PasswordChangeJob; the dialog checks the form and the policy.
class MultiPasswordSetting final : public QDialog
{
    Q_OBJECT

public:
    enum Column { ColumnName, ColumnMac, ColumnIp, ColumnNote, ColumnCount };

    explicit MultiPasswordSetting(QWidget* parent = nullptr);
    ~MultiPasswordSetting() override;

    // The devices of the MACs, in the order given; unsupported ones are listed as "Not supported".
    void fillData(const QStringList& macs, const QHash<QString, camInfo>* foundDevices);
    PasswordChangeJob& job() { return m_job; }

signals:
    void search();

public slots:
    void stopBusyIndicator();
    void clickedPasswordSet();
    void checkPasswordSet();
    void requestUserManagement();

private:
    void showNote(const QString& mac, const QString& note);
    void endRun();

    Ui::MultiPasswordSetting* m_ui;
    QStandardItemModel* m_model;
    QList<camInfo> m_records;
    QHash<QString, QStandardItem*> m_noteCells; // by upper-case MAC, supported devices only
    PasswordChangeJob m_job;
};
