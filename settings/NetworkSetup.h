#pragma once

#include "record/camInfo.h"

#include <QDialog>

class QNetworkReply;

namespace dialogsupport {
struct CommonFields;
}
namespace Ui {
class NetworkSetup;
}

// Settings of a text-protocol ("KSR") camera: name and address mode, sent as one text line to UDP 42221, and a
// reboot over HTTP where the camera's firmware needs one.
class NetworkSetup final : public QDialog
{
    Q_OBJECT

public:
    static constexpr quint16 kPort = 42221;
    static constexpr int kRebootWaitMs = 3000;

    explicit NetworkSetup(QWidget* parent = nullptr);
    ~NetworkSetup() override;

    void fillData(const camInfo& record, const QString& user, const QString& password, const QString& version);

    // Firmware older than 2.6.0821 (compared part by part) takes changes only after a reboot.
    static bool rebootRequired(const QString& version);

    // Shortens the wait before the reboot request; tests only.
    void setRebootWaitForTesting(int milliseconds) { m_rebootWaitMs = milliseconds; }

signals:
    void search();

public slots:
    void setDHCP();
    void applyData();
    void gotoSite();
    void replyFinished(QNetworkReply* reply);
    void on_cancelButton_clicked();

private:
    dialogsupport::CommonFields commonFields() const;
    bool unchanged() const;
    void requestReboot();

    Ui::NetworkSetup* m_ui;
    camInfo m_found;
    camInfo m_requested;
    QString m_version;
    QString m_user;
    QString m_password;
    QString m_filledIp;
    QString m_filledNetmask;
    QString m_filledGateway;
    bool m_rebootWanted = false;
    int m_rebootWaitMs = kRebootWaitMs;
};
