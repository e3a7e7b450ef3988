/*
 * Settings dialog for a camera configured through HTTP GETs. Apply checks the addresses, sends
 * /config/network.cgi with a query built from the form, waits for the answer, then fires
 * /config/system_reboot.cgi and closes; Reboot sends only the reboot. Every request goes through
 * one QNetworkAccessManager parented to the application, which answers the device's challenges
 * from the opener's credential strings or the edits. The reboot reply is kept in m_pendingReboot
 * so that the destructor can keep the manager and a copy of the login alive until that reply
 * finishes.
 */
#include "settings/EtroNetworkSetup.h"

#include "discovery/NetworkContext.h"
#include "platform/HostCommands.h"
#include "protocols/Ipv4Text.h"
#include "settings/DialogRequests.h"
#include "settings/DialogSupport.h"
#include "ui/MessageBoxes.h"
#include "ui/Resources.h"
#include "ui_EtroNetworkSetup.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace dialogsupport;

EtroNetworkSetup::EtroNetworkSetup(QWidget* parent) : QDialog(parent), m_ui(new Ui::EtroNetworkSetup)
{
    loadScoutrixResources();
    m_ui->setupUi(this);
    setWindowIcon(QIcon(kWindowIcon));
    setAddressMask({m_ui->IP, m_ui->NetMask, m_ui->Gateway, m_ui->PrimaryDNS, m_ui->DNS_Server});
    // toggled, not clicked, is used so the groups follow the setChecked calls in fillData as well
    // as user clicks.
    connect(m_ui->RadioStaticIp, &QRadioButton::toggled, m_ui->grBoxIp, &QWidget::setEnabled);
    connect(m_ui->RadioPPPoE, &QRadioButton::toggled, m_ui->grBoxPppoe, &QWidget::setEnabled);
    connect(m_ui->radioBtnManualDns, &QRadioButton::toggled, m_ui->DNS_Server, &QWidget::setEnabled);
    // textEdited fires only on typing, not on setText, so filling the edits never writes back to
    // the opener.
    connect(m_ui->Username, &QLineEdit::textEdited, this, &EtroNetworkSetup::finishedAuthEdit);
    connect(m_ui->Password, &QLineEdit::textEdited, this, &EtroNetworkSetup::finishedAuthEdit);
    makeApplyTheDefault(this, m_ui->applyChanges);
    m_ui->Username->setText(networkContext().loginUser);
    m_ui->Password->setText(networkContext().loginPassword);

    // The manager outlives the dialog, so that a reboot request sent as the dialog closes still gets its answer;
    // it answers the device's challenge with its own copy of the login.
    m_manager = new QNetworkAccessManager(qApp);
    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this, &EtroNetworkSetup::provideAuth);
    connect(m_manager, &QNetworkAccessManager::finished, this, &EtroNetworkSetup::replyFinished);
}

EtroNetworkSetup::~EtroNetworkSetup()
{
    // Only an unfinished reboot keeps the manager. This dialog's slots are cut off, a lambda
    // holding copies of the credentials answers any further challenge, and the manager deletes
    // itself when the reply ends.
    if (m_pendingReboot && !m_pendingReboot->isFinished()) {
        // The credentials are copied now, because the lambda outlives this dialog and cannot read
        // its pointers.
        const QString user = m_user ? *m_user : QString();
        const QString password = m_password ? *m_password : QString();
        disconnect(m_manager, nullptr, this, nullptr);
        connect(m_manager, &QNetworkAccessManager::authenticationRequired, m_manager,
                [user, password](QNetworkReply*, QAuthenticator* auth) {
                    auth->setUser(user);
                    auth->setPassword(password);
                });
        connect(m_pendingReboot, &QNetworkReply::finished, m_manager, &QObject::deleteLater);
    } else {
        m_manager->deleteLater();
    }
    delete m_ui;
}

void EtroNetworkSetup::setPausesForTesting(int afterSetMs, int afterRebootMs)
{
    m_afterSetMs = afterSetMs;
    m_afterRebootMs = afterRebootMs;
}

void EtroNetworkSetup::fillData(const camInfo& record, QString* user, QString* password)
{
    m_found = record;
    m_user = user;
    m_password = password;
    m_ui->CamName->setText(record.name);
    m_ui->MacAddress->setText(record.mac);
    m_ui->MacAddress->setReadOnly(true);
    m_ui->IP->setText(record.ip);
    m_ui->NetMask->setText(record.netmask);
    m_ui->Gateway->setText(record.gateway);
    m_ui->Username->setText(*user);
    m_ui->Password->setText(*password);
    const bool dhcp = record.dhcp == QLatin1String("true");
    m_ui->RadioDHCP->setChecked(dhcp);
    m_ui->RadioStaticIp->setChecked(!dhcp);
    m_ui->grBoxIp->setEnabled(!dhcp);
    m_ui->RadioPPPoE->hide();
    m_ui->grBoxPppoe->hide();
    // Shrinks the height to fit what remains visible.
    resize(width(), minimumSizeHint().height()); // no room left where the hidden PPPoE group was
    m_ui->PrimaryDNS->setText(record.dns);
    m_ui->PPP_ID->setText(record.pppUser);
    m_ui->PPP_Password->setText(record.pppPassword);
    m_ui->PPP_Service->setText(record.pppService);
    m_ui->PPP_MTU->setText(QString::number(record.mtu));
    m_ui->radioBtnManualDns->setChecked(record.manualDns != 0);
    m_ui->radioBtnAutoDns->setChecked(record.manualDns == 0);
    m_ui->DNS_Server->setEnabled(record.manualDns != 0);
    m_ui->DNS_Server->setText(record.dnsServer);
    m_ui->IP->setFocus();
}

void EtroNetworkSetup::finishedAuthEdit()
{
    // Keeps the opener's strings in step with every keystroke, so provideAuth and later dialogs
    // see the current login.
    if (m_user)
        *m_user = m_ui->Username->text();
    if (m_password)
        *m_password = m_ui->Password->text();
}

void EtroNetworkSetup::provideAuth(QNetworkReply*, QAuthenticator* auth)
{
    // The opener's strings take precedence over the edits; the edits serve only when no pointer
    // was given.
    auth->setUser(m_user ? *m_user : m_ui->Username->text());
    auth->setPassword(m_password ? *m_password : m_ui->Password->text());
}

bool EtroNetworkSetup::validateInputs()
{
    return warnImproperAddresses({m_ui->IP->text(), m_ui->NetMask->text(), m_ui->Gateway->text(),
                                  m_ui->PrimaryDNS->text(), m_ui->DNS_Server->text()});
}

QString EtroNetworkSetup::networkQuery() const
{
    QString query = QStringLiteral("dhcp=");
    // With neither DHCP nor static checked, the query starts "dhcp=" with no value.
    if (m_ui->RadioDHCP->isChecked())
        query += QStringLiteral("on");
    else if (m_ui->RadioStaticIp->isChecked())
        query += QStringLiteral("off");
    // Masked edits hold only digits and dots; a blank DNS edit ("...") is sent empty.
    const QString dns = isBlankAddress(m_ui->PrimaryDNS->text()) ? QString() : plainAddress(m_ui->PrimaryDNS->text());
    query += QStringLiteral("&ip=") + plainAddress(m_ui->IP->text());
    query += QStringLiteral("&netmask=") + plainAddress(m_ui->NetMask->text());
    query += QStringLiteral("&gateway=") + plainAddress(m_ui->Gateway->text());
    query += QStringLiteral("&dns1=") + dns;
    return query;
}

QNetworkReply* EtroNetworkSetup::get(const QString& pathAndQuery)
{
    // The record's ip is used as stored; only the form's addresses go through plainAddress.
    const QUrl url(QStringLiteral("http://") + m_found.ip + pathAndQuery);
    return m_manager->get(dialogrequests::request(url));
}

void EtroNetworkSetup::replyFinished(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError)
        qDebug() << "Etrovision response error:" << reply->error();
    // peek leaves the body in the reply, so failureOf and other readers still see it.
    const QByteArray body = reply->peek(reply->bytesAvailable());
    if (!body.isEmpty())
        qDebug() << "Etrovision response:" << body;
}

QString EtroNetworkSetup::failureAfter(QNetworkReply* reply, int minimumMs)
{
    // The limit is the transfer timeout plus the minimum pause, so a long pause after the set does
    // not eat into the transfer time. An unfinished reply is aborted so that failureOf reports it.
    if (!dialogrequests::awaitReply(this, reply, minimumMs, dialogrequests::kTransferTimeoutMs + minimumMs))
        reply->abort();
    const QString failure = dialogrequests::failureOf(reply);
    // deleteLater, because the manager's finished signal may still deliver this reply to
    // replyFinished.
    reply->deleteLater();
    return failure;
}

void EtroNetworkSetup::tellFailure(const QString& what, const QString& failure)
{
    MessageBoxContent box;
    box.icon = QMessageBox::Warning;
    box.title = QStringLiteral("Camera Settings");
    box.text = QStringLiteral("%1 failed: %2.").arg(what, failure);
    box.textFormat = Qt::PlainText;
    box.windowIcon = QIcon(kBoxWindowIcon);
    MessageBoxes::exec(box);
}

void EtroNetworkSetup::on_applyChanges_clicked()
{
    if (validateInputs())
        return;
    WaitCursor cursor;
    QNetworkReply* reply = get(QStringLiteral("/config/network.cgi?%1").arg(networkQuery()));
    qDebug() << "Send etro network settings:" << reply->url().toString();
    const QString failure = failureAfter(reply, m_afterSetMs);
    if (!failure.isEmpty()) {
        // The cursor is restored before the box so the warning is not shown under a wait cursor.
        cursor.restore();
        tellFailure(QStringLiteral("Sending the network settings"), failure);
        return;
    }
    // The reboot answer is not awaited; m_pendingReboot lets the destructor keep the manager until
    // it arrives.
    sendRebootCommand();
    cursor.restore();
    close();
}

void EtroNetworkSetup::sendRebootCommand()
{
    m_pendingReboot = get(QStringLiteral("/config/system_reboot.cgi"));
}

void EtroNetworkSetup::on_Reboot_clicked()
{
    WaitCursor cursor;
    sendRebootCommand();
    QNetworkReply* reboot = m_pendingReboot;
    // A device that is slow to answer is left to finish on its own once the dialog has closed.
    if (dialogrequests::awaitReply(this, reboot, m_afterRebootMs, m_afterRebootMs)) {
        // Once finished, the reply is no longer pending, so the destructor deletes the manager at
        // once. failureAfter with 0 then returns without waiting.
        m_pendingReboot = nullptr;
        const QString failure = failureAfter(reboot, 0);
        if (!failure.isEmpty()) {
            cursor.restore();
            tellFailure(QStringLiteral("The reboot request"), failure);
            return;
        }
    }
    cursor.restore();
    close();
}

void EtroNetworkSetup::on_gotoSite_clicked()
{
    // Unlike websiteUrl, this always writes the port and uses the stored ip as it stands.
    hostCommands().openUrl(QUrl(QStringLiteral("http://%1:%2/").arg(m_found.ip, m_found.httpPort)));
    close();
}

void EtroNetworkSetup::on_Cancel_clicked()
{
    close();
}
