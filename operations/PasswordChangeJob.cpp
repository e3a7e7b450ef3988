/*
 * Runs one password change over many devices at once and collects one note per device. start seeds
 * an empty note for every supported MAC, then sends a CGI GET through a fresh
 * QNetworkAccessManager for SB cameras and runs a blocking recorder SDK change on the worker pool
 * for TVT devices. Replies, authentication prompts and worker results all end in setNote, which
 * keeps only the first outcome per MAC. The single-shot deadline fills the still-empty notes with
 * "No answer" and aborts open requests. finished is emitted once per run, when no note is empty
 * and no worker call is still running.
 */
#include "operations/PasswordChangeJob.h"

#include "discovery/HttpRequests.h"
#include "operations/PasswordRules.h"
#include "protocols/DeviceAddress.h"
#include "record/FamilyRules.h"
#include "sdk/LabRecorderSdk.h"

#include <QAuthenticator>
#include <QDebug>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QtConcurrent>

const QString PasswordChangeJob::kNotSupported = QStringLiteral("Not supported");
const QString PasswordChangeJob::kSuccess = QStringLiteral("Success");
const QString PasswordChangeJob::kAddressNotUsable = QStringLiteral("Address not usable");

namespace {

const QString kInvalidCredential = QStringLiteral("Invalid credential");
const QString kCannotChange = QStringLiteral("Cannot change password");
// Capacity, in bytes, handed to transparentConfig for the recorder's answer.
constexpr int kSdkOutputSize = 10240;

// One recorder's change, done with blocking SDK calls on a worker thread.
QString changeOnRecorder(IRecorderSdk& sdk, const camInfo& record, const PasswordChangeJob::Request& request)
{
    RecorderDeviceInfo info;
    // Logs in on the record's SDK port; a failed login ends the change with "Invalid credential"
    // before any command is sent.
    const int handle = sdk.login(record.ip.toLatin1(), quint16(record.sdkPort.toUInt()), request.user.toUtf8(),
                                 request.password.toUtf8(), &info);
    if (handle == IRecorderSdk::kLoginFailed)
        return kInvalidCredential;
    QByteArray output;
    quint32 returned = 0;
    const bool sent =
        sdk.transparentConfig(handle, passwordrules::modifyUserXml(request.user, request.password, request.newPassword),
                              "ModifyUser", &output, kSdkOutputSize, &returned);
    // Logs out before the outcome is judged, so the session is closed whether or not the command
    // went out.
    sdk.logout(handle);
    if (!sent)
        return QStringLiteral("Failed to send command.");
    // Success is read only from the text status="success" anywhere in the answer; any other
    // answer, an empty one included, gives "Cannot change password".
    return output.contains("status=\"success\"") ? PasswordChangeJob::kSuccess : kCannotChange;
}

} // namespace

PasswordChangeJob::PasswordChangeJob(QObject* parent)
    : QObject(parent), m_deadline(new QTimer(this)),
      m_makeRecorderSdk([] { return std::make_unique<LabRecorderSdk>(); })
{
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &PasswordChangeJob::expire);
    // Room for one blocked SDK call per recorder, so slow recorders do not queue behind each other
    // until the deadline.
    m_workers.setMaxThreadCount(256);
}

PasswordChangeJob::~PasswordChangeJob()
{
    // Cuts the manager's signals before the job's children, the manager among them, are destroyed,
    // so no reply reaches replied or provideAuthentication on a half-destroyed job.
    if (m_manager)
        disconnect(m_manager, nullptr, this, nullptr);
}

bool PasswordChangeJob::supports(const camInfo& record)
{
    // SB cameras for which isCellinxMac holds are left out; every TVT record counts.
    return (record.type == family::SB && !isCellinxMac(record.mac)) || record.type == family::TVT;
}

void PasswordChangeJob::start(const QList<camInfo>& records, const Request& request)
{
    m_request = request;
    m_notes.clear();
    m_replyMac.clear();
    m_askedOnce.clear();
    // A fresh manager per run: nothing of an earlier run can answer into this one.
    if (m_manager) {
        disconnect(m_manager, nullptr, this, nullptr);
        m_manager->deleteLater();
    }
    m_manager = new QNetworkAccessManager(this);
    connect(m_manager, &QNetworkAccessManager::finished, this, &PasswordChangeJob::replied);
    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this, &PasswordChangeJob::provideAuthentication);
    m_running = true;
    // Notes are seeded before any request goes out: setNote accepts only MACs already present, and
    // finishWhenDone waits while any note is empty. Two records with the same MAC share one note.
    for (const camInfo& record : records) {
        if (supports(record))
            m_notes.insert(record.mac.toUpper(), QString());
    }
    // Started before the requests, so the time limit covers the whole run.
    m_deadline->start(m_answerTimeoutMs);
    for (const camInfo& record : records) {
        // An unusable address gets its note at once and no request; records that supports rejects
        // fall through every branch and are ignored.
        if (supports(record) && !deviceaddress::usable(record.ip)) {
            qWarning().noquote() << deviceaddress::notUsableText(record.ip);
            setNote(record.mac, kAddressNotUsable);
        } else if (record.type == family::TVT) {
            requestRecorder(record);
        } else if (supports(record)) {
            requestCamera(record);
        }
    }
    // Called here too, so a run with no supported records, or only unusable addresses, finishes
    // before start returns.
    finishWhenDone();
}

void PasswordChangeJob::requestCamera(const camInfo& record)
{
    // Called only for addresses that passed deviceaddress::usable in start; the hint goes into the
    // query after cleanHint has stripped it.
    QUrl url = httprequests::withQuery(
        *deviceaddress::httpUrl(record.ip, QString(), QStringLiteral("/cgi-bin/admin/system.cgi")),
        {{QStringLiteral("msubmenu"), QStringLiteral("users")},
         {QStringLiteral("action"), QStringLiteral("modify")},
         {QStringLiteral("id"), m_request.user},
         {QStringLiteral("pass"), m_request.newPassword},
         {QStringLiteral("index"), QStringLiteral("0")},
         {QStringLiteral("passhint"), passwordrules::cleanHint(m_request.hint)}});
    url = httprequests::withCredentials(url, m_request.user, m_request.password);
    qDebug() << "Request URL: " << url.toString(QUrl::RemovePassword);
    // The reply is remembered with the MAC as given; replied and provideAuthentication look it up
    // by the reply pointer.
    m_replyMac.insert(m_manager->get(httprequests::request(url)), record.mac);
}

void PasswordChangeJob::requestRecorder(const camInfo& record)
{
    auto* watcher = new QFutureWatcher<QString>(this);
    const QString mac = record.mac;
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, mac] {
        // The counter drops before setNote, because setNote calls finishWhenDone, which must
        // already see this call as done.
        --m_pendingCalls;
        setNote(mac, watcher->result());
        watcher->deleteLater();
        finishWhenDone();
    });
    // Counted before the call starts, so finished cannot be emitted while this worker runs, even
    // after the deadline has filled its note.
    ++m_pendingCalls;
    // The factory and request are copied for the worker, which touches no member of the job.
    const RecorderSdkFactory makeSdk = m_makeRecorderSdk;
    const Request request = m_request;
    watcher->setFuture(QtConcurrent::run(&m_workers, [makeSdk, record, request] {
        std::unique_ptr<IRecorderSdk> sdk = makeSdk();
        sdk->init();
        const QString note = changeOnRecorder(*sdk, record, request);
        sdk->cleanup();
        return note;
    }));
}

void PasswordChangeJob::setNote(const QString& mac, const QString& note)
{
    const QString key = mac.toUpper();
    // The first outcome stands: a late answer does not overwrite "No answer" or another note.
    if (!m_notes.contains(key) || !m_notes.value(key).isEmpty())
        return;
    // Only a seeded MAC whose note is still empty gets here; MACs that start did not seed are
    // ignored.
    m_notes.insert(key, note);
    emit noteChanged(mac, note);
    finishWhenDone();
}

void PasswordChangeJob::provideAuthentication(QNetworkReply* reply, QAuthenticator* authenticator)
{
    // An empty MAC means the reply is unknown or was dropped from the map by expire; no
    // credentials are given.
    const QString mac = m_replyMac.value(reply);
    if (mac.isEmpty()) {
        qDebug() << "Not supported type:" << reply->url().host();
        return;
    }
    // Leaving the authenticator untouched on a second prompt lets the request end instead of
    // asking again.
    if (m_askedOnce.contains(reply)) {
        setNote(mac, kInvalidCredential); // asked again: the credentials were refused
        return;
    }
    // The first prompt gets the job's user and password, and the reply is remembered so a repeat
    // prompt is caught.
    m_askedOnce.insert(reply);
    authenticator->setUser(m_request.user);
    authenticator->setPassword(m_request.password);
}

void PasswordChangeJob::replied(QNetworkReply* reply)
{
    reply->deleteLater();
    m_askedOnce.remove(reply);
    // take removes the entry, so a reply that expire already dropped finds an empty MAC and sets
    // no note.
    const QString mac = m_replyMac.take(reply);
    if (mac.isEmpty())
        return;
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray body = reply->readAll();
    // No status code means no HTTP answer: an abort by expire or a timeout gives "No answer", any
    // other network error "Unknown HTTP Error".
    if (!code.isValid()) {
        qDebug() << "**Unknown http status:" << reply->error();
        setNote(mac,
                reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError
                    ? QStringLiteral("No answer")
                    : QStringLiteral("Unknown HTTP Error"));
    } else if (code.toInt() == 200) {
        // Only a body of exactly "OK\r\n" counts as success; any other 200 body gives "Cannot
        // change password".
        setNote(mac, body == "OK\r\n" ? kSuccess : kCannotChange);
    } else if (code.toInt() == 401) {
        qDebug() << "401 Unauthorized:" << reply->url().host();
        setNote(mac, kInvalidCredential);
    } else {
        // Other codes show their number, e.g. 500 becomes "HTTP Error(500)".
        setNote(mac, QStringLiteral("HTTP Error(%1)").arg(code.toInt()));
    }
}

void PasswordChangeJob::expire()
{
    // Every waiting note becomes "No answer"; notes already set stay, since setNote keeps the
    // first outcome.
    const QStringList macs = m_notes.keys();
    for (const QString& mac : macs)
        setNote(mac, QStringLiteral("No answer"));
    const QList<QNetworkReply*> pending = m_replyMac.keys();
    // Cleared before the aborts, so a reply that finishes because of abort finds no MAC in
    // replied.
    m_replyMac.clear();
    for (QNetworkReply* reply : pending)
        reply->abort();
    // Recorder calls still running keep the job open through m_pendingCalls; finished follows when
    // the last one returns.
    finishWhenDone();
}

void PasswordChangeJob::finishWhenDone()
{
    // m_running makes finished fire once per run; any later call returns here.
    if (!m_running || m_pendingCalls > 0)
        return;
    for (const QString& note : qAsConst(m_notes)) {
        if (note.isEmpty())
            return;
    }
    m_running = false;
    m_deadline->stop();
    emit finished();
}
