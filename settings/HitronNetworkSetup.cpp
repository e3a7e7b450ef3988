/*
 * Drives one Hitron device's network settings through two channels. HTTP CGI requests go through
 * m_manager once the device proves CGI-capable, and UDP messages are broadcast from m_socket.
 * Static addresses always go by UDP, and reboots go by CGI when it is available. fillData must
 * come first: it records the device and starts the CGI probe, whose answer or timeout sets m_cgi
 * and decides which controls appear. Each action then runs as one Step guarded by the single-shot
 * m_timer. Whichever comes first (the matching HTTP reply, the matching UDP answer, a timeout or a
 * certificate error) ends the step, and endStepWith returns it to Idle and shows the result.
 */
#include "settings/HitronNetworkSetup.h"

#include "discovery/DatagramSender.h"
#include "discovery/NetworkContext.h"
#include "platform/HostCommands.h"
#include "protocols/HitronConfig.h"
#include "protocols/HitronProtocol.h"
#include "settings/DialogRequests.h"
#include "settings/DialogSupport.h"
#include "settings/NasSendAndCheck.h"
#include "ui/MessageBoxes.h"
#include "ui/Resources.h"
#include "ui_HitronNetworkSetup.h"

#include <QApplication>
#include <QAuthenticator>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUdpSocket>

using namespace dialogsupport;

namespace {

// Success gets the information icon and successText, failure the warning icon and failureText,
// both in centred paragraphs.
void showResult(bool success, const QString& successText, const QString& failureText)
{
    MessageBoxContent box;
    box.icon = success ? QMessageBox::Information : QMessageBox::Warning;
    box.text = success ? successText : failureText;
    box.styleSheet = MessageBoxes::kCentredParagraphs;
    MessageBoxes::exec(box);
}

} // namespace

HitronNetworkSetup::HitronNetworkSetup(QWidget* parent)
    : QDialog(parent), m_ui(new Ui::HitronNetworkSetup), m_manager(new QNetworkAccessManager(this)),
      m_factoryManager(new QNetworkAccessManager(this)), m_socket(new QUdpSocket(this)), m_timer(new QTimer(this))
{
    loadScoutrixResources();
    m_ui->setupUi(this);
    setWindowIcon(QIcon(kWindowIcon));

    // Sharing and reusing the address lets more than one socket bind the reply port at once, which
    // is why handleResponse filters answers by MAC.
    m_socket->bind(QHostAddress::AnyIPv4, hitron::kReplyPort,
                   QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    m_socket->setReadBufferSize(NasSendAndCheck::kSocketBufferSize);
    m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, NasSendAndCheck::kSocketBufferSize);
    connect(m_socket, &QUdpSocket::readyRead, this, &HitronNetworkSetup::handleResponse);
    // One single-shot timer serves every step: startStep restarts it and each ending path stops
    // it.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &HitronNetworkSetup::timeoutResponse);

    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this, &HitronNetworkSetup::provideAuth);
    connect(m_manager, &QNetworkAccessManager::finished, this, &HitronNetworkSetup::replyFinished);
    connect(m_manager, &QNetworkAccessManager::sslErrors, this, &HitronNetworkSetup::sslError);
    // Factory-reset replies go through their own manager, so they never reach replyFinished and
    // its step logic.
    connect(m_factoryManager, &QNetworkAccessManager::finished, this, &HitronNetworkSetup::replyFactoryDefault);

    connect(m_ui->RadioDHCP, &QRadioButton::clicked, this, &HitronNetworkSetup::setEnabledGrIp);
    connect(m_ui->RadioStaticIp, &QRadioButton::clicked, this, &HitronNetworkSetup::setEnabledGrIp);
    connect(m_ui->Cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->gotoSite, &QPushButton::clicked, this, &HitronNetworkSetup::clickedSite);
    connect(m_ui->applyChanges, &QPushButton::clicked, this, &HitronNetworkSetup::clickedApply);
    connect(m_ui->Reboot, &QPushButton::clicked, this, &HitronNetworkSetup::clickedReboot);
    connect(m_ui->factoryDefault, &QPushButton::clicked, this, &HitronNetworkSetup::factoryDefault);
    makeApplyTheDefault(this, m_ui->applyChanges);

    // The DHCP choice and the login fields stay hidden until the CGI probe succeeds; before then
    // only the UDP static-address path is offered.
    for (QWidget* widget : {static_cast<QWidget*>(m_ui->RadioDHCP), static_cast<QWidget*>(m_ui->Username),
                            static_cast<QWidget*>(m_ui->Password), static_cast<QWidget*>(m_ui->labelUsername),
                            static_cast<QWidget*>(m_ui->labelPassword)})
        widget->hide();
    m_ui->RadioStaticIp->setEnabled(true);
    m_ui->gotoSite->setEnabled(false);
    m_ui->factoryDefault->setEnabled(false);
    m_ui->Username->setText(networkContext().loginUser);
    m_ui->Password->setText(networkContext().loginPassword);
}

HitronNetworkSetup::~HitronNetworkSetup()
{
    // Replies still running are aborted with their manager, after the form is gone: they must not reach it.
    disconnect(m_manager, nullptr, this, nullptr);
    disconnect(m_factoryManager, nullptr, this, nullptr);
    m_timer->stop();
    m_socket->close();
    // setBusy(false) pops the wait cursor only if this dialog pushed it, so closing mid-step does
    // not leave the application cursor stuck.
    setBusy(false);
    delete m_ui;
}

void HitronNetworkSetup::setBusy(bool busy)
{
    // The guard pairs each setOverrideCursor with exactly one restore: calling setBusy(true) twice
    // pushes only once.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void HitronNetworkSetup::fillData(const camInfo& record)
{
    m_found = record;
    m_ui->CamName->setText(record.name);
    m_ui->CamName->setCursorPosition(0);
    m_ui->MacAddress->setText(record.mac.toUpper());
    m_ui->MacAddress->setReadOnly(true);
    m_ui->RadioDHCP->setChecked(false);
    m_ui->RadioStaticIp->setChecked(true);
    m_ui->IP->setText(record.ip);
    m_ui->NetMask->setText(record.netmask);
    m_ui->Gateway->setText(record.gateway);

    // Names containing RKHD are probed at /setup.cgi and others at the network CGI; either way the
    // body must contain res=200 for CGI mode. The dialog stays disabled until the probe ends.
    const bool rkhd = record.name.contains(QLatin1String("RKHD"));
    startStep(CgiProbe, kProbeTimeoutMs);
    sendCgi(rkhd ? QStringLiteral("/setup.cgi") : QStringLiteral("/system/network.php?app=get"));
}

void HitronNetworkSetup::startStep(Step step, int timeoutMs)
{
    m_step = step;
    // Timeouts pass through scaled, so with a test factor of 0.1 the 2000 ms probe waits 200 ms.
    m_timer->start(scaled(timeoutMs));
    setBusy(true);
    setEnabled(false);
}

QUrl HitronNetworkSetup::cgiUrl(const QString& pathAndQuery) const
{
    const QString scheme = m_found.httpsEnabled ? QStringLiteral("https://") : QStringLiteral("http://");
    return QUrl(scheme + m_found.ip + QLatin1Char(':') + m_found.webPort + pathAndQuery);
}

void HitronNetworkSetup::sendCgi(const QString& pathAndQuery)
{
    // Only one CGI request is tracked at a time; replyFinished ignores any reply other than
    // m_pendingReply.
    cancelPendingReply();
    const QUrl url = cgiUrl(pathAndQuery);
    qDebug() << "Send CGI: " << url.toString();
    m_pendingReply = m_manager->get(dialogrequests::request(url));
}

// A reply that ends after its step did (timed out, refused a certificate) is no answer to a later step.
void HitronNetworkSetup::cancelPendingReply()
{
    // m_pendingReply is cleared before the abort, so the aborted reply's finished signal, whenever
    // it comes, is treated by replyFinished as stale.
    QNetworkReply* reply = m_pendingReply;
    m_pendingReply = nullptr;
    if (reply && !reply->isFinished())
        reply->abort();
}

bool HitronNetworkSetup::sendUdp(const QByteArray& message)
{
    // Sends from the reply port to the device port through each local IPv4 address; the result is
    // true when at least one datagram left.
    return datagrams::broadcastThrough(*m_socket, allLocalIpv4Addresses(), hitron::kReplyPort, hitron::kPort, message) >
           0;
}

bool HitronNetworkSetup::sendReboot()
{
    // In CGI mode the outcome arrives later through replyFinished or the timer, so true here only
    // means the request was queued.
    if (m_cgi) {
        sendCgi(QStringLiteral("/system/restart.php"));
        return true;
    }
    return sendUdp(hitron::buildRebootMessage({m_found.mac, m_found.ip}));
}

void HitronNetworkSetup::setEnabledGrIp()
{
    m_ui->grBoxIp->setEnabled(m_ui->RadioStaticIp->isChecked());
}

void HitronNetworkSetup::provideAuth(QNetworkReply*, QAuthenticator* authenticator)
{
    authenticator->setUser(m_ui->Username->text());
    authenticator->setPassword(m_ui->Password->text());
}

void HitronNetworkSetup::clickedSite()
{
    hostCommands().openUrl(cgiUrl(QStringLiteral("/")));
    close();
}

void HitronNetworkSetup::clickedApply()
{
    // DHCP can only be chosen in CGI mode, where its radio is shown, and it is set by a CGI
    // request.
    if (m_ui->RadioDHCP->isChecked()) {
        startStep(DhcpRequest, kChangeTimeoutMs);
        sendCgi(QStringLiteral("/system/network.php?app=set&net_dhcp=1"));
        return;
    }
    // Both checks warn and return before startStep, so a rejected form never disables the dialog
    // or starts the timer.
    if (warnImproperAddresses({m_ui->IP->text(), m_ui->NetMask->text(), m_ui->Gateway->text(), {}, {}}))
        return;
    const hitron::TargetDevice target{m_found.mac, m_found.ip};
    const hitron::StaticAddress address{plainAddress(m_ui->IP->text()), plainAddress(m_ui->NetMask->text()),
                                        plainAddress(m_ui->Gateway->text())};
    if (warnTooLong(hitron::fieldTooLong(target, address)))
        return;
    startStep(StaticRequest, kChangeTimeoutMs);
    // With no local address to send from, the step started above is undone by hand, since
    // endStepWith would show a failed-change message instead of the send warning.
    if (!sendUdp(hitron::buildSetStaticAddressMessage(target, address))) {
        m_timer->stop();
        m_step = Idle;
        setBusy(false);
        setEnabled(true);
        warnNotSent(kNoAddressToSendFrom);
    }
}

void HitronNetworkSetup::clickedReboot()
{
    startStep(Reboot, kRebootTimeoutMs);
    if (!sendReboot()) {
        m_timer->stop();
        m_step = Idle;
        setBusy(false);
        setEnabled(true);
        warnNotSent(kNoAddressToSendFrom);
    }
}

void HitronNetworkSetup::probeAnswered(const QByteArray& body)
{
    // Matching is on the lowercased body, so RES=200 also counts; a failed reply arrives here as
    // an empty body and leaves m_cgi false.
    if (body.toLower().contains("res=200")) {
        m_cgi = true;
        for (QWidget* widget : {static_cast<QWidget*>(m_ui->RadioDHCP), static_cast<QWidget*>(m_ui->Username),
                                static_cast<QWidget*>(m_ui->Password), static_cast<QWidget*>(m_ui->labelUsername),
                                static_cast<QWidget*>(m_ui->labelPassword)})
            widget->show();
        m_ui->gotoSite->setEnabled(true);
        m_ui->factoryDefault->setEnabled(true);
        // The discovered DHCP state is applied only now that its radio is visible; any other text
        // leaves static checked.
        if (m_found.dhcp == QLatin1String("true"))
            m_ui->RadioDHCP->setChecked(true);
        else if (m_found.dhcp == QLatin1String("false"))
            m_ui->RadioStaticIp->setChecked(true);
        if (m_ui->RadioDHCP->isChecked())
            m_ui->grBoxIp->setEnabled(false);
        qDebug() << "Possible CGI command";
    }
    // Runs for both outcomes of an answered probe, re-enabling the dialog that startStep disabled.
    setEnabled(true);
}

void HitronNetworkSetup::replyFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    // Stale replies, whether aborted or superseded by a later sendCgi, are only logged.
    if (reply != m_pendingReply) {
        qDebug() << "Reply finished";
        return;
    }
    m_pendingReply = nullptr;
    const bool failed = reply->error() != QNetworkReply::NoError;
    const QByteArray body = reply->readAll();
    switch (m_step) {
    case CgiProbe:
        m_step = Idle;
        m_timer->stop();
        setBusy(false);
        probeAnswered(failed ? QByteArray() : body);
        break;
    case Reboot:
        // A CGI reboot succeeds on any error-free reply; its body is not checked.
        endStepWith(!failed);
        break;
    case DhcpRequest:
    case StaticRequest:
        // Only the exact status text means the change was taken.
        endStepWith(!failed && body.toLower() == "res=200");
        break;
    default:
        // Idle lands here, for example the reply to the reboot that showChangeResult sends after
        // the step has already ended.
        qDebug() << "Reply finished";
        break;
    }
}

void HitronNetworkSetup::handleResponse()
{
    while (m_socket->hasPendingDatagrams()) {
        // The buffer is one frame long: a longer datagram is cut to kFrameSize, and a shorter one
        // is truncated to its real size below.
        QByteArray datagram(hitron::kFrameSize, '\0');
        const qint64 size = m_socket->readDatagram(datagram.data(), datagram.size());
        if (size < 0)
            return;
        datagram.truncate(int(size));
        const auto answer = hitron::parseAnswer(datagram);
        if (!answer)
            continue;
        qDebug() << "Name:" << answer->name << "MAC:" << answer->mac << "IP:" << answer->ip;
        if (answer->command == hitron::SetAnswer)
            qDebug() << "Response SET_IP:";
        else if (answer->command == hitron::RebootAnswer)
            qDebug() << "Response REBOOT:";
        else
            qDebug() << "Response command: " << answer->command;

        // Only this device's answer to what was sent ends the step: other devices answer their own dialogs, and a
        // device echoes our own broadcast back.
        if (answer->mac.compare(m_found.mac, Qt::CaseInsensitive) != 0)
            continue;
        // In CGI mode a UDP reboot answer does not count, since the HTTP reply decides. A
        // DhcpRequest ends only through its HTTP reply or the timer.
        const bool expected = (m_step == StaticRequest && answer->command == hitron::SetAnswer) ||
                              (m_step == Reboot && !m_cgi && answer->command == hitron::RebootAnswer);
        if (expected) {
            endStepWith(true);
            return;
        }
    }
}

void HitronNetworkSetup::timeoutResponse()
{
    cancelPendingReply();
    // A probe timeout means no CGI: the dialog stays in UDP-only mode with the extra controls
    // hidden.
    if (m_step == CgiProbe) {
        m_step = Idle;
        setBusy(false);
        m_cgi = false;
        setEnabled(true);
        qDebug() << "Impossible CGI command";
        return;
    }
    // A timeout while Idle does nothing.
    if (m_step == Reboot || m_step == DhcpRequest || m_step == StaticRequest)
        endStepWith(false);
}

void HitronNetworkSetup::sslError(QNetworkReply* reply, const QList<QSslError>& errors)
{
    qDebug() << "SSL error:" << errors;
    if (reply != m_pendingReply)
        return;
    // The certificate is not accepted, so the request fails; the step ends here.
    m_timer->stop();
    // A refused certificate during the probe is treated like no CGI, as for a probe timeout.
    if (m_step == CgiProbe) {
        cancelPendingReply();
        m_step = Idle;
        setBusy(false);
        m_cgi = false;
        setEnabled(true);
        return;
    }
    // Other steps end as failures through the timeout path, which also aborts the reply.
    timeoutResponse();
}

void HitronNetworkSetup::endStepWith(bool success)
{
    m_timer->stop();
    cancelPendingReply();
    // The step is copied and reset to Idle before any result is shown, so a reply, datagram or
    // timeout arriving afterwards finds Idle and cannot end the step again.
    const int step = m_step;
    m_step = Idle;
    setBusy(false);
    if (step == Reboot)
        showRebootResult(success);
    else
        showChangeResult(Step(step), success);
}

void HitronNetworkSetup::showRebootResult(bool success)
{
    showResult(success, QStringLiteral("Successful reboot."), QStringLiteral("Failed to reboot."));
    // A failed reboot re-enables the dialog for another try; on success it pauses kAfterRebootMs
    // (scaled) and then closes.
    if (!success) {
        setEnabled(true);
        return;
    }
    setBusy(true);
    QCoreApplication::processEvents();
    pause(this, scaled(kAfterRebootMs));
    close();
    setBusy(false);
}

void HitronNetworkSetup::showChangeResult(Step step, bool success)
{
    if (step == DhcpRequest)
        showResult(success, QStringLiteral("Successful DHCP."), QStringLiteral("Failed DHCP."));
    else
        showResult(success, QStringLiteral("Successful Static IP."), QStringLiteral("Failed Static IP."));
    if (!success) {
        setEnabled(true);
        return;
    }
    // The change takes effect after a reboot, whose answer is not awaited.
    setBusy(true);
    // The result is ignored: in CGI mode the reboot's HTTP reply arrives with the step Idle, and
    // in UDP mode its answer matches no expected step.
    sendReboot();
    pause(this, scaled(kBeforeFollowUpMs));
    QCoreApplication::processEvents();
    // Unscaled, a DHCP change waits 500 + 8000 ms before closing and a static one 500 + 5300 ms.
    pause(this, scaled(step == DhcpRequest ? kAfterDhcpMs : kAfterStaticMs));
    close();
    setBusy(false);
}

void HitronNetworkSetup::factoryDefault()
{
    if (!confirmFactoryReset(m_found.name, m_found.mac))
        return;
    // The target is the IP field as typed, not the discovered address, with the login fields
    // carried in the URL. The request always uses plain HTTP, whatever httpsEnabled says, and it
    // blocks in awaitReply instead of using m_timer.
    const QUrl url = dialogrequests::withCredentials(
        QUrl(QStringLiteral("http://%1/system/default.php").arg(plainAddress(m_ui->IP->text()))),
        m_ui->Username->text(), m_ui->Password->text());
    QNetworkReply* reply = m_factoryManager->get(dialogrequests::request(url));
    setBusy(true);
    const bool finished = dialogrequests::awaitReply(this, reply, 0, scaled(kFactoryResetTimeoutMs));
    setBusy(false);
    QString failure;
    // A reply still running after the timeout is aborted, and the failure text is set here.
    if (!finished) {
        reply->abort();
        failure = QStringLiteral("the device did not answer in time");
    } else {
        failure = dialogrequests::failureOf(reply);
        // An error-free reply whose lowercased body lacks res=200 still counts as a failure.
        if (failure.isEmpty() && !reply->readAll().toLower().contains("res=200"))
            failure = QStringLiteral("the device did not confirm the reset");
    }
    if (!failure.isEmpty()) {
        MessageBoxContent box;
        box.icon = QMessageBox::Warning;
        box.text = QStringLiteral("Failed to restore the default configuration: %1.").arg(failure);
        // Plain text keeps the failure reason from being read as markup.
        box.textFormat = Qt::PlainText;
        MessageBoxes::exec(box);
        return;
    }
    MessageBoxContent box;
    box.icon = QMessageBox::Information;
    box.text = QStringLiteral("<h3>Success to restore\n</h3><h3>Device will restart</h3>");
    box.styleSheet = MessageBoxes::kCentredParagraphs;
    MessageBoxes::exec(box);
    close();
}

void HitronNetworkSetup::replyFactoryDefault(QNetworkReply* reply)
{
    // peek, unlike readAll, leaves the data unread.
    qDebug() << reply->peek(reply->bytesAvailable());
    reply->deleteLater();
}
