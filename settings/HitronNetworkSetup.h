#pragma once

#include "record/camInfo.h"

#include <QDialog>
#include <QList>
#include <QSslError>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QUdpSocket;
namespace Ui {
class HitronNetworkSetup;
}

// Settings of a Hitron-made device ("HITRON"). Newer firmware has a CGI interface over HTTP or HTTPS: the dialog
// probes it when it opens and then offers DHCP, the web page and a factory reset. Every device takes the 740-byte
// UDP messages on port 20000 (static address, reboot), answered on 20001. One timer guards each step.
class HitronNetworkSetup final : public QDialog
{
    Q_OBJECT

public:
    enum Step { Idle = 0, CgiProbe = 1, Reboot = 2, DhcpRequest = 3, StaticRequest = 4 };
    static constexpr int kProbeTimeoutMs = 2000;
    static constexpr int kChangeTimeoutMs = 8000;
    static constexpr int kRebootTimeoutMs = 2800;
    static constexpr int kAfterRebootMs = 3300;
    static constexpr int kBeforeFollowUpMs = 500;
    static constexpr int kAfterDhcpMs = 8000;
    static constexpr int kAfterStaticMs = 5300;
    static constexpr int kFactoryResetTimeoutMs = 8000;

    explicit HitronNetworkSetup(QWidget* parent = nullptr);
    ~HitronNetworkSetup() override;

    void fillData(const camInfo& record);

    bool cgiCapable() const { return m_cgi; }
    int step() const { return m_step; }
    // Shortens every timer and pause by the factor; tests only.
    void setTimeScaleForTesting(double factor) { m_timeScale = factor; }

signals:
    void search();

public slots:
    void setEnabledGrIp();
    void clickedSite();
    void clickedReboot();
    void clickedApply();
    void handleResponse();
    void timeoutResponse();
    void factoryDefault();
    void replyFactoryDefault(QNetworkReply* reply);
    void provideAuth(QNetworkReply* reply, QAuthenticator* authenticator);
    void replyFinished(QNetworkReply* reply);
    void sslError(QNetworkReply* reply, const QList<QSslError>& errors);

private:
    QUrl cgiUrl(const QString& pathAndQuery) const;
    void sendCgi(const QString& pathAndQuery);
    // Sends the UDP message from every local address; false when none left.
    bool sendUdp(const QByteArray& message);
    bool sendReboot();
    void startStep(Step step, int timeoutMs);
    void setBusy(bool busy);
    void endStepWith(bool success);
    void showRebootResult(bool success);
    void showChangeResult(Step step, bool success);
    void probeAnswered(const QByteArray& body);
    void cancelPendingReply();
    int scaled(int milliseconds) const { return int(milliseconds * m_timeScale); }

    Ui::HitronNetworkSetup* m_ui;
    camInfo m_found;
    QNetworkAccessManager* m_manager;
    QNetworkAccessManager* m_factoryManager;
    QNetworkReply* m_pendingReply = nullptr;
    QUdpSocket* m_socket;
    QTimer* m_timer;
    bool m_cgi = false;
    int m_step = Idle;
    bool m_busy = false;
    double m_timeScale = 1.0;
};
