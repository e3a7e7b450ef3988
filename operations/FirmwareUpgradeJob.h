#pragma once

#include "operations/FirmwareFile.h"
#include "record/camInfo.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>

class IRecorderSdk;
class QAuthenticator;
class QHttpMultiPart;
class QHttpPart;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Sends one firmware file to many devices, each in its family's way (web-form uploads for "QV" and "KSR" cameras, two
// upload forms and progress polling for "SB" cameras, the recorder SDK for "TVT"), follows every device to the end
// of its reboot and reports each row's state as it changes. Every wait has a limit taken from the file's size, so
// every row ends "Completed", "Failed", "Failed login" or "Bad password"; the job then finishes.
class FirmwareUpgradeJob final : public QObject
{
    Q_OBJECT

public:
    enum State : int {
        Cleared = 0,
        InProgress = 2,
        Completed = 3,
        Failed = 4,
        FailedLogin = 5,
        BadPassword = 6,
        Rebooting = 7,
        KernelUpdating = 9,
        Waiting = 12,
    };

    struct Limits
    {
        int uploadMs = 0;      // an upload's answer
        int upgradeMs = 0;     // an SB camera's or TVT recorder's whole upgrade, its own flashing included
        int rebootMs = 180000; // a rebooting device found again
        int progressTickMs = 10000;
        int sbPollMs = 6000;
        int tvtPollMs = 3000;
        int devicePauseMs = 300; // between two devices' uploads
        int pageWaitMs = 10000;  // the text camera's page before its upload
        int digestTries = 3;
    };
    // 60 s plus 2 s per MiB of the file for an upload, 120 s plus 2 s per MiB for an upgrade the device reports on;
    // a device must be found again within 3 minutes of its reboot.
    static Limits limitsFor(qint64 fileSize);

    using RecorderSdkFactory = std::function<std::unique_ptr<IRecorderSdk>()>;
    using Rediscovery = std::function<QList<camInfo>()>;

    explicit FirmwareUpgradeJob(QObject* parent = nullptr);
    ~FirmwareUpgradeJob() override;

    static QString stateText(int state, int percent);
    static bool isFinal(int state);

    // Starts on the devices in the order given: the eligible ones get the file, the others are "Failed" at once.
    void start(const QList<camInfo>& devices, const QString& filePath, const QString& user, const QString& password);
    bool isRunning() const { return m_running; }
    firmware::Kind kind() const { return m_kind; }
    QString versionLabel() const { return m_versionLabel; }
    int state(const QString& mac) const;
    int percent(const QString& mac) const;
    // What the device reported when it was found again; empty until then.
    QString foundVersion(const QString& mac) const;

    void setLimitsForTesting(const Limits& limits) { m_limitsOverride = std::make_unique<Limits>(limits); }
    void setRecorderSdkFactory(RecorderSdkFactory factory) { m_makeRecorderSdk = std::move(factory); }
    // How devices are found again after their reboot; by default a scan of the chosen interface.
    void setRediscovery(Rediscovery rediscovery) { m_rediscover = std::move(rediscovery); }

signals:
    void stateChanged(const QString& mac, int state, int percent);
    // A device was found again after its upgrade, with what it now reports.
    void deviceFound(const QString& mac, const camInfo& record);
    void finished();

private:
    struct Row
    {
        camInfo record;
        int state = Cleared;
        int percent = 0;
        bool phaseTwo = false;
        int digestTries = 0;
        bool seenAgain = false;
        QElapsedTimer since; // since the upload started, or since the reboot began
    };

    Row* rowOfHost(const QUrl& url);
    Row* rowOfMac(const QString& mac);
    void setState(Row& row, int state, int percent = -1);
    void startUploads();
    void uploadQv(Row& row);
    void uploadKsr(Row& row);
    void postKsrFile(const QString& ip);
    void uploadSb(Row& row);
    void sendSbDigestUpload(Row& row, const QString& challenge);
    void upgradeTvt(Row& row);
    // The file as one part (streamed from disk), after the parts given.
    QHttpMultiPart* fileMultipart(const QByteArray& partDisposition, const QByteArray& partContentType,
                                  const QList<QHttpPart>& before = {});
    void rebootQv(const QString& ip);
    void uploadReplied(QNetworkReply* reply);
    void sbUploadReplied(QNetworkReply* reply);
    void sbProgressReplied(QNetworkReply* reply);
    void provideAuthentication(QNetworkReply* reply, QAuthenticator* authenticator);
    void tick();
    void pollSb();
    void rediscover();
    void expire(Row& row);
    void finishWhenDone();
    QByteArray basicAuthorization(bool latin1) const;
    QNetworkAccessManager* newManager();

    QList<Row> m_rows;
    QString m_filePath;
    QString m_fileName;
    QString m_user;
    QString m_password;
    firmware::Kind m_kind = firmware::NoKind;
    QString m_versionLabel;
    Limits m_limits;
    std::unique_ptr<Limits> m_limitsOverride;
    int m_nextUpload = 0;
    bool m_running = false;
    bool m_rediscovering = false;
    QNetworkAccessManager* m_uploads = nullptr;
    QNetworkAccessManager* m_pages = nullptr;
    QNetworkAccessManager* m_sbUploads = nullptr;
    QNetworkAccessManager* m_sbProgress = nullptr;
    QTimer* m_progressTimer;
    QTimer* m_sbTimer;
    QElapsedTimer m_lastRediscovery;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    int m_pendingWorkers = 0;
    QThreadPool m_workers; // one thread per recorder being upgraded: they all go at once
    RecorderSdkFactory m_makeRecorderSdk;
    Rediscovery m_rediscover;
};
