/*
 * Sets a static address on each chosen device, or restores its factory settings, in the way its
 * family understands: UDP broadcasts for the QV, NAS, KSR text and Hitron protocols, a TVT
 * multicast, HTTP requests for Etrovision cameras and for resets, and a blocking library call on a
 * worker thread for Cellinx cameras. Each device's state lives in m_status under its upper-cased
 * MAC, and every change goes through setStatus, which emits statusChanged and then tries
 * finishWhenDone. Answers come back through two UDP listeners bound in start, two network managers
 * tracked by m_replyMac, and future watchers counted in m_pendingCalls. A single-shot deadline
 * fails every row not yet final and aborts the requests still tracked, and finished is emitted
 * once nothing is pending and every row is final.
 */
#include "operations/IpAssignmentJob.h"

#include "discovery/DatagramSender.h"
#include "discovery/HttpRequests.h"
#include "discovery/NetworkContext.h"
#include "operations/BulkStatus.h"
#include "protocols/CellinxNetworkRecord.h"
#include "protocols/DeviceAddress.h"
#include "protocols/HitronConfig.h"
#include "protocols/HitronProtocol.h"
#include "protocols/NasProtocol.h"
#include "protocols/QvBinaryProtocol.h"
#include "protocols/QvConfigFrames.h"
#include "protocols/TextProtocol.h"
#include "protocols/TvtConfig.h"
#include "record/FamilyRules.h"
#include "sdk/LabCellinxClient.h"

#include <QAuthenticator>
#include <QDebug>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUdpSocket>
#include <QtConcurrent>

namespace {

// Both the socket's own read buffer and the system receive buffer get this size, so answers from
// many devices arriving together can queue until readyRead is handled.
constexpr int kSocketBufferSize = 128000;

// Such SB records take the library path in sendCellinx rather than the NAS broadcast, and a
// factory reset answers NotSupported for them.
bool isCellinx(const camInfo& record)
{
    return record.type == family::SB && isCellinxMac(record.mac);
}

// Every m_status lookup goes through this, so a MAC written in lower or upper case reaches the
// same row.
QString key(const QString& mac)
{
    return mac.toUpper();
}

// Sharing the address lets the bind succeed while other sockets are on the same reply port; start
// calls this each run.
void listen(QUdpSocket* socket, quint16 port)
{
    socket->bind(QHostAddress::AnyIPv4, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    socket->setReadBufferSize(kSocketBufferSize);
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kSocketBufferSize);
}

// Only an authentication error maps to LoginFailed; any other error, an abort from expire
// included, gives Failed.
int failureStatus(QNetworkReply* reply)
{
    return reply->error() == QNetworkReply::AuthenticationRequiredError ? bulkstatus::LoginFailed : bulkstatus::Failed;
}

// Only the address mode, IP, netmask and gateway come from the run; everything else is copied from
// the record so the frame writes back what the device already holds. A port text that doesn't
// parse becomes 0 through toUInt.
qvconfig::SetConfiguration binarySettings(const camInfo& record, const IpAssignmentJob::Settings& settings,
                                          const QString& newIp)
{
    qvconfig::SetConfiguration s;
    s.model = record.model;
    s.addressMode = 'S';
    s.pppId = record.pppUser;
    s.pppPassword = record.pppPassword;
    s.ip = newIp;
    s.netmask = settings.netmask;
    s.macText = record.mac;
    s.gateway = settings.gateway;
    s.primaryDns = record.dns;
    s.altDns = record.altDns;
    s.ddnsEnabled = record.ddnsEnabled;
    s.ddnsIndex = quint32(qvbinary::ddnsServiceIndex(record.ddnsProvider));
    s.ddnsId = record.ddnsId;
    s.ddnsPassword = record.ddnsPassword;
    s.ddnsVideoServer = record.ddnsServer;
    s.commandPort = quint16(record.commandPort.toUInt());
    s.livePort = quint16(record.livePort.toUInt());
    s.audioPort = quint16(record.audioPort.toUInt());
    s.downloadPort = quint16(record.downloadPort.toUInt());
    s.httpPort = quint16(record.httpPort.toUInt());
    s.recordingPort = quint16(record.recordingPort.toUInt());
    s.firstVersion = record.firstVersion;
    s.secondVersion = record.secondVersion;
    return s;
}

// DHCP is turned off and the new address taken from the run, while DNS and the five ports are
// copied from the record; unparsable port text becomes 0.
nasproto::SetConfigurationFields nasFields(const camInfo& record, const IpAssignmentJob::Settings& settings,
                                           const QString& newIp)
{
    nasproto::SetConfigurationFields fields;
    fields.dhcp = false;
    fields.ip = newIp;
    fields.netmask = settings.netmask;
    fields.gateway = settings.gateway;
    fields.dns = record.dns;
    fields.webPort = quint16(record.webPort.toUInt());
    fields.controlPort = quint16(record.controlPort.toUInt());
    fields.videoPort = quint16(record.videoPort.toUInt());
    fields.audioRxPort = quint16(record.audioRxPort.toUInt());
    fields.audioTxPort = quint16(record.audioTxPort.toUInt());
    return fields;
}

// Credentials travel with the request only when the record carries a nonce; the KSR checks in
// problems run on the same request.
textproto::SetRequest textRequest(const camInfo& record, const IpAssignmentJob::Settings& settings,
                                  const QString& newIp)
{
    textproto::SetRequest request;
    request.mac = record.mac;
    request.name = record.name;
    request.dhcp = false;
    request.ip = newIp;
    request.netmask = settings.netmask;
    request.gateway = settings.gateway;
    request.withCredentials = record.hasNonce;
    request.user = settings.user;
    request.password = settings.password;
    return request;
}

// The run's user and password become the root account fields; the MAC bytes and mode come from the
// record.
cellinx::NetworkRecord cellinxRecord(const camInfo& record, const IpAssignmentJob::Settings& settings,
                                     const QString& newIp)
{
    cellinx::NetworkRecord network;
    network.macBytes = cellinx::macBytesOf(record);
    network.mode = record.cellinxMode;
    network.addressMode = 1;
    network.rootId = settings.user;
    network.rootPassword = settings.password;
    network.ip = newIp;
    network.netmask = settings.netmask;
    network.gateway = settings.gateway;
    return network;
}

// Only the run's password is sent; the TVT message carries no user name.
tvt::AddressSettings tvtSettings(const camInfo& record, const IpAssignmentJob::Settings& settings, const QString& newIp)
{
    tvt::AddressSettings tvtSettings;
    tvtSettings.macText = record.mac;
    tvtSettings.password = settings.password;
    tvtSettings.dhcp = false;
    tvtSettings.ip = newIp;
    tvtSettings.netmask = settings.netmask;
    tvtSettings.gateway = settings.gateway;
    return tvtSettings;
}

// The line names the device by name and MAC, then the field and its byte limit, so the same device
// listed twice yields the same text and removeDuplicates folds it.
QString limitLine(const camInfo& record, const FieldLimit& limit)
{
    return QStringLiteral("%1 (%2): %3 is too long: it may hold at most %4 bytes")
        .arg(record.name, record.mac, limit.field)
        .arg(limit.maxBytes);
}

} // namespace

// Each finished reply of either manager is followed by finishWhenDone, and the default factory
// makes a LabCellinxClient per call; the 256-thread cap lets that many Cellinx calls block at
// once.
IpAssignmentJob::IpAssignmentJob(QObject* parent)
    : QObject(parent), m_nasAnswers(new QUdpSocket(this)), m_hitronAnswers(new QUdpSocket(this)),
      m_etrovision(new QNetworkAccessManager(this)), m_factoryReset(new QNetworkAccessManager(this)),
      m_deadline(new QTimer(this)), m_makeCellinxClient([] { return std::make_unique<LabCellinxClient>(); })
{
    connect(m_nasAnswers, &QUdpSocket::readyRead, this, &IpAssignmentJob::readNasAnswers);
    connect(m_hitronAnswers, &QUdpSocket::readyRead, this, &IpAssignmentJob::readHitronAnswers);
    connect(m_etrovision, &QNetworkAccessManager::authenticationRequired, this, &IpAssignmentJob::provideAuth);
    // A reply taken off the list may be the last thing the run waited for.
    connect(m_etrovision, &QNetworkAccessManager::finished, this, [this](QNetworkReply* reply) {
        etrovisionReplied(reply);
        finishWhenDone();
    });
    connect(m_factoryReset, &QNetworkAccessManager::finished, this, [this](QNetworkReply* reply) {
        factoryResetReplied(reply);
        finishWhenDone();
    });
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &IpAssignmentJob::expire);
    m_workers.setMaxThreadCount(256);
}

// Disconnecting here keeps replies finishing while the child managers are torn down from calling
// back into a job whose members are already gone.
IpAssignmentJob::~IpAssignmentJob()
{
    disconnect(m_etrovision, nullptr, this, nullptr);
    disconnect(m_factoryReset, nullptr, this, nullptr);
}

// Every family other than these three passes, although sendStaticAddress or sendFactoryReset may
// still answer NotSupported for it.
bool IpAssignmentJob::supportsAddressing(const camInfo& record)
{
    return record.type != family::ONVIF && record.type != family::RORAR && record.type != family::PRAVIS;
}

// Checks are made only for a static-address run, and each device gets at most one family limit
// plus the KSR text check and the TVT Latin-1 check. An empty list means the run can go ahead.
QStringList IpAssignmentJob::problems(const QList<Device>& devices, const Settings& settings)
{
    QStringList lines;
    if (settings.mode != Mode::StaticAddresses)
        return lines;
    for (const Device& device : devices) {
        const camInfo& r = device.record;
        std::optional<FieldLimit> limit;
        if (r.type == family::TVT)
            limit = tvt::passwordTooLong(settings.password);
        else if (isCellinx(r))
            limit = cellinx::fieldTooLong(cellinxRecord(r, settings, device.newIp));
        else if (r.type == family::QV)
            limit = qvconfig::fieldTooLong(binarySettings(r, settings, device.newIp));
        else if (r.type == family::SB || r.type == family::DEVE || r.type == family::MINI || r.type == family::ISCSI)
            limit = nasproto::credentialTooLong({settings.user, settings.password});
        else if (r.type == family::HITRON)
            limit = hitron::fieldTooLong({r.mac, r.ip}, {device.newIp, settings.netmask, settings.gateway});
        if (limit)
            lines << limitLine(r, *limit);
        if (r.type == family::KSR) {
            if (const auto field = textproto::fieldBreakingMessage(textRequest(r, settings, device.newIp)))
                lines << QStringLiteral("%1 (%2): the %3 may not contain \"&\", \"=\" or characters outside Latin-1")
                             .arg(r.name, r.mac, *field);
        }
        if (r.type == family::TVT && !tvt::isLatin1(settings.password))
            lines << QStringLiteral("%1 (%2): the password may hold Latin-1 characters only").arg(r.name, r.mac);
    }
    lines.removeDuplicates();
    return lines;
}

// A MAC that is not part of the current run reads as None.
int IpAssignmentJob::status(const QString& mac) const
{
    return m_status.value(key(mac), bulkstatus::None);
}

// Every row is registered as None before any send, because setStatus ignores MACs it doesn't know;
// the deadline is started before the sends so a device that never answers is still failed. The
// closing finishWhenDone ends a run whose sends all settled at once, such as an empty list or one
// where every device is NotSupported.
void IpAssignmentJob::start(const QList<Device>& devices, const Settings& settings)
{
    m_settings = settings;
    m_status.clear();
    m_replyMac.clear(); // late replies of an earlier run find no row
    m_running = true;
    listen(m_nasAnswers, nasproto::kReplyPort);
    listen(m_hitronAnswers, hitron::kReplyPort);
    for (const Device& device : devices)
        m_status.insert(key(device.record.mac), bulkstatus::None);
    m_deadline->start(m_answerTimeoutMs);
    for (const Device& device : devices) {
        if (settings.mode == Mode::StaticAddresses)
            sendStaticAddress(device);
        else
            sendFactoryReset(device);
    }
    finishWhenDone();
}

// An unknown MAC or an unchanged code does nothing and emits nothing; the signal carries the MAC
// as given, not the upper-cased key.
void IpAssignmentJob::setStatus(const QString& mac, int code)
{
    const QString k = key(mac);
    if (!m_status.contains(k) || m_status.value(k) == code)
        return;
    m_status.insert(k, code);
    emit statusChanged(mac, code);
    finishWhenDone();
}

// The send counts when at least one address of the selected interface sent it. NAS passes
// InProgress here so that the answer, read in readNasAnswers, decides the row.
void IpAssignmentJob::broadcast(const QString& mac, quint16 sourcePort, quint16 port, const QByteArray& message,
                                int statusWhenSent)
{
    const bool sent =
        datagrams::broadcastFromEach(datagrams::addressesOfSelectedInterface(), sourcePort, port, message) > 0;
    setStatus(mac, sent ? statusWhenSent : bulkstatus::Failed);
}

// The row is Completed as soon as the multicast leaves; no answer is awaited.
void IpAssignmentJob::multicastTvt(const QString& mac, const QByteArray& message)
{
    const bool sent = datagrams::multicastFromEachLocalAddress(QHostAddress(QString::fromLatin1(tvt::kConfigGroup)),
                                                               tvt::kConfigPort, message) > 0;
    setStatus(mac, sent ? bulkstatus::Completed : bulkstatus::Failed);
}

// Every row turns InProgress first; the branches below either settle it at once, or leave it for
// an answer, a reply or the deadline.
void IpAssignmentJob::sendStaticAddress(const Device& device)
{
    const camInfo& r = device.record;
    setStatus(r.mac, bulkstatus::InProgress);
    if (r.type == family::QV) {
        const qvconfig::FrameAddress address{0, networkContext().selectedInterface().hardwareAddress(), r.mac};
        const QList<QHostAddress> from = datagrams::addressesOfSelectedInterface();
        const bool sent = datagrams::broadcastFromEach(from, qvbinary::kPort, qvbinary::kPort,
                                                       qvconfig::buildSetConfigurationFrame(
                                                           address, binarySettings(r, m_settings, device.newIp))) > 0;
        // The reboot frame follows only when the configuration frame went out; the row is then
        // Completed without waiting for any answer.
        if (sent)
            datagrams::broadcastFromEach(from, qvbinary::kPort, qvbinary::kPort, qvconfig::buildRebootFrame(address));
        setStatus(r.mac, sent ? bulkstatus::Completed : bulkstatus::Failed);
    } else if (isCellinx(r)) {
        sendCellinx(device);
    } else if (r.type == family::SB || r.type == family::DEVE || r.type == family::MINI || r.type == family::ISCSI) {
        // The device's own discovery reply is echoed back in the message; the row stays InProgress
        // until a matching answer or the deadline.
        const QByteArray message = nasproto::buildSetConfigurationMessage(
            r.rawReply, {m_settings.user, m_settings.password}, nasFields(r, m_settings, device.newIp));
        qDebug() << device.newIp << "  sent data";
        broadcast(r.mac, nasproto::kPort, nasproto::kPort, message, bulkstatus::InProgress);
    } else if (r.type == family::KSR) {
        broadcast(r.mac, textproto::kPort, textproto::kPort,
                  textproto::buildSetMessage(textRequest(r, m_settings, device.newIp)), bulkstatus::Completed);
    } else if (r.type == family::HITRON) {
        const QByteArray message =
            hitron::buildSetStaticAddressMessage({r.mac, r.ip}, {device.newIp, m_settings.netmask, m_settings.gateway});
        // Sending through the listening socket makes the device's answer arrive where
        // readHitronAnswers reads; a successful send leaves the row InProgress.
        if (datagrams::broadcastThrough(*m_hitronAnswers, datagrams::addressesOfSelectedInterface(), hitron::kReplyPort,
                                        hitron::kPort, message) == 0)
            setStatus(r.mac, bulkstatus::Failed);
    } else if (r.type == family::ETRO) {
        sendEtrovision(device);
    } else if (r.type == family::TVT) {
        // A MAC that cannot be turned into bytes fails the row before anything is sent.
        if (!tvt::macBytes(r.mac)) {
            setStatus(r.mac, bulkstatus::Failed);
            return;
        }
        multicastTvt(r.mac, tvt::buildSetAddressMessage(tvtSettings(r, m_settings, device.newIp)));
    } else {
        setStatus(r.mac, bulkstatus::NotSupported);
    }
}

void IpAssignmentJob::sendCellinx(const Device& device)
{
    // The library call waits for the camera's answer: it runs off the GUI thread, on a client context of its own.
    const QByteArray record = cellinx::buildNetworkRecord(cellinxRecord(device.record, m_settings, device.newIp));
    // The factory is copied so the worker never reads the job's member; the record is built here
    // on the GUI thread.
    const CellinxClientFactory makeClient = m_makeCellinxClient;
    auto* watcher = new QFutureWatcher<int>(this);
    const QString mac = device.record.mac;
    connect(watcher, &QFutureWatcher<int>::finished, this, [this, watcher, mac] {
        // The count drops before the status is set so that setStatus's own finishWhenDone can
        // already end the run; a result of 0 is Completed, any other Failed, and a row the
        // deadline already failed keeps its state.
        --m_pendingCalls;
        if (status(mac) == bulkstatus::InProgress) // not yet given up on
            setStatus(mac, watcher->result() == 0 ? bulkstatus::Completed : bulkstatus::Failed);
        watcher->deleteLater();
        finishWhenDone();
    });
    // Counted before the work starts, so finishWhenDone cannot end the run while the call is still
    // blocked.
    ++m_pendingCalls;
    watcher->setFuture(QtConcurrent::run(&m_workers, [makeClient, record] {
        std::unique_ptr<ICellinxClient> client = makeClient();
        client->init();
        const int result = client->setNetwork(record);
        client->release();
        return result;
    }));
}

// finishWhenDone keeps the run open while any reply is still in this map.
void IpAssignmentJob::requestTracked(QNetworkAccessManager* manager, const QUrl& url, const QString& mac)
{
    m_replyMac.insert(manager->get(httprequests::request(url)), mac);
}

// The query turns DHCP off and sends the new IP, the run's netmask and gateway and the record's
// DNS; the moment of sending is kept per MAC so rebootEtrovision can shorten its pause.
void IpAssignmentJob::sendEtrovision(const Device& device)
{
    const camInfo& r = device.record;
    const auto address = deviceaddress::httpUrl(r.ip, QString(), QStringLiteral("/config/network.cgi"));
    if (!address) {
        refuseForAddress(r);
        return;
    }
    const QUrl url = httprequests::withQuery(*address, {{QStringLiteral("dhcp"), QStringLiteral("off")},
                                                        {QStringLiteral("ip"), device.newIp},
                                                        {QStringLiteral("netmask"), m_settings.netmask},
                                                        {QStringLiteral("gateway"), m_settings.gateway},
                                                        {QStringLiteral("dns1"), r.dns}});
    qDebug() << "Send etro network settings:" << url.toString();
    m_etrovisionSent[key(r.mac)].start();
    requestTracked(m_etrovision, url, r.mac);
}

// A device whose address cannot form a URL fails without any request being sent.
void IpAssignmentJob::refuseForAddress(const camInfo& record)
{
    qWarning().noquote() << deviceaddress::notUsableText(record.ip);
    setStatus(record.mac, bulkstatus::Failed);
}

// The reboot is not put in m_replyMac, so etrovisionReplied ignores its reply; only the counter
// raised here, and lowered by that reply's own finished handler, keeps the run open. Example: when
// the settings reply took longer than kEtrovisionRebootPauseMs, the pause is 0 and the reboot goes
// out at once; with no recorded send time the full pause applies.
void IpAssignmentJob::rebootEtrovision(const QString& ip, const QElapsedTimer& settingsSent)
{
    // The device takes its settings with a reboot, a short pause after them; the run ends once the reboot has gone
    // out and been answered (or given up). Settings it refused get no reboot.
    const int pause = qMax(0, kEtrovisionRebootPauseMs - int(settingsSent.isValid() ? settingsSent.elapsed() : 0));
    const QUrl reboot(QStringLiteral("http://%1/config/system_reboot.cgi").arg(ip));
    ++m_pendingCalls;
    // With the manager as context, the request is dropped if the manager is destroyed before the
    // pause ends.
    QTimer::singleShot(pause, m_etrovision, [this, reboot] {
        QNetworkReply* reply = m_etrovision->get(httprequests::request(reboot));
        connect(reply, &QNetworkReply::finished, this, [this] {
            --m_pendingCalls;
            finishWhenDone();
        });
    });
}

// Cellinx cameras and families other than SB, Hitron and TVT are NotSupported; SB resets go to the
// record's web port, Hitron to the default port, both with the run's credentials in the URL.
void IpAssignmentJob::sendFactoryReset(const Device& device)
{
    const camInfo& r = device.record;
    if (isCellinx(r)) {
        setStatus(r.mac, bulkstatus::NotSupported);
    } else if (r.type == family::SB || r.type == family::HITRON) {
        const bool sb = r.type == family::SB;
        const auto url = sb ? deviceaddress::httpUrl(
                                  r.ip, r.webPort,
                                  QStringLiteral("/cgi-bin/admin/system.cgi?msubmenu=reset&action=defaultset&option=0"))
                            : deviceaddress::httpUrl(r.ip, QString(), QStringLiteral("/system/default.php"));
        if (!url) {
            refuseForAddress(r);
            return;
        }
        setStatus(r.mac, bulkstatus::InProgress);
        requestTracked(m_factoryReset, httprequests::withCredentials(*url, m_settings.user, m_settings.password),
                       r.mac);
        // A Hitron reset is taken as done once asked; a failed answer still turns the row "Failed".
        if (!sb)
            setStatus(r.mac, bulkstatus::Completed);
    } else if (r.type == family::TVT) {
        // As for a static address, a MAC that cannot be turned into bytes fails the row without
        // sending.
        const auto mac = tvt::macBytes(r.mac);
        if (!mac)
            setStatus(r.mac, bulkstatus::Failed);
        else
            multicastTvt(r.mac, tvt::buildFactoryResetMessage(*mac));
    } else {
        setStatus(r.mac, bulkstatus::NotSupported);
    }
}

// Connected only to the Etrovision manager; reset requests carry their credentials in the URL
// instead.
void IpAssignmentJob::provideAuth(QNetworkReply*, QAuthenticator* authenticator)
{
    authenticator->setUser(m_settings.user);
    authenticator->setPassword(m_settings.password);
}

// A datagram longer than the short reply size is cut to that size. Only SetConfiguration answers
// for rows still InProgress count: status 0 is Completed, 5 LoginFailed, other values up to 4
// Failed, and any larger value leaves the row for a later answer or the deadline.
void IpAssignmentJob::readNasAnswers()
{
    while (m_nasAnswers->hasPendingDatagrams()) {
        QByteArray datagram(nasproto::kShortReplySize, '\0');
        const qint64 size = m_nasAnswers->readDatagram(datagram.data(), datagram.size());
        if (size < 0)
            return;
        datagram.truncate(int(size));
        const auto answer = nasproto::parseAnswer(datagram);
        if (!answer || answer->code != nasproto::SetConfiguration || status(answer->mac) != bulkstatus::InProgress)
            continue;
        qDebug() << answer->mac << " has response";
        if (answer->status == 0)
            setStatus(answer->mac, bulkstatus::Completed);
        else if (answer->status == 5)
            setStatus(answer->mac, bulkstatus::LoginFailed);
        else if (answer->status <= 4)
            setStatus(answer->mac, bulkstatus::Failed);
    }
}

// Rows not InProgress, and datagrams that don't parse, are skipped.
void IpAssignmentJob::readHitronAnswers()
{
    while (m_hitronAnswers->hasPendingDatagrams()) {
        QByteArray datagram(hitron::kFrameSize, '\0');
        const qint64 size = m_hitronAnswers->readDatagram(datagram.data(), datagram.size());
        if (size < 0)
            return;
        datagram.truncate(int(size));
        // Only the device's own answer counts; our set messages come back on other ports, never here.
        const auto answer = hitron::parseAnswer(datagram);
        if (!answer || status(answer->mac) != bulkstatus::InProgress)
            continue;
        // Either of the two accepted commands is Completed; any other parsed command is Failed.
        const bool taken = answer->command == 1001 || answer->command == hitron::SetAnswer;
        setStatus(answer->mac, taken ? bulkstatus::Completed : bulkstatus::Failed);
    }
}

// Taking the reply out of the map is what lets finishWhenDone end the run later. A successful
// answer marks the row CompletedWillReboot and schedules the reboot at the replying host.
void IpAssignmentJob::etrovisionReplied(QNetworkReply* reply)
{
    reply->deleteLater();
    const QString mac = m_replyMac.take(reply);
    if (mac.isEmpty())
        return; // the reboot request, or a reply of an earlier run
    if (status(mac) != bulkstatus::InProgress)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "Etrovision response error:" << reply->error();
        setStatus(mac, failureStatus(reply));
        return;
    }
    const QByteArray body = reply->readAll();
    if (!body.isEmpty())
        qDebug() << "Etrovision response:" << body;
    setStatus(mac, bulkstatus::CompletedWillReboot);
    rebootEtrovision(reply->url().host(), m_etrovisionSent.value(key(mac)));
}

void IpAssignmentJob::factoryResetReplied(QNetworkReply* reply)
{
    reply->deleteLater();
    const QString mac = m_replyMac.take(reply);
    if (mac.isEmpty())
        return;
    if (reply->error() != QNetworkReply::NoError) {
        // A row already done turns "Failed" too: the device said no.
        const QString k = key(mac);
        // Forcing InProgress first makes setStatus see a change even when the row already holds
        // Completed or the same failure code, so statusChanged is always emitted for the refusal.
        if (m_status.contains(k)) {
            m_status.insert(k, bulkstatus::InProgress);
            setStatus(mac, failureStatus(reply));
        }
        return;
    }
    const QByteArray body = reply->readAll();
    // The body can still overturn a Hitron row already counted Completed; a body with neither "OK"
    // nor "NG" leaves the row as it is, so an SB row then waits for the deadline.
    if (status(mac) != bulkstatus::InProgress && status(mac) != bulkstatus::Completed)
        return;
    if (body.contains("OK"))
        setStatus(mac, bulkstatus::Completed);
    else if (body.contains("NG"))
        setStatus(mac, bulkstatus::Failed);
}

// The map is cleared before the aborts so the aborted replies' handlers find no MAC and return;
// Cellinx calls and Etrovision reboots still pending keep the run open through m_pendingCalls.
void IpAssignmentJob::expire()
{
    const QStringList macs = m_status.keys();
    for (const QString& mac : macs) {
        if (!bulkstatus::isFinal(m_status.value(mac)))
            setStatus(mac, bulkstatus::Failed);
    }
    const QList<QNetworkReply*> pending = m_replyMac.keys();
    m_replyMac.clear();
    for (QNetworkReply* reply : pending)
        reply->abort();
    finishWhenDone();
}

void IpAssignmentJob::finishWhenDone()
{
    // Requests still on their way (a factory reset already counted as done) keep the run open until answered.
    if (!m_running || m_pendingCalls > 0 || !m_replyMac.isEmpty())
        return;
    // Even with nothing pending, one row that is not yet final keeps the run open until setStatus
    // or expire settles it.
    for (int code : qAsConst(m_status)) {
        if (!bulkstatus::isFinal(code))
            return;
    }
    // A factory reset already counted as done may still be answered; the run itself is over.
    m_running = false;
    m_deadline->stop();
    emit finished();
}
