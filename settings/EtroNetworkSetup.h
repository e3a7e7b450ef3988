#pragma once

#include "record/camInfo.h"

#include <QDialog>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
namespace Ui {
class EtroNetworkSetup;
}

// Settings of an Etrovision encoder or camera ("ETRO"): the address goes to the device's network CGI, then the
// device is rebooted through its reboot CGI, both behind HTTP authentication with the page's Etrovision login.
class EtroNetworkSetup final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kAfterSetMs = 830;
    static constexpr int kAfterRebootMs = 1300;

    explicit EtroNetworkSetup(QWidget* parent = nullptr);
    ~EtroNetworkSetup() override;

    // The user name and password belong to the device list page: edits made here stay in force for later dialogs.
    void fillData(const camInfo& record, QString* user, QString* password);
    void setPausesForTesting(int afterSetMs, int afterRebootMs);
    // The query Apply sends, from the form as it stands.
    QString networkQuery() const;

signals:
    void search();

public slots:
    bool validateInputs();
    void sendRebootCommand();
    void provideAuth(QNetworkReply* reply, QAuthenticator* auth);
    void replyFinished(QNetworkReply* reply);
    void finishedAuthEdit();
    void on_gotoSite_clicked();
    void on_Reboot_clicked();
    void on_applyChanges_clicked();
    void on_Cancel_clicked();

private:
    QNetworkReply* get(const QString& pathAndQuery);
    // Waits for a request (at least minimumMs) and says why it failed; empty when it worked.
    QString failureAfter(QNetworkReply* reply, int minimumMs);
    void tellFailure(const QString& what, const QString& failure);

    Ui::EtroNetworkSetup* m_ui;
    camInfo m_found;
    QString* m_user = nullptr;
    QString* m_password = nullptr;
    QNetworkAccessManager* m_manager;
    QNetworkReply* m_pendingReboot = nullptr;
    int m_afterSetMs = kAfterSetMs;
    int m_afterRebootMs = kAfterRebootMs;
};
