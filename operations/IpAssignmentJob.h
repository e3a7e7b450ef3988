#pragma once

#include "record/camInfo.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <memory>

class ICellinxClient;
class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QUdpSocket;

// Gives many devices their new static addresses, or sends them a factory reset, each in its family's own way, and
// reports every device's status (bulkstatus codes) as its answer arrives. A device that does not answer within the
// time limit is "Failed"; the job finishes when every device has its outcome.
class IpAssignmentJob final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kAnswerTimeoutMs = 10000;
    static constexpr int kEtrovisionRebootPauseMs = 830;

    enum class Mode { StaticAddresses, FactoryReset };
    struct Settings
    {
        Mode mode = Mode::StaticAddresses;
        QString netmask;
        QString gateway;
        QString user;
        QString password;
    };
    struct Device
    {
        camInfo record;
        QString newIp; // plain decimal; unused for a factory reset
    };
    using CellinxClientFactory = std::function<std::unique_ptr<ICellinxClient>()>;

    explicit IpAssignmentJob(QObject* parent = nullptr);
    ~IpAssignmentJob() override;

    // Why the run cannot start as asked (a text that does not fit its family's message), as plain lines naming the
    // field and its limit; empty when it can.
    static QStringList problems(const QList<Device>& devices, const Settings& settings);
    // Whether the family takes part in a bulk address run at all.
    static bool supportsAddressing(const camInfo& record);

    void start(const QList<Device>& devices, const Settings& settings);
    bool isRunning() const { return m_running; }
    int status(const QString& mac) const;

    void setAnswerTimeoutForTesting(int milliseconds) { m_answerTimeoutMs = milliseconds; }
    void setCellinxClientFactory(CellinxClientFactory factory) { m_makeCellinxClient = std::move(factory); }

signals:
    void statusChanged(const QString& mac, int code);
    void finished();

private:
    void sendStaticAddress(const Device& device);
    void sendFactoryReset(const Device& device);
    void sendCellinx(const Device& device);
    void sendEtrovision(const Device& device);
    void refuseForAddress(const camInfo& record);
    void rebootEtrovision(const QString& ip, const QElapsedTimer& settingsSent);
    void broadcast(const QString& mac, quint16 sourcePort, quint16 port, const QByteArray& message, int statusWhenSent);
    void multicastTvt(const QString& mac, const QByteArray& message);
    void requestTracked(QNetworkAccessManager* manager, const QUrl& url, const QString& mac);
    void setStatus(const QString& mac, int code);
    void readNasAnswers();
    void readHitronAnswers();
    void etrovisionReplied(QNetworkReply* reply);
    void factoryResetReplied(QNetworkReply* reply);
    void provideAuth(QNetworkReply* reply, QAuthenticator* authenticator);
    void expire();
    void finishWhenDone();

    Settings m_settings;
    QHash<QString, int> m_status; // by upper-case MAC
    QHash<QNetworkReply*, QString> m_replyMac;
    QHash<QString, QElapsedTimer> m_etrovisionSent; // by upper-case MAC: when the settings went out
    QUdpSocket* m_nasAnswers;
    QUdpSocket* m_hitronAnswers;
    QNetworkAccessManager* m_etrovision;
    QNetworkAccessManager* m_factoryReset;
    QTimer* m_deadline;
    int m_answerTimeoutMs = kAnswerTimeoutMs;
    int m_pendingCalls = 0;
    QThreadPool m_workers; // library calls that wait for a device: all devices at once
    bool m_running = false;
    CellinxClientFactory m_makeCellinxClient;
};
