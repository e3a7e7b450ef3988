/*
 * Runs one firmware upgrade over a list of devices. It keeps one Row per device with its state,
 * percent and timing, emits stateChanged on every change, and emits finished once every row is
 * settled. start classifies the file, marks each row InProgress or Failed, and then startUploads
 * serves one eligible device at a time, with a pause between devices, using the HTTP exchange that
 * the file's kind calls for. Recorder (TVT) upgrades instead go through the recorder SDK on a
 * worker pool and report back through queued calls. Network replies find their row by host
 * address. A periodic tick fakes progress, expires rows that ran too long, and rediscovers devices
 * to confirm their reboot. A shared cancellation flag, replaced at each start, silences callbacks
 * left over from an earlier run.
 */
#include "operations/FirmwareUpgradeJob.h"

#include "discovery/CDiscoverDevices.h"
#include "discovery/DeviceTable.h"
#include "discovery/HttpRequests.h"
#include "operations/SbUpgradeProtocol.h"
#include "protocols/DeviceAddress.h"
#include "record/FamilyRules.h"
#include "sdk/LabRecorderSdk.h"

#include <QAuthenticator>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

namespace {

// Fixed multipart boundaries, one for each QV upload kind. uploadQv writes the same value into
// both the body and the Content-Type header.
const QByteArray kKernelBoundary = "----WebKitFormBoundary2UgXiY19wHjHLp9u";
const QByteArray kServerBoundary = "----WebKitFormBoundarye3lDzQECAFP7NTuf";
const QByteArray kAcceptHtml = "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,*/*;q=0.8";
const QByteArray kAcceptEncoding = "gzip,deflate,sdch";
const QByteArray kAcceptLanguage = "en-US,en;q=0.8";

// Both access-denied and authentication-required replies are reported as a bad password.
bool isAuthenticationFailure(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::ContentAccessDenied || error == QNetworkReply::AuthenticationRequiredError;
}

// Drops everything from the first NUL byte onward, so text searches see only the leading text of
// the reply.
QByteArray bodyUpToNul(QNetworkReply* reply)
{
    QByteArray body = reply->readAll();
    const int zero = body.indexOf('\0');
    if (zero >= 0)
        body.truncate(zero);
    return body;
}

// The default for m_rediscover. It runs a discovery into a local table on the calling thread and
// returns every device found.
QList<camInfo> scanChosenInterface()
{
    DeviceTable found;
    CDiscoverDevices engine;
    engine.setDeviceTable(&found);
    engine.discoverDevices(0);
    engine.closeDiscover();
    return found.values();
}

} // namespace

// Each started mebibyte adds two seconds to a one-minute upload limit and to a two-minute upgrade
// limit. For example, 5.5 MiB gives 6, so the upload limit is 72000 ms and the upgrade limit is
// 132000 ms. The clamp keeps very large files from overflowing int.
FirmwareUpgradeJob::Limits FirmwareUpgradeJob::limitsFor(qint64 fileSize)
{
    Limits limits;
    const qint64 mebibytes = fileSize / (1024 * 1024) + 1;
    limits.uploadMs = int(qMin<qint64>(60000 + 2000 * mebibytes, std::numeric_limits<int>::max() / 2));
    limits.upgradeMs = int(qMin<qint64>(120000 + 2000 * mebibytes, std::numeric_limits<int>::max() / 2));
    return limits;
}

// The recorder SDK factory and the rediscovery function are held as members rather than called
// directly.
FirmwareUpgradeJob::FirmwareUpgradeJob(QObject* parent)
    : QObject(parent), m_progressTimer(new QTimer(this)), m_sbTimer(new QTimer(this)),
      m_cancelled(std::make_shared<std::atomic_bool>(false)),
      m_makeRecorderSdk([] { return std::make_unique<LabRecorderSdk>(); }), m_rediscover(scanChosenInterface)
{
    connect(m_progressTimer, &QTimer::timeout, this, &FirmwareUpgradeJob::tick);
    connect(m_sbTimer, &QTimer::timeout, this, &FirmwareUpgradeJob::pollSb);
    // Up to 256 recorder upgrades can block on worker threads at the same time.
    m_workers.setMaxThreadCount(256);
}

// Trips the current run's flag so that workers leave their polling loops, then waits for them to
// finish. Disconnecting the managers keeps replies that end while child objects are torn down from
// reaching this object's slots.
FirmwareUpgradeJob::~FirmwareUpgradeJob()
{
    *m_cancelled = true;
    // Recorder upgrades run on worker threads; they look at the flag between their steps.
    m_workers.waitForDone();
    for (QNetworkAccessManager* manager : {m_uploads, m_pages, m_sbUploads, m_sbProgress}) {
        if (manager)
            disconnect(manager, nullptr, this, nullptr);
    }
}

// A negative percent is shown as 0. Unknown states, Cleared among them, get empty text.
QString FirmwareUpgradeJob::stateText(int state, int percent)
{
    switch (state) {
    case InProgress:
        return QStringLiteral("Update in progress: %1% complete").arg(qMax(0, percent));
    case Completed:
        return QStringLiteral("Completed");
    case Failed:
        return QStringLiteral("Failed");
    case FailedLogin:
        return QStringLiteral("Failed login");
    case BadPassword:
        return QStringLiteral("Bad password");
    case Rebooting:
        return QStringLiteral("Rebooting...");
    case KernelUpdating:
        return QStringLiteral("Update in progress: Kernel Updating...");
    case Waiting:
        return QStringLiteral("Waiting...");
    default:
        return {};
    }
}

// InProgress, Rebooting, KernelUpdating and Waiting are not final. finishWhenDone also keeps
// waiting on Completed rows that have not yet been seen again.
bool FirmwareUpgradeJob::isFinal(int state)
{
    return state == Completed || state == Failed || state == FailedLogin || state == BadPassword;
}

// Managers made here hand the stored user and password to any server challenge through
// provideAuthentication. m_sbProgress is made without this and sends its credentials in the URL
// instead.
QNetworkAccessManager* FirmwareUpgradeJob::newManager()
{
    auto* manager = new QNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::authenticationRequired, this, &FirmwareUpgradeJob::provideAuthentication);
    return manager;
}

void FirmwareUpgradeJob::start(const QList<camInfo>& devices, const QString& filePath, const QString& user,
                               const QString& password)
{
    // A new run: nothing of the last one may answer into it.
    *m_cancelled = true;
    m_cancelled = std::make_shared<std::atomic_bool>(false);
    // Old managers are disconnected before they are deleted later, so their pending replies cannot
    // change rows of the new run.
    for (QNetworkAccessManager* manager : {m_uploads, m_pages, m_sbUploads, m_sbProgress}) {
        if (manager) {
            disconnect(manager, nullptr, this, nullptr);
            manager->deleteLater();
        }
    }
    m_uploads = newManager();
    m_pages = newManager();
    m_sbUploads = newManager();
    m_sbProgress = new QNetworkAccessManager(this);
    connect(m_uploads, &QNetworkAccessManager::finished, this, &FirmwareUpgradeJob::uploadReplied);
    // Page and reboot requests sent through m_pages have no outcome of their own, so their replies
    // are only freed.
    connect(m_pages, &QNetworkAccessManager::finished, this, [](QNetworkReply* reply) { reply->deleteLater(); });
    connect(m_sbUploads, &QNetworkAccessManager::finished, this, &FirmwareUpgradeJob::sbUploadReplied);
    connect(m_sbProgress, &QNetworkAccessManager::finished, this, &FirmwareUpgradeJob::sbProgressReplied);

    m_filePath = filePath;
    m_fileName = QFileInfo(filePath).fileName();
    m_user = user;
    m_password = password;
    const auto classification = firmware::classify(filePath);
    m_kind = classification ? classification->kind : firmware::NoKind;
    m_versionLabel = classification ? classification->version : QString();
    // A limits override, when present, replaces the size-based limits for the whole run.
    m_limits = m_limitsOverride ? *m_limitsOverride : limitsFor(QFileInfo(filePath).size());

    m_rows.clear();
    for (const camInfo& device : devices) {
        Row row;
        row.record = device;
        m_rows << row;
    }
    m_running = true;
    for (Row& row : m_rows) {
        // A row is tried only when the file kind suits its family and model, the family can be
        // upgraded, and its address is usable. Every other row fails at once and is never
        // contacted.
        const bool usableAddress = deviceaddress::usable(row.record.ip).has_value();
        if (!usableAddress)
            qWarning().noquote() << deviceaddress::notUsableText(row.record.ip);
        const bool eligible = firmware::eligible(m_kind, row.record.type, row.record.name) &&
                              firmware::hasFwUpgrade(row.record.type, row.record.mac) && usableAddress;
        setState(row, eligible ? InProgress : Failed, 0);
    }
    m_nextUpload = 0;
    m_progressTimer->start(m_limits.progressTickMs);
    // Only the SB kinds poll the camera for upload progress.
    if (m_kind == firmware::SbApplication || m_kind == firmware::SbCode)
        m_sbTimer->start(m_limits.sbPollMs);
    startUploads();
    // With an empty device list no setState ran, so this call is the one that emits finished.
    finishWhenDone();
}

void FirmwareUpgradeJob::startUploads()
{
    // One device after another, a short pause between them; the window keeps painting meanwhile.
    while (m_nextUpload < m_rows.size() && m_rows.at(m_nextUpload).state != InProgress)
        ++m_nextUpload;
    if (m_nextUpload >= m_rows.size())
        return;
    Row& row = m_rows[m_nextUpload++];
    // Starting the clock here makes the time limit in tick count from this device's own turn, not
    // from the start of the run.
    row.since.start();
    switch (m_kind) {
    case firmware::QvKernel:
    case firmware::QvServer:
        uploadQv(row);
        break;
    case firmware::KsrImage:
        uploadKsr(row);
        break;
    case firmware::SbApplication:
    case firmware::SbCode:
        uploadSb(row);
        break;
    case firmware::TvtImage:
        upgradeTvt(row);
        break;
    default:
        break;
    }
    // The pause timer checks the flag it captured, so after a new start the old chain stops
    // instead of running beside the new one. The chain ends when the early return above finds no
    // row left.
    const auto cancelled = m_cancelled;
    QTimer::singleShot(m_limits.devicePauseMs, this, [this, cancelled] {
        if (!*cancelled)
            startUploads();
    });
}

// Replies are matched by comparing the URL host with the record's IP text, and the first matching
// row wins. A row whose IP changed after rediscovery no longer matches replies to its old address.
FirmwareUpgradeJob::Row* FirmwareUpgradeJob::rowOfHost(const QUrl& url)
{
    for (Row& row : m_rows) {
        if (row.record.ip == url.host())
            return &row;
    }
    return nullptr;
}

// Compares MACs case-insensitively, and the first matching row wins.
FirmwareUpgradeJob::Row* FirmwareUpgradeJob::rowOfMac(const QString& mac)
{
    for (Row& row : m_rows) {
        if (row.record.mac.compare(mac, Qt::CaseInsensitive) == 0)
            return &row;
    }
    return nullptr;
}

// Cleared is returned for a MAC that is not part of this run.
int FirmwareUpgradeJob::state(const QString& mac) const
{
    for (const Row& row : m_rows) {
        if (row.record.mac.compare(mac, Qt::CaseInsensitive) == 0)
            return row.state;
    }
    return Cleared;
}

int FirmwareUpgradeJob::percent(const QString& mac) const
{
    for (const Row& row : m_rows) {
        if (row.record.mac.compare(mac, Qt::CaseInsensitive) == 0)
            return row.percent;
    }
    return 0;
}

// Stays empty until rediscovery has seen the device again, so the version from before the upgrade
// is never reported as the result.
QString FirmwareUpgradeJob::foundVersion(const QString& mac) const
{
    for (const Row& row : m_rows) {
        if (row.record.mac.compare(mac, Qt::CaseInsensitive) == 0 && row.seenAgain)
            return row.record.version;
    }
    return {};
}

// A negative percent keeps the row's last percent. The clock restarts only when the row enters
// Rebooting or Completed, so the reboot limit and the wait to be seen again count from that
// moment. Setting the same state again does not reset the clock.
void FirmwareUpgradeJob::setState(Row& row, int state, int percent)
{
    const bool entersWaitForDevice = (state == Rebooting || state == Completed) && row.state != state;
    row.state = state;
    if (percent >= 0)
        row.percent = percent;
    if (entersWaitForDevice)
        row.since.start(); // the reboot, or the wait for the device to show its new version, starts now
    emit stateChanged(row.record.mac, state, row.percent);
    finishWhenDone();
}

// latin1 picks the encoding of "user:password" before base64. Among the calls here, only the KSR
// upload passes true.
QByteArray FirmwareUpgradeJob::basicAuthorization(bool latin1) const
{
    const QString pair = m_user + QLatin1Char(':') + m_password;
    return "Basic " + (latin1 ? pair.toLatin1() : pair.toLocal8Bit()).toBase64();
}

// Returns null when the file cannot be opened, and the caller then fails the row. The file becomes
// a child of the multipart, and callers make the multipart a child of the reply, so all three are
// freed with the reply. The parts in before go ahead of the file part, and an empty disposition or
// content type leaves that header out.
QHttpMultiPart* FirmwareUpgradeJob::fileMultipart(const QByteArray& partDisposition, const QByteArray& partContentType,
                                                  const QList<QHttpPart>& before)
{
    auto* file = new QFile(m_filePath);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        return nullptr;
    }
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const QHttpPart& part : before)
        multipart->append(part);
    QHttpPart part;
    if (!partDisposition.isEmpty())
        part.setRawHeader("Content-Disposition", partDisposition);
    if (!partContentType.isEmpty())
        part.setRawHeader("Content-Type", partContentType);
    // The body is read from disk as it is sent.
    part.setBodyDevice(file);
    file->setParent(multipart);
    multipart->append(part);
    return multipart;
}

void FirmwareUpgradeJob::uploadQv(Row& row)
{
    const bool kernel = m_kind == firmware::QvKernel;
    const QString ip = row.record.ip;
    const QByteArray field = kernel ? "kernel_file" : "server_file";
    // A server image goes after its upload id.
    QList<QHttpPart> before;
    if (!kernel) {
        QHttpPart id;
        id.setRawHeader("Content-Disposition", "form-data; name=\"Q_UPLOAD_ID\"");
        id.setBody("server");
        before << id;
    }
    QHttpMultiPart* multipart =
        fileMultipart("form-data; name=\"" + field + "\"; filename=\"" + m_fileName.toUtf8() + "\"",
                      "application/octet-stream", before);
    if (!multipart) {
        setState(row, Failed);
        return;
    }
    // The boundary set on the body must equal the one written into the Content-Type header below,
    // or the camera cannot split the parts.
    const QByteArray boundary = kernel ? kKernelBoundary : kServerBoundary;
    multipart->setBoundary(boundary);
    QNetworkRequest request = httprequests::request(
        QUrl(QStringLiteral("http://%1/cgi-bin/%2").arg(ip, kernel ? "kernelupgrade.cgi" : "serverupgrade.cgi")));
    // The transfer timeout aborts a stalled transfer. Separately, tick fails the row once uploadMs
    // has passed since its turn began.
    request.setTransferTimeout(m_limits.uploadMs);
    request.setRawHeader("Authorization", basicAuthorization(false));
    request.setRawHeader("Accept", kAcceptHtml);
    request.setRawHeader("Cache-Control", "max-age=0");
    request.setRawHeader("DNT", "1");
    request.setRawHeader("Origin", "http://" + ip.toLatin1());
    request.setRawHeader("Referer", "http://" + ip.toLatin1() + "/firmware.html?submenuid=4_1");
    request.setRawHeader("Accept-Encoding", kAcceptEncoding);
    request.setRawHeader("Accept-Language", kAcceptLanguage);
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    QNetworkReply* reply = m_uploads->post(request, multipart);
    multipart->setParent(reply);
}

// Called only after the upload page reported "upgrade complete", with the row already Rebooting.
// Either tick or rediscovery then settles the row.
void FirmwareUpgradeJob::rebootQv(const QString& ip)
{
    QNetworkRequest request = httprequests::request(QUrl(QStringLiteral("http://%1/cgi-bin/system.cgi").arg(ip)));
    request.setRawHeader("Connection", "keep-alive");
    request.setRawHeader("Authorization", basicAuthorization(false));
    request.setRawHeader("Context-Type", "application/x-www-form-urlencoded");
    request.setRawHeader("Content-Type", "text/plain;charset=UTF-8");
    request.setRawHeader("Accept", "*/*");
    request.setRawHeader("DNT", "1");
    request.setRawHeader("Origin", "http://" + ip.toLatin1());
    request.setRawHeader("Referer", "http://" + ip.toLatin1() + "/firmware.html?submenuid=4_1");
    request.setRawHeader("Accept-Encoding", kAcceptEncoding);
    request.setRawHeader("Accept-Language", kAcceptLanguage);
    // Its answer decides nothing: the device is found again or not.
    QNetworkReply* reply = m_pages->post(request, QByteArray("reboot=true"));
    Q_UNUSED(reply)
}

// postOnce runs on the first of three events: page data arriving, the page request ending (even
// with an error), or the pageWaitMs timer. The shared flag turns the later events into no-ops.
void FirmwareUpgradeJob::uploadKsr(Row& row)
{
    // The camera takes its upload only after its page was asked for; the wait for the page has a limit.
    const QString ip = row.record.ip;
    QNetworkReply* page = m_pages->get(httprequests::request(QUrl(QStringLiteral("http://%1/priv/cam.html").arg(ip))));
    auto posted = std::make_shared<bool>(false);
    const auto postOnce = [this, ip, posted] {
        if (*posted)
            return;
        *posted = true;
        postKsrFile(ip);
    };
    connect(page, &QNetworkReply::readyRead, this, postOnce);
    connect(page, &QNetworkReply::finished, this, postOnce);
    QTimer::singleShot(m_limits.pageWaitMs, this, postOnce);
}

void FirmwareUpgradeJob::postKsrFile(const QString& ip)
{
    // The row is looked up again by IP because it may have failed or expired while the page was
    // awaited. If several rows share the IP, the last InProgress one is used.
    Row* row = nullptr;
    for (Row& candidate : m_rows) {
        if (candidate.record.ip == ip && candidate.state == InProgress)
            row = &candidate;
    }
    if (!row)
        return;
    QHttpMultiPart* multipart = fileMultipart("form-data; name=\"file_1\"; filename=\"" + m_fileName.toUtf8() + "\"",
                                              "application/octet-stream");
    if (!multipart) {
        setState(*row, Failed);
        return;
    }
    // In this form the text part follows the file part.
    QHttpPart text;
    text.setRawHeader("Content-Disposition", "form-data; name=\"text\"");
    text.setBody("Upload");
    multipart->append(text);
    QNetworkRequest request = httprequests::request(QUrl(QStringLiteral("http://%1/cgi-bin/code_update.cgi").arg(ip)));
    request.setTransferTimeout(m_limits.uploadMs);
    request.setRawHeader("Authorization", basicAuthorization(true));
    request.setRawHeader("Cache-Control", "max-age=0");
    request.setRawHeader("Accept", kAcceptHtml);
    request.setRawHeader("Accept-Encoding", kAcceptEncoding);
    request.setRawHeader("Accept-Language", kAcceptLanguage);
    request.setRawHeader("Referer", "http://" + ip.toLatin1() + "/priv/code_update.html?submit=Update+Firmware");
    request.setRawHeader("DNT", "1");
    request.setRawHeader("Origin", "http://" + ip.toLatin1());
    QNetworkReply* reply = m_uploads->post(request, multipart);
    multipart->setParent(reply);
}

// Handles the QV and KSR uploads as well as the KSR follow-up requests sent through the same
// manager. The reply is scheduled for deletion first, so every return path frees it.
void FirmwareUpgradeJob::uploadReplied(QNetworkReply* reply)
{
    reply->deleteLater();
    const QByteArray body = bodyUpToNul(reply);
    const QString lower = QString::fromUtf8(body).toLower();
    const QString url = reply->url().toString();
    Row* row = rowOfHost(reply->url());
    if (!row)
        return;
    // A QV upload counts as accepted only with no network error and "upgrade complete" in the
    // page, matched in any case. The row keeps its faked percent while Rebooting.
    if (m_kind == firmware::QvKernel || m_kind == firmware::QvServer) {
        if (row->state != InProgress)
            return;
        if (isAuthenticationFailure(reply->error())) {
            setState(*row, BadPassword);
        } else if (reply->error() == QNetworkReply::NoError && lower.contains(QLatin1String("upgrade complete"))) {
            setState(*row, Rebooting, row->percent);
            rebootQv(row->record.ip);
        } else {
            setState(*row, Failed);
        }
        return;
    }
    // Other kinds send nothing through m_uploads.
    if (m_kind != firmware::KsrImage)
        return;
    // The reboot.cgi and reboot_to_vers.cgi requests sent below come back through this slot, and
    // their URLs contain "reboot".
    if (url.contains(QLatin1String("reboot")))
        return; // a follow-up request
    // A "model changed" page triggers a plain reboot request whatever the row's state, and leaves
    // the row unchanged.
    if (lower.contains(QLatin1String("model changed"))) {
        m_uploads->get(httprequests::request(QUrl(QStringLiteral("http://%1/cgi-bin/reboot.cgi").arg(row->record.ip))));
        return;
    }
    if (row->state != InProgress)
        return;
    if (isAuthenticationFailure(reply->error())) {
        setState(*row, BadPassword);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        setState(*row, Failed);
        return;
    }
    // Any error-free KSR answer other than "model changed" counts as an accepted upload. The
    // camera is then asked to reboot into the new version.
    setState(*row, Rebooting, row->percent);
    QNetworkRequest reboot =
        httprequests::request(QUrl(QStringLiteral("http://%1/cgi-bin/reboot_to_vers.cgi").arg(row->record.ip)));
    reboot.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    m_uploads->post(reboot, QByteArray("reboot"));
}

void FirmwareUpgradeJob::uploadSb(Row& row)
{
    const QString ip = row.record.ip;
    // The application image is sent in one upload, and its challenge is answered through
    // provideAuthentication. The code image goes through the digest exchange that continues in
    // sbUploadReplied.
    if (m_kind == firmware::SbApplication) {
        QHttpMultiPart* multipart = fileMultipart(
            "form-data; name=\"upfile\"; filename=\"" + m_fileName.toUtf8() + "\"", "multipart/form-data");
        if (!multipart) {
            setState(row, Failed);
            return;
        }
        QNetworkRequest request = httprequests::request(QUrl(QStringLiteral("http://%1/admin/appupdate.cgi").arg(ip)));
        request.setTransferTimeout(m_limits.uploadMs);
        QNetworkReply* reply = m_sbUploads->post(request, multipart);
        multipart->setParent(reply);
        return;
    }
    // The code update starts with an empty request: the camera's challenge to it is answered by hand.
    QNetworkRequest request =
        httprequests::request(QUrl(QStringLiteral("http://%1%2").arg(ip, sbupgrade::kCodeUpdatePath)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("multipart/form-data"));
    m_sbUploads->post(request, QByteArray());
}

void FirmwareUpgradeJob::sendSbDigestUpload(Row& row, const QString& challengeText)
{
    // Each retry builds a new digest answer from the latest challenge header and a fresh client
    // nonce.
    const sbupgrade::DigestChallenge challenge = sbupgrade::parseChallenge(challengeText);
    const QByteArray authorization =
        sbupgrade::digestAuthorization(m_user, m_password, challenge, sbupgrade::newClientNonce());
    // The file part carries no headers of its own; its disposition is sent as a request header
    // instead.
    QHttpMultiPart* multipart = fileMultipart(QByteArray(), QByteArray());
    if (!multipart) {
        qDebug() << "Failed to open file";
        setState(row, Failed);
        return;
    }
    QNetworkRequest request =
        httprequests::request(QUrl(QStringLiteral("http://%1%2").arg(row.record.ip, sbupgrade::kCodeUpdatePath)));
    request.setTransferTimeout(m_limits.uploadMs);
    request.setRawHeader("Content-Disposition",
                         "form-data; name=\"FileInput\"; filename=\"" + m_fileName.toUtf8() + "\"");
    request.setRawHeader("Content-Type", "multipart/form-data");
    request.setRawHeader("Authorization", authorization);
    QNetworkReply* reply = m_sbUploads->post(request, multipart);
    multipart->setParent(reply);
}

void FirmwareUpgradeJob::sbUploadReplied(QNetworkReply* reply)
{
    reply->deleteLater();
    const QByteArray body = bodyUpToNul(reply);
    qDebug() << "SB Request Finished:" << reply->url().host() << reply->error() << reply->errorString() << '\t' << body;
    Row* row = rowOfHost(reply->url());
    // Replies for rows that are already final or Rebooting are dropped. A successful upload is
    // only logged here, because the row's outcome comes from the progress polls.
    if (!row || isFinal(row->state) || row->state == Rebooting)
        return;
    if (reply->error() == QNetworkReply::AuthenticationRequiredError) {
        // A camera that keeps refusing the answer gets only a few tries.
        if (++row->digestTries > m_limits.digestTries) {
            setState(*row, BadPassword);
            return;
        }
        const QString challenge = QString::fromUtf8(reply->rawHeader("WWW-Authenticate"));
        qDebug() << "WWW-Authenticate" << challenge;
        sendSbDigestUpload(*row, challenge);
        return;
    }
    if (reply->error() == QNetworkReply::NoError && body.toLower().contains("success"))
        qDebug() << "SB multipart send Success:" << row->record.ip;
}

void FirmwareUpgradeJob::pollSb()
{
    // Every row that is InProgress, KernelUpdating or Waiting is polled, including rows still
    // waiting for their upload turn. Once none is left, the timer stops.
    bool anyInProgress = false;
    for (Row& row : m_rows) {
        if (row.state != InProgress && row.state != KernelUpdating && row.state != Waiting)
            continue;
        anyInProgress = true;
        QUrl url(m_kind == firmware::SbApplication
                     ? QStringLiteral("http://%1/cgi-bin/getUploadStatus.cgi?cmd=progress").arg(row.record.ip)
                     : QStringLiteral("http://%1/cgi-bin/admin/system_up.cgi?submenu=upgrade&action=status")
                           .arg(row.record.ip));
        // Percent-encoded through the user info: a password with "@", ":" or "/" reaches the camera intact.
        m_sbProgress->get(httprequests::request(httprequests::withCredentials(url, m_user, m_password)));
    }
    if (!anyInProgress)
        m_sbTimer->stop();
}

// Only rows still uploading or updating take an answer, so late replies cannot reopen a settled
// row.
void FirmwareUpgradeJob::sbProgressReplied(QNetworkReply* reply)
{
    reply->deleteLater();
    Row* row = rowOfHost(reply->url());
    if (!row || (row->state != InProgress && row->state != KernelUpdating && row->state != Waiting))
        return;
    const QString body = QString::fromUtf8(reply->readAll());
    qDebug() << "IP :" << row->record.ip << "MAC" << row->record.mac << "upload status : " << body << reply->error();
    const QNetworkReply::NetworkError error = reply->error();
    // Losing the connection counts as completion only after phaseTwo has been seen. Before that,
    // it is a failure like any other error.
    if ((error == QNetworkReply::UnknownNetworkError || error == QNetworkReply::ConnectionRefusedError ||
         error == QNetworkReply::RemoteHostClosedError) &&
        row->phaseTwo) {
        setState(*row, Completed); // the camera went down to restart with the new image
        return;
    }
    if (error == QNetworkReply::AuthenticationRequiredError) {
        setState(*row, FailedLogin);
        return;
    }
    if (error != QNetworkReply::NoError) {
        setState(*row, Failed);
        return;
    }
    // The application parser is given the phaseTwo seen so far; the code parser is not.
    const sbupgrade::Progress progress = m_kind == firmware::SbApplication
                                             ? sbupgrade::parseApplicationProgress(body, row->phaseTwo)
                                             : sbupgrade::parseCodeProgress(body);
    // Once phaseTwo is set, it stays set for the row.
    row->phaseTwo = row->phaseTwo || progress.phaseTwo;
    switch (progress.step) {
    case sbupgrade::Progress::InProgress:
        setState(*row, InProgress, progress.percent);
        break;
    case sbupgrade::Progress::KernelUpdating:
        setState(*row, KernelUpdating);
        break;
    case sbupgrade::Progress::Waiting:
        setState(*row, Waiting);
        break;
    case sbupgrade::Progress::Complete:
        setState(*row, Completed, 100);
        break;
    case sbupgrade::Progress::Failed:
        setState(*row, Failed);
        break;
    // NoChange leaves both state and percent as they are.
    case sbupgrade::Progress::NoChange:
        break;
    }
}

// Answers every challenge on managers made by newManager with the stored user and password, except
// on the SB code upload. There, leaving the authenticator empty lets the challenge reach
// sbUploadReplied as an error.
void FirmwareUpgradeJob::provideAuthentication(QNetworkReply* reply, QAuthenticator* authenticator)
{
    if (m_kind == firmware::SbCode && reply->manager() == m_sbUploads)
        return; // the code update answers its challenge by hand
    qDebug() << "Authentication Required:" << reply->url().host();
    authenticator->setUser(m_user);
    authenticator->setPassword(m_password);
}

void FirmwareUpgradeJob::upgradeTvt(Row& row)
{
    // The recorder SDK's calls block: the whole upgrade of one recorder runs on a worker thread, reporting back here.
    const camInfo record = row.record;
    // Everything the worker needs is copied here, so the worker thread never reads members of the
    // job.
    const QString path = m_filePath;
    const QString user = m_user;
    const QString password = m_password;
    const Limits limits = m_limits;
    const auto cancelled = m_cancelled;
    const RecorderSdkFactory makeSdk = m_makeRecorderSdk;
    QPointer<FirmwareUpgradeJob> self(this);
    // report posts each outcome to the job's thread. The call is dropped if the job is gone or the
    // run was cancelled, and a row that is already final is left alone, so a late report cannot
    // overwrite a result.
    const auto report = [self, cancelled, mac = record.mac](int state, int percent) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, cancelled, mac, state, percent] {
                if (!self || *cancelled)
                    return;
                if (Row* target = self->rowOfMac(mac)) {
                    if (!isFinal(target->state))
                        self->setState(*target, state, percent);
                }
            },
            Qt::QueuedConnection);
    };
    // While a worker runs, m_pendingWorkers keeps finishWhenDone from ending the run, even if that
    // worker's row is already final. The watcher lowers the count again on this thread.
    ++m_pendingWorkers;
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        --m_pendingWorkers;
        watcher->deleteLater();
        finishWhenDone();
    });
    watcher->setFuture(QtConcurrent::run(&m_workers, [=] {
        // Each recorder gets its own SDK instance, which is created, initialised and cleaned up
        // entirely inside the worker.
        std::unique_ptr<IRecorderSdk> sdk = makeSdk();
        sdk->init();
        RecorderDeviceInfo info;
        // An sdkPort that is not a number becomes port 0 through toUInt.
        const int login =
            sdk->login(record.ip.toLatin1(), quint16(record.sdkPort.toUInt()), user.toUtf8(), password.toUtf8(), &info);
        qDebug() << "TVT FW File:" << path;
        // A negative login result fails the row. A percent of -1 keeps the percent already shown.
        if (login < 0) {
            report(FailedLogin, -1);
            sdk->cleanup();
            return;
        }
        const int handle = sdk->upgradeIpc(login, path.toLatin1(), 0);
        if (handle < 0) {
            qDebug() << "**Failed NET_SDK_UpgradeIPC:" << handle << sdk->lastError();
            report(Failed, -1);
            sdk->cleanup();
            return;
        }
        QElapsedTimer elapsed;
        elapsed.start();
        // Polls every tvtPollMs, sleeping in 50 ms steps so a cancel is noticed within about 50
        // ms. SDK state 1 reports Completed and states 3 and 5 report Failed. State 2 reads a
        // percent, which is passed on only when it lies between 0 and 100.
        while (!*cancelled) {
            for (int slept = 0; slept < limits.tvtPollMs && !*cancelled; slept += 50)
                QThread::msleep(50);
            const int state = sdk->upgradeState(handle);
            qDebug() << "TVT FW State:" << state;
            if (state == 1) {
                report(Completed, 100);
                break;
            }
            if (state == 3 || state == 5) {
                report(Failed, -1);
                break;
            }
            if (state == 2) {
                const int progress = sdk->upgradeProgress(handle);
                if (progress >= 0 && progress <= 100)
                    report(InProgress, progress);
            }
            // This worker enforces the upgradeMs limit itself, because tick skips TvtImage rows.
            if (elapsed.elapsed() > limits.upgradeMs) {
                report(Failed, -1); // the recorder never finished
                break;
            }
        }
        // Cleanup also runs when cancellation ends the loop; nothing is reported in that case.
        sdk->cleanup();
    }));
}

void FirmwareUpgradeJob::tick()
{
    // Runs every progressTickMs. The time limit is checked first: SB kinds get upgradeMs because
    // they report their own progress, and the other kinds get uploadMs, counted from since.
    bool rediscoveryNeeded = false;
    for (Row& row : m_rows) {
        const bool uploading = row.state == InProgress || row.state == KernelUpdating || row.state == Waiting;
        const bool reportsProgress = m_kind == firmware::SbApplication || m_kind == firmware::SbCode;
        const int limit = reportsProgress ? m_limits.upgradeMs : m_limits.uploadMs;
        if (uploading && row.since.isValid() && row.since.elapsed() > limit && m_kind != firmware::TvtImage) {
            expire(row);
            continue;
        }
        // Adds 10 per tick and stops at 90. From 0, the row shows 90 after nine ticks and stays
        // there until the reply comes.
        if (row.state == InProgress && row.percent < 90 &&
            (m_kind == firmware::KsrImage || m_kind == firmware::QvKernel || m_kind == firmware::QvServer))
            setState(row, InProgress, row.percent + 10); // these uploads report no progress of their own
        if (row.state == Rebooting && row.since.elapsed() > m_limits.rebootMs) {
            setState(row, Failed); // never found again
            continue;
        }
        // Rediscovery is needed while any row is Rebooting, or is Completed, not yet seen, and
        // still within rebootMs. A Completed row past that window no longer asks for it.
        const bool awaitingDevice = row.state == Rebooting || (row.state == Completed && !row.seenAgain &&
                                                               row.since.elapsed() <= m_limits.rebootMs);
        rediscoveryNeeded = rediscoveryNeeded || awaitingDevice;
    }
    // The scan runs synchronously inside this tick.
    if (rediscoveryNeeded)
        rediscover();
    finishWhenDone();
}

// A row past its time limit fails like any other failed row; only the log line tells the two
// apart.
void FirmwareUpgradeJob::expire(Row& row)
{
    qDebug() << "No answer in time from" << row.record.ip;
    setState(row, Failed);
}

void FirmwareUpgradeJob::rediscover()
{
    // Keeps a second scan from starting while one is still running.
    if (m_rediscovering)
        return;
    m_rediscovering = true;
    const auto cancelled = m_cancelled;
    const QList<camInfo> found = m_rediscover();
    m_rediscovering = false;
    // The flag captured before the scan tells whether start ran again meanwhile. If it did, the
    // devices found belong to no row of the current run and are discarded.
    if (*cancelled)
        return;
    for (const camInfo& record : found) {
        Row* row = rowOfMac(record.mac);
        // Only rows waiting for their device, meaning Rebooting or Completed and not yet seen,
        // take a found record, and each takes at most one.
        if (!row || row->seenAgain || (row->state != Rebooting && row->state != Completed))
            continue;
        row->seenAgain = true;
        // A binary-protocol camera reports two versions: the one this file changed is the one to show.
        row->record.version = m_kind == firmware::QvKernel   ? record.firstVersion
                              : m_kind == firmware::QvServer ? record.secondVersion
                                                             : record.version;
        // The row follows the device to its new usable address, so later replies and lookups match
        // it there.
        if (deviceaddress::usable(record.ip))
            row->record.ip = record.ip;
        emit deviceFound(row->record.mac, record);
        // A Rebooting row seen again becomes Completed, and setState restarts its clock. A row
        // that was already Completed only gains seenAgain, which lets finishWhenDone stop waiting
        // on it.
        if (row->state == Rebooting)
            setState(*row, Completed, row->percent);
    }
}

// Ends the run only when no worker is pending and every row is final. It is called from setState,
// tick and the worker watcher, so any of them may end the run; clearing m_running makes finished
// fire once per run.
void FirmwareUpgradeJob::finishWhenDone()
{
    if (!m_running || m_pendingWorkers > 0)
        return;
    for (const Row& row : m_rows) {
        if (!isFinal(row.state))
            return;
        // A completed device is followed until it shows itself again, or until that wait has run out.
        if (row.state == Completed && !row.seenAgain && row.since.isValid() && row.since.elapsed() <= m_limits.rebootMs)
            return;
    }
    m_running = false;
    m_progressTimer->stop();
    m_sbTimer->stop();
    emit finished();
}
