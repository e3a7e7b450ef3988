#pragma once

#include "record/camInfo.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <functional>
#include <memory>

class IRecorderSdk;
class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Changes the password of one account on many devices: an HTTP CGI request for the maker's "SB" cameras, a
// "ModifyUser" command through the recorder SDK for TVT devices. Each device's outcome is a note ("Success",
// "Invalid credential", ...); a device that does not answer within the time limit gets "No answer". The job
// finishes when every device has its note.
class PasswordChangeJob final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kAnswerTimeoutMs = 15000;

    struct Request
    {
        QString user;
        QString password;
        QString newPassword;
        QString hint;
    };
    using RecorderSdkFactory = std::function<std::unique_ptr<IRecorderSdk>()>;

    explicit PasswordChangeJob(QObject* parent = nullptr);
    ~PasswordChangeJob() override;

    static bool supports(const camInfo& record);
    static const QString kNotSupported;
    static const QString kAddressNotUsable;
    static const QString kSuccess;

    // Starts on the supported devices among the records; the others are left alone.
    void start(const QList<camInfo>& records, const Request& request);
    bool isRunning() const { return m_running; }
    QString note(const QString& mac) const { return m_notes.value(mac.toUpper()); }

    void setAnswerTimeoutForTesting(int milliseconds) { m_answerTimeoutMs = milliseconds; }
    void setRecorderSdkFactory(RecorderSdkFactory factory) { m_makeRecorderSdk = std::move(factory); }

signals:
    void noteChanged(const QString& mac, const QString& note);
    void finished();

private:
    void requestCamera(const camInfo& record);
    void requestRecorder(const camInfo& record);
    void setNote(const QString& mac, const QString& note);
    void replied(QNetworkReply* reply);
    void provideAuthentication(QNetworkReply* reply, QAuthenticator* authenticator);
    void expire();
    void finishWhenDone();

    Request m_request;
    QHash<QString, QString> m_notes; // by upper-case MAC; empty while waiting
    QHash<QNetworkReply*, QString> m_replyMac;
    QSet<QNetworkReply*> m_askedOnce;
    QNetworkAccessManager* m_manager = nullptr;
    QTimer* m_deadline;
    int m_answerTimeoutMs = kAnswerTimeoutMs;
    int m_pendingCalls = 0;
    QThreadPool m_workers; // library calls that wait for a device: all devices at once
    bool m_running = false;
    RecorderSdkFactory m_makeRecorderSdk;
};
