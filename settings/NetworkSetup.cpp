/*
 * Edits the name and addressing of a camera that speaks the text protocol. fillData loads the
 * discovered record and firmware version. applyData validates the form, stops when nothing
 * changed, builds a set message and broadcasts it from every local IPv4 address. For firmware
 * older than the reference version the user must first agree to a reboot. requestReboot can send
 * that reboot over HTTP only when the camera moves from DHCP to a static address, the one case
 * where its new address is known.
 */
#include "settings/NetworkSetup.h"

#include "discovery/DatagramSender.h"
#include "platform/LocalWait.h"
#include "protocols/TextProtocol.h"
#include "settings/AddressValidation.h"
#include "settings/DialogSupport.h"
#include "ui/MessageBoxes.h"
#include "ui/Resources.h"
#include "ui_NetworkSetup.h"

#include <QApplication>
#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace dialogsupport;

namespace {

// The reference for rebootRequired, compared component by component as integers.
const QString kReferenceVersion = QStringLiteral("2.6.0821");

void information(const QString& title, const QString& text, const QString& windowIcon)
{
    MessageBoxContent box;
    box.icon = QMessageBox::Information;
    box.title = title;
    box.text = text;
    box.windowIcon = QIcon(windowIcon);
    MessageBoxes::exec(box);
}

} // namespace

NetworkSetup::NetworkSetup(QWidget* parent) : QDialog(parent), m_ui(new Ui::NetworkSetup)
{
    loadScoutrixResources();
    m_ui->setupUi(this);
    setWindowIcon(QIcon(kWindowIcon));
    connect(m_ui->applyButton, &QPushButton::clicked, this, &NetworkSetup::applyData);
    connect(m_ui->dhcpRadio, &QRadioButton::clicked, this, &NetworkSetup::setDHCP);
    connect(m_ui->staticRadio, &QRadioButton::clicked, this, &NetworkSetup::setDHCP);
    connect(m_ui->gotoSite, &QPushButton::clicked, this, &NetworkSetup::gotoSite);
    setAddressMask({m_ui->ipAddress, m_ui->netMask, m_ui->Gateway});
    makeApplyTheDefault(this, m_ui->applyButton);
    prefillPageLogin(commonFields());
}

CommonFields NetworkSetup::commonFields() const
{
    return {m_ui->cameraName, m_ui->macAddress, m_ui->ipAddress, m_ui->netMask,
            m_ui->Gateway,    m_ui->username,   m_ui->password};
}

NetworkSetup::~NetworkSetup()
{
    delete m_ui;
}

void NetworkSetup::fillData(const camInfo& record, const QString& user, const QString& password, const QString& version)
{
    m_found = record;
    m_version = version;
    fillCommonFields(commonFields(), record, user, password);
    // The filled addresses are kept so that choosing DHCP puts them back instead of any later
    // edits.
    m_filledIp = m_ui->ipAddress->text();
    m_filledNetmask = m_ui->netMask->text();
    m_filledGateway = m_ui->Gateway->text();
    // Any dhcp text other than true, empty included, shows the static choice.
    const bool dhcp = record.dhcp == QLatin1String("true");
    m_ui->dhcpRadio->setChecked(dhcp);
    m_ui->staticRadio->setChecked(!dhcp);
    for (QLineEdit* edit : {m_ui->ipAddress, m_ui->netMask, m_ui->Gateway})
        edit->setEnabled(!dhcp);
}

bool NetworkSetup::rebootRequired(const QString& version)
{
    const QStringList camera = version.split(QLatin1Char('.'));
    const QStringList reference = kReferenceVersion.split(QLatin1Char('.'));
    // Returns true at the first component of the camera version that is numerically lower than the
    // reference's. For example, 2.5.1200 stops at 5 < 6 and gives true, while 2.6.0900 passes
    // every comparison and gives false. Components beyond the shorter list are not compared, and
    // non-numeric text reads as 0.
    for (int i = 0; i < camera.size() && i < reference.size(); ++i) {
        if (camera.at(i).toInt() < reference.at(i).toInt())
            return true;
    }
    return false;
}

void NetworkSetup::setDHCP()
{
    const bool dhcp = m_ui->dhcpRadio->isChecked();
    for (QLineEdit* edit : {m_ui->ipAddress, m_ui->netMask, m_ui->Gateway})
        edit->setEnabled(!dhcp);
    // Switching to DHCP restores the filled addresses, so edits made under static do not go into
    // the message.
    if (dhcp) {
        m_ui->ipAddress->setText(m_filledIp);
        m_ui->netMask->setText(m_filledNetmask);
        m_ui->Gateway->setText(m_filledGateway);
    }
}

void NetworkSetup::gotoSite()
{
    // Text-protocol replies announce their web port as http_port; the second copy is often empty.
    openWebsite(this, m_ui->ipAddress->text(), m_found.webPort.isEmpty() ? m_found.httpPort : m_found.webPort);
}

bool NetworkSetup::unchanged() const
{
    // A dhcp value other than true or false never counts as the same mode, so the form is then
    // always treated as changed.
    const bool sameMode = (m_found.dhcp == QLatin1String("true") && m_ui->dhcpRadio->isChecked()) ||
                          (m_found.dhcp == QLatin1String("false") && m_ui->staticRadio->isChecked());
    // Compares the plain addresses read at apply time with the discovered record; the MAC is not
    // part of the test.
    return m_requested.name == m_found.name && m_requested.ip == m_found.ip && m_requested.netmask == m_found.netmask &&
           m_requested.gateway == m_found.gateway && sameMode;
}

void NetworkSetup::applyData()
{
    if (warnImproperAddresses({m_ui->ipAddress->text(), m_ui->netMask->text(), m_ui->Gateway->text(), {}, {}},
                              QStringLiteral("Improper Network Configuration"), kBoxWindowIcon))
        return;
    WaitCursor cursor;
    m_requested.name = m_ui->cameraName->text();
    m_requested.mac = m_ui->macAddress->text();
    m_requested.ip = plainAddress(m_ui->ipAddress->text());
    m_requested.netmask = plainAddress(m_ui->netMask->text());
    m_requested.gateway = plainAddress(m_ui->Gateway->text());
    m_user = m_ui->username->text();
    m_password = m_ui->password->text();

    // When nothing differs from discovery, the user is told and the dialog closes without sending.
    if (unchanged()) {
        information(QStringLiteral("No Changes Made"), QStringLiteral("No changes were applied to the camera."),
                    QStringLiteral(":/icons/qv-window-logo.png"));
        cursor.restore();
        close();
        return;
    }

    textproto::SetRequest request;
    request.mac = m_found.mac;
    request.name = m_requested.name;
    request.dhcp = m_ui->dhcpRadio->isChecked();
    request.ip = m_requested.ip;
    request.netmask = m_requested.netmask;
    request.gateway = m_requested.gateway;
    // Credentials go into the message only when the discovered record carried a nonce.
    request.withCredentials = m_found.hasNonce;
    request.user = m_user;
    request.password = m_password;
    // The check runs before any reboot question or send. A known field key is mapped to its label,
    // and any other key is shown as it stands.
    if (const auto field = textproto::fieldBreakingMessage(request)) {
        cursor.restore();
        MessageBoxContent box;
        box.icon = QMessageBox::Warning;
        box.title = QStringLiteral("Improper Network Configuration");
        box.text = QStringLiteral("The %1 may not contain \"&\" or \"=\" or characters outside Latin-1: the camera "
                                  "would read them as settings of their own. Nothing was sent.")
                       .arg(*field == QLatin1String("name")   ? QStringLiteral("Camera Name")
                            : *field == QLatin1String("user") ? QStringLiteral("Login Username")
                            : *field == QLatin1String("pass") ? QStringLiteral("Login Password")
                                                              : *field);
        box.textFormat = Qt::PlainText;
        box.windowIcon = QIcon(kBoxWindowIcon);
        MessageBoxes::exec(box);
        return;
    }

    // Declining the reboot cancels the whole change and leaves the dialog open.
    if (rebootRequired(m_version)) {
        MessageBoxContent question;
        question.icon = QMessageBox::Question;
        question.title = QStringLiteral("Reboot Required");
        question.text = QStringLiteral("This camera requires a reboot in order for any changes to take effect and to "
                                       "display in the application. Continue?");
        question.buttons = QMessageBox::Yes | QMessageBox::No;
        question.windowIcon = QIcon(QStringLiteral(":/icons/qv-window-logo.png"));
        if (MessageBoxes::exec(question) != QMessageBox::Yes) {
            information(QStringLiteral("Change Canceled"), QStringLiteral("No changes were applied to the camera."),
                        QStringLiteral(":/icons/qv-window-logo.png"));
            return;
        }
        m_rebootWanted = true;
    }

    const QByteArray message = textproto::buildSetMessage(request);
    // Goes from and to kPort on every local IPv4 address; zero datagrams sent means there was no
    // usable address.
    if (datagrams::broadcastFromEach(allLocalIpv4Addresses(), kPort, kPort, message) == 0) {
        cursor.restore();
        warnNotSent(kNoAddressToSendFrom);
        return;
    }

    if (m_rebootWanted) {
        // Waits m_rebootWaitMs before asking for the reboot; the dialog closes in both branches.
        pause(this, m_rebootWaitMs);
        requestReboot();
    } else {
        information(QStringLiteral("Changes Made"),
                    QStringLiteral("Changes made. The camera will restart and should appear in the application "
                                   "momentarily."),
                    kBoxWindowIcon);
    }
    cursor.restore();
    close();
}

void NetworkSetup::requestReboot()
{
    // Only when a DHCP camera moves to a static address does the dialog know where the camera will
    // be, so the reboot CGI goes to the requested IP; otherwise the user is told to reboot by
    // hand.
    if (m_found.dhcp == QLatin1String("true") && m_ui->staticRadio->isChecked()) {
        // The request may outlive the dialog: the application owns its manager and the answer to the camera's
        // challenge carries its own copy of the credentials.
        auto* manager = new QNetworkAccessManager(qApp);
        connect(manager, &QNetworkAccessManager::authenticationRequired, manager,
                [user = m_user, password = m_password](QNetworkReply*, QAuthenticator* authenticator) {
                    authenticator->setUser(user);
                    authenticator->setPassword(password);
                });
        // The dialog closes on the reply only while it still exists, and the manager deletes
        // itself after its one request.
        connect(manager, &QNetworkAccessManager::finished, this, &NetworkSetup::replyFinished);
        connect(manager, &QNetworkAccessManager::finished, manager, &QObject::deleteLater);
        manager->get(QNetworkRequest(QUrl(QStringLiteral("http://%1/cgi-bin/reboot.cgi").arg(m_requested.ip))));
        information(QStringLiteral("Changes Made"),
                    QStringLiteral("Changes made. The camera will restart and should appear in the application "
                                   "momentarily."),
                    kBoxWindowIcon);
    } else {
        information(QStringLiteral("Manual Reboot Required"),
                    QStringLiteral("Changes successfully made. The application, however, could not connect to the "
                                   "camera to reboot it. A manual reboot is required."),
                    kBoxWindowIcon);
    }
}

void NetworkSetup::replyFinished(QNetworkReply* reply)
{
    // The reply is freed later because this runs inside its finished signal.
    reply->deleteLater();
    close();
}

void NetworkSetup::on_cancelButton_clicked()
{
    close();
}
