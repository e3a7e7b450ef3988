/*
 * Runs the settings dialog for one scanned device. The form is filled from a scan record, checked,
 * and then either its address settings or a factory reset are built into a message that
 * sendToGroup multicasts to the configuration group from each local address. A reboot goes instead
 * as an HTTP GET with the form's credentials through the dialog's own network manager, whose
 * finished signal lands in replyFinished. While that request runs, the dialog is disabled and one
 * busy cursor is pushed; m_busy tracks it so that replyFinished or the destructor pops it once.
 * Every box goes through MessageBoxes::exec, so a test interceptor can catch it.
 */
#include "settings/tvtNetworkSetup.h"

#include "discovery/DatagramSender.h"
#include "discovery/NetworkContext.h"
#include "platform/HostCommands.h"
#include "protocols/Ipv4Text.h"
#include "protocols/TvtConfig.h"
#include "settings/AddressValidation.h"
#include "settings/DialogRequests.h"
#include "settings/DialogSupport.h"
#include "ui/MessageBoxes.h"
#include "ui/Resources.h"
#include "ui_tvtNetworkSetup.h"

#include <QApplication>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace dialogsupport;

namespace {

// Heading put in front of the gateway remark when the shared address check found nothing, so the
// remark never shows without a heading.
const QString kImproperHead = QStringLiteral("<p>Improper configurations for the following settings: \n\n</p>");

// Shows a box with centred paragraphs through MessageBoxes::exec, so an installed interceptor sees
// it like every other box here.
void centredBox(QMessageBox::Icon icon, const QString& text)
{
    MessageBoxContent box;
    box.icon = icon;
    box.text = text;
    box.styleSheet = MessageBoxes::kCentredParagraphs;
    MessageBoxes::exec(box);
}

QString thirdOctet(const QString& address)
{
    return address.split(QLatin1Char('.')).value(2);
}

} // namespace

// The network manager is parented to the dialog, so it is deleted with it.
tvtNetworkSetup::tvtNetworkSetup(QWidget* parent)
    : QDialog(parent), m_ui(new Ui::tvtNetworkSetup), m_manager(new QNetworkAccessManager(this))
{
    loadScoutrixResources();
    m_ui->setupUi(this);
    setWindowIcon(QIcon(kWindowIcon));
    // Input masks go on the three address fields, the same three that the DHCP choice disables.
    setAddressMask({m_ui->IP_TVT, m_ui->NetMask_TVT, m_ui->Gateway_TVT});
    // Credentials start as the page login from the shared network context; the reboot reads both
    // fields back, the apply reads only the password.
    m_ui->Username_TVT->setText(networkContext().loginUser);
    m_ui->Password_TVT->setText(networkContext().loginPassword);
    connect(m_ui->RadioStaticIp_TVT, &QRadioButton::clicked, this, &tvtNetworkSetup::clickedStatic);
    connect(m_ui->RadioDHCP_TVT, &QRadioButton::clicked, this, &tvtNetworkSetup::clickedDHCP);
    connect(m_ui->Cancel_TVT, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->gotoSite_TVT, &QPushButton::clicked, this, &tvtNetworkSetup::clickedSite);
    connect(m_ui->applyChanges_TVT, &QPushButton::clicked, this, &tvtNetworkSetup::clickedApply);
    connect(m_ui->reset_TVT, &QPushButton::clicked, this, &tvtNetworkSetup::clickedReset);
    connect(m_ui->reboot_TVT, &QPushButton::clicked, this, &tvtNetworkSetup::clickedReboot);
    // Every reply of this manager lands in replyFinished; only clickedReboot makes requests here.
    connect(m_manager, &QNetworkAccessManager::finished, this, &tvtNetworkSetup::replyFinished);
    makeApplyTheDefault(this, m_ui->applyChanges_TVT);
}

tvtNetworkSetup::~tvtNetworkSetup()
{
    // Replies still running are aborted with their manager, after the form is gone: they must not reach it.
    disconnect(m_manager, nullptr, this, nullptr);
    // Pops the busy cursor that clickedReboot pushed when the dialog goes before its reply
    // arrives; the flag keeps the override stack balanced.
    if (m_busy)
        QApplication::restoreOverrideCursor();
    delete m_ui;
}

// The pointer is kept for clickedSite and clickedReboot, which read ip and webPort through it, so
// the record must stay alive.
void tvtNetworkSetup::fillData(const camInfo* record)
{
    m_record = record;
    m_ui->CamName_TVT->setText(record->name);
    m_ui->IP_TVT->setText(record->ip);
    m_ui->Gateway_TVT->setText(record->gateway);
    m_ui->MAC_TVT->setText(record->mac);
    m_ui->NetMask_TVT->setText(record->netmask);
    // Only the exact text "true" means DHCP; any other value, including an empty one, selects a
    // static address.
    const bool dhcp = record->dhcp == QLatin1String("true");
    m_ui->RadioDHCP_TVT->setChecked(dhcp);
    m_ui->RadioStaticIp_TVT->setChecked(!dhcp);
    // setChecked does not emit clicked, so the handlers are called directly to set the enabled
    // state of the address fields.
    if (dhcp)
        clickedDHCP(true);
    else
        clickedStatic(true);
}

void tvtNetworkSetup::clickedDHCP(bool on)
{
    // With DHCP on, the address fields are disabled; clickedStatic does the reverse, and each uses
    // the clicked state it is given.
    for (QLineEdit* edit : {m_ui->IP_TVT, m_ui->Gateway_TVT, m_ui->NetMask_TVT})
        edit->setEnabled(!on);
}

void tvtNetworkSetup::clickedStatic(bool on)
{
    for (QLineEdit* edit : {m_ui->IP_TVT, m_ui->Gateway_TVT, m_ui->NetMask_TVT})
        edit->setEnabled(on);
}

void tvtNetworkSetup::clickedSite()
{
    // Without a record nothing is opened, but the dialog still closes.
    if (m_record)
        hostCommands().openUrl(QUrl(QStringLiteral("http://%1:%2/").arg(m_record->ip, m_record->webPort)));
    close();
}

// Returns true after one warning box when something is wrong, and false when the form may be sent,
// so callers stop on true; an empty message means no check found anything.
bool tvtNetworkSetup::validateInputs()
{
    QString message = improperConfigurationMessage(
        {m_ui->IP_TVT->text(), m_ui->NetMask_TVT->text(), m_ui->Gateway_TVT->text(), {}, {}});
    if (thirdOctet(m_ui->IP_TVT->text()) != thirdOctet(m_ui->Gateway_TVT->text())) {
        if (message.isEmpty())
            message = kImproperHead;
        message += QStringLiteral("<p>Please check IP address and Gateway\n<p>");
    }
    if (message.isEmpty())
        return false;
    centredBox(QMessageBox::Warning, message);
    return true;
}

std::optional<QByteArray> tvtNetworkSetup::macBytesOrWarn() const
{
    // tvt::macBytes gives no value when the text does not parse; the box uses plain text so the
    // typed input shows literally.
    const auto bytes = tvt::macBytes(m_ui->MAC_TVT->text());
    if (!bytes) {
        MessageBoxContent box;
        box.icon = QMessageBox::Warning;
        box.text = QStringLiteral("The MAC address %1 is not six hexadecimal pairs. Nothing was sent.")
                       .arg(m_ui->MAC_TVT->text());
        box.textFormat = Qt::PlainText;
        MessageBoxes::exec(box);
    }
    return bytes;
}

bool tvtNetworkSetup::sendToGroup(const QByteArray& message)
{
    // The call returns how many local addresses the datagram left from; zero means it went nowhere
    // and the user is told.
    if (datagrams::multicastFromEachLocalAddress(QHostAddress(QString::fromLatin1(tvt::kConfigGroup)), tvt::kConfigPort,
                                                 message) > 0)
        return true;
    warnNotSent(kNoAddressToSendFrom);
    return false;
}

// Checks run in this order, and the first to fail shows its own box and sends nothing: address
// form, Latin-1 password, password length, MAC.
void tvtNetworkSetup::clickedApply()
{
    if (validateInputs())
        return;
    const QString password = m_ui->Password_TVT->text();
    if (!tvt::isLatin1(password)) {
        MessageBoxContent box;
        box.icon = QMessageBox::Warning;
        box.title = QStringLiteral("Input Too Long");
        box.text = QStringLiteral("The password may hold Latin-1 characters only. Nothing was sent.");
        box.textFormat = Qt::PlainText;
        MessageBoxes::exec(box);
        return;
    }
    // A true result from warnTooLong means it has already warned, and the apply stops.
    if (warnTooLong(tvt::passwordTooLong(password)))
        return;
    // The MAC bytes are only checked here; the message is built from the MAC text in
    // settings.macText.
    if (!macBytesOrWarn())
        return;
    tvt::AddressSettings settings;
    settings.macText = m_ui->MAC_TVT->text();
    settings.password = password;
    settings.dhcp = m_ui->RadioDHCP_TVT->isChecked();
    settings.ip = plainAddress(m_ui->IP_TVT->text());
    settings.netmask = plainAddress(m_ui->NetMask_TVT->text());
    settings.gateway = plainAddress(m_ui->Gateway_TVT->text());
    // The dialog stays open when no local address could send, so the user can try again.
    if (sendToGroup(tvt::buildSetAddressMessage(settings)))
        close();
}

// The MAC is checked before the confirmation, so the user is never asked to confirm a reset that
// cannot be built.
void tvtNetworkSetup::clickedReset()
{
    const auto mac = macBytesOrWarn();
    if (!mac || !confirmFactoryReset(m_ui->CamName_TVT->text(), m_ui->MAC_TVT->text()))
        return;
    if (!sendToGroup(tvt::buildFactoryResetMessage(*mac)))
        return;
    MessageBoxContent box;
    box.icon = QMessageBox::Information;
    box.title = QStringLiteral("Factory reset");
    // Shown only after the datagram left at least one local address; the dialog then closes.
    box.text = QStringLiteral("Reboot the device to restore the default \nconfiguration within 30 seconds");
    box.styleSheet = MessageBoxes::kCentredParagraphs;
    box.windowIcon = QIcon(kWindowIcon);
    MessageBoxes::exec(box);
    close();
}

void tvtNetworkSetup::clickedReboot()
{
    const QString port = m_record ? m_record->webPort : QString();
    // The address comes from the form, not the record, so the address currently typed is the one
    // asked to reboot.
    const QUrl url = dialogrequests::withCredentials(
        QUrl(QStringLiteral("http://%1:%2/Reboot").arg(plainAddress(m_ui->IP_TVT->text()), port)),
        m_ui->Username_TVT->text(), m_ui->Password_TVT->text());
    m_manager->get(dialogrequests::request(url));
    // The dialog stays disabled until replyFinished, so no second request can be started from it
    // meanwhile.
    setEnabled(false);
    // Only the first of overlapping requests pushes the cursor, which matches the single pop in
    // replyFinished and in the destructor.
    if (!m_busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    m_busy = true;
}

void tvtNetworkSetup::replyFinished(QNetworkReply* reply)
{
    // deleteLater frees the reply only after control returns to the event loop, so reading it
    // below is still valid.
    reply->deleteLater();
    QByteArray body = reply->readAll();
    // The body is cut at its first NUL byte, so only the text before it is logged and searched.
    const int zero = body.indexOf('\0');
    if (zero >= 0)
        body.truncate(zero);
    qDebug() << "TVT reboot:" << body;
    if (m_busy)
        QApplication::restoreOverrideCursor();
    m_busy = false;
    setEnabled(true);
    // Both a transport without error and the word "success" in the body are needed; any other
    // answer reports failure, and the dialog closes in either case.
    const bool rebooting = reply->error() == QNetworkReply::NoError && body.contains("success");
    centredBox(QMessageBox::Information,
               rebooting ? QStringLiteral("<h3>Device will reboot</h3>") : QStringLiteral("<h3>Fail to reboot</h3>"));
    close();
}
