/*
 * Edits a binary-protocol device from a form. fillData loads every reported setting, including
 * PPPoE and DDNS, so that unedited values go back unchanged. Apply checks the addresses, the
 * password confirmations and the field lengths before anything is sent. It then broadcasts a
 * set-configuration frame, pauses, broadcasts a reboot frame, pauses again and closes. Every frame
 * uses the sequence given at construction. Each successful broadcast only emits incrementsequence;
 * it does not change m_sequence.
 */
#include "settings/qvNetworkSetup.h"

#include "protocols/Ipv4Text.h"
#include "protocols/QvBinaryProtocol.h"
#include "protocols/QvConfigFrames.h"
#include "settings/AddressValidation.h"
#include "settings/DialogSupport.h"
#include "ui/MessageBoxes.h"
#include "ui/Resources.h"
#include "ui_qvNetworkSetup.h"

#include <QIntValidator>

using namespace dialogsupport;

namespace {
// Index 0 is a DDNS service named by its domain.
const QStringList kDdnsServices = {"dyn.com", "changeip", "dyndns", "eurodyndns", "hn",
                                   "noip",    "ods",      "ovh",    "Regfish",    "tzo"};

// An edit that isBlankAddress reports as blank becomes an empty string rather than its mask text.
// Any other text goes through plainAddress.
QString dnsOrEmpty(const QString& text)
{
    return isBlankAddress(text) ? QString() : plainAddress(text);
}

} // namespace

// The sequence is stored once and put into every frame address this dialog builds.
qvNetworkSetup::qvNetworkSetup(qint32 sequence, QWidget* parent)
    : QDialog(parent), m_ui(new Ui::qvNetworkSetup), m_sequence(sequence)
{
    loadScoutrixResources();
    m_ui->setupUi(this);
    setWindowIcon(QIcon(kWindowIcon));
    setAddressMask({m_ui->IP, m_ui->NetMask, m_ui->Gateway, m_ui->PrimaryDNS, m_ui->AltDNS});
    // Typed port text is limited to 1–65535. An empty edit still converts to 0 in
    // settingsFromForm.
    for (QLineEdit* port :
         {m_ui->CommandPort, m_ui->LivePort, m_ui->AudioPort, m_ui->DownloadPort, m_ui->RecordingPort, m_ui->httpPort})
        port->setValidator(new QIntValidator(1, 65535, port));
    // The dropdown order is the order of kDdnsServices, and the selected index is what is sent as
    // ddnsIndex.
    m_ui->DDNSdropdown->addItems(kDdnsServices);
    for (QRadioButton* radio : {m_ui->RadioDHCP, m_ui->RadioPPPoE, m_ui->RadioStaticIp})
        connect(radio, &QRadioButton::clicked, this, &qvNetworkSetup::setIPconfig);
    connect(m_ui->gotoSite, &QPushButton::clicked, this, &qvNetworkSetup::gotoSite);
    makeApplyTheDefault(this, m_ui->applyChanges);
    prefillPageLogin(commonFields());
}

CommonFields qvNetworkSetup::commonFields() const
{
    return {m_ui->CamName, m_ui->MacAddress, m_ui->IP, m_ui->NetMask, m_ui->Gateway, m_ui->Username, m_ui->Password};
}

qvNetworkSetup::~qvNetworkSetup()
{
    delete m_ui;
}

void qvNetworkSetup::setPausesForTesting(int afterSetMs, int afterRebootMs)
{
    m_afterSetMs = afterSetMs;
    m_afterRebootMs = afterRebootMs;
}

void qvNetworkSetup::fillData(const camInfo& record, const QString& user, const QString& password)
{
    m_found = record;
    fillCommonFields(commonFields(), record, user, password);
    m_ui->PrimaryDNS->setText(record.dns);
    m_ui->AltDNS->setText(record.altDns);
    m_ui->CommandPort->setText(record.commandPort);
    m_ui->LivePort->setText(record.livePort);
    m_ui->AudioPort->setText(record.audioPort);
    m_ui->DownloadPort->setText(record.downloadPort);
    m_ui->RecordingPort->setText(record.recordingPort);
    m_ui->httpPort->setText(record.webPort);
    // Everything the device reported goes back unchanged unless the user edits it: a change of address must not
    // switch DDNS off or take a PPPoE device off PPPoE.
    m_ui->PPP_ID->setText(record.pppUser);
    m_ui->PPP_Password->setText(record.pppPassword);
    m_ui->PPP_Confirm->setText(record.pppPassword);
    m_ui->groupBoxDDNS->setChecked(record.ddnsEnabled);
    const int ddnsIndex = qvbinary::ddnsServiceIndex(record.ddnsProvider);
    // An index the dropdown doesn't have falls back to 0. With ten entries, an index of 10 or more
    // selects the first service.
    m_ui->DDNSdropdown->setCurrentIndex(ddnsIndex < m_ui->DDNSdropdown->count() ? ddnsIndex : 0);
    m_ui->DDNS_ID->setText(record.ddnsId);
    m_ui->DDNS_Password->setText(record.ddnsPassword);
    m_ui->DDNS_Confirm->setText(record.ddnsPassword);
    m_ui->DDNS_VidServer->setText(record.ddnsServer);
    // DHCP is the text "true". PPPoE needs both no DHCP and a mode byte of 'P'. Anything else is
    // static; for example, dhcp "false" with byte 'S' checks the static radio.
    const bool dhcp = record.dhcp == QLatin1String("true");
    const bool pppoe = !dhcp && record.addressModeByte == 'P';
    m_ui->RadioDHCP->setChecked(dhcp);
    m_ui->RadioPPPoE->setChecked(pppoe);
    m_ui->RadioStaticIp->setChecked(!dhcp && !pppoe);
    // Runs after the radios are set so the enabled edits match the loaded mode.
    setIPconfig();
}

// Every edit is disabled first, then only the group for the checked mode is enabled. With DHCP all
// of them stay disabled.
void qvNetworkSetup::setIPconfig()
{
    const QList<QLineEdit*> ppp = {m_ui->PPP_ID, m_ui->PPP_Password, m_ui->PPP_Confirm};
    const QList<QLineEdit*> addresses = {m_ui->IP, m_ui->NetMask, m_ui->Gateway, m_ui->PrimaryDNS, m_ui->AltDNS};
    for (QLineEdit* edit : ppp + addresses)
        edit->setEnabled(false);
    if (m_ui->RadioPPPoE->isChecked())
        for (QLineEdit* edit : ppp)
            edit->setEnabled(true);
    if (m_ui->RadioStaticIp->isChecked())
        for (QLineEdit* edit : addresses)
            edit->setEnabled(true);
}

void qvNetworkSetup::gotoSite()
{
    openWebsite(this, m_ui->IP->text(), m_found.webPort);
}

void qvNetworkSetup::on_Cancel_clicked()
{
    close();
}

qvconfig::SetConfiguration qvNetworkSetup::settingsFromForm() const
{
    qvconfig::SetConfiguration s;
    s.model = m_found.model;
    // 'P' is chosen whenever neither DHCP nor static is checked.
    s.addressMode = m_ui->RadioDHCP->isChecked() ? 'D' : m_ui->RadioStaticIp->isChecked() ? 'S' : 'P';
    s.pppId = m_ui->PPP_ID->text();
    s.pppPassword = m_ui->PPP_Password->text();
    s.ip = plainAddress(m_ui->IP->text());
    s.netmask = plainAddress(m_ui->NetMask->text());
    s.macText = m_ui->MacAddress->text();
    s.gateway = plainAddress(m_ui->Gateway->text());
    s.primaryDns = dnsOrEmpty(m_ui->PrimaryDNS->text());
    s.altDns = dnsOrEmpty(m_ui->AltDNS->text());
    s.ddnsEnabled = m_ui->groupBoxDDNS->isChecked();
    // currentIndex() is -1 for an empty dropdown; it is clamped to 0 so the unsigned cast cannot
    // wrap.
    s.ddnsIndex = quint32(qMax(0, m_ui->DDNSdropdown->currentIndex()));
    s.ddnsId = m_ui->DDNS_ID->text();
    s.ddnsPassword = m_ui->DDNS_Password->text();
    s.ddnsVideoServer = m_ui->DDNS_VidServer->text();
    // Text that is not a number converts to 0.
    s.commandPort = quint16(m_ui->CommandPort->text().toUInt());
    s.livePort = quint16(m_ui->LivePort->text().toUInt());
    s.audioPort = quint16(m_ui->AudioPort->text().toUInt());
    s.downloadPort = quint16(m_ui->DownloadPort->text().toUInt());
    s.httpPort = quint16(m_ui->httpPort->text().toUInt());
    s.recordingPort = quint16(m_ui->RecordingPort->text().toUInt());
    // The firmware versions come from the discovered record; the form has no edits for them.
    s.firstVersion = m_found.firstVersion;
    s.secondVersion = m_found.secondVersion;
    return s;
}

// incrementsequence is emitted only after a successful broadcast. A failed send leaves it
// untouched.
bool qvNetworkSetup::send(const QByteArray& frame)
{
    if (!broadcastFrom(firstAddressOfSelectedInterface(), qvbinary::kPort, frame))
        return false;
    emit incrementsequence();
    return true;
}

// Only pairs whose feature is in use are compared. The first mismatch shows a warning and stops
// the apply.
bool qvNetworkSetup::confirmationsMatch() const
{
    const struct
    {
        bool inUse;
        QLineEdit* password;
        QLineEdit* confirm;
        const char* field;
    } pairs[] = {{m_ui->RadioPPPoE->isChecked(), m_ui->PPP_Password, m_ui->PPP_Confirm, "PPPoE Password"},
                 {m_ui->groupBoxDDNS->isChecked(), m_ui->DDNS_Password, m_ui->DDNS_Confirm, "DDNS Password"}};
    for (const auto& pair : pairs) {
        if (pair.inUse && pair.password->text() != pair.confirm->text()) {
            MessageBoxContent box;
            box.icon = QMessageBox::Warning;
            box.title = QStringLiteral("Passwords Differ");
            box.text = QStringLiteral("%1 and its confirmation differ. Nothing was sent.").arg(pair.field);
            box.textFormat = Qt::PlainText;
            box.windowIcon = QIcon(kBoxWindowIcon);
            MessageBoxes::exec(box);
            return false;
        }
    }
    return true;
}

void qvNetworkSetup::on_applyChanges_clicked()
{
    if (warnImproperAddresses({m_ui->IP->text(), m_ui->NetMask->text(), m_ui->Gateway->text(), m_ui->PrimaryDNS->text(),
                               m_ui->AltDNS->text()}))
        return;
    if (!confirmationsMatch())
        return;
    const qvconfig::SetConfiguration settings = settingsFromForm();
    if (warnTooLong(qvconfig::fieldTooLong(settings)))
        return;

    // The same address, with the same sequence number, serves both the set frame and the reboot
    // frame.
    const qvconfig::FrameAddress address{quint32(m_sequence), macOfSelectedInterface(), m_ui->MacAddress->text()};
    bool sent = false;
    {
        // Scoped to this block so the normal cursor is back before any warning appears.
        WaitCursor cursor;
        sent = send(qvconfig::buildSetConfigurationFrame(address, settings));
    }
    if (!sent) {
        warnNotSent(kNoAddressToSendFrom);
        return;
    }
    // The result of the reboot send is not checked. The dialog closes after the second pause
    // either way.
    pause(this, m_afterSetMs);
    send(qvconfig::buildRebootFrame(address));
    pause(this, m_afterRebootMs);
    close();
}

void qvNetworkSetup::on_Reboot_clicked()
{
    WaitCursor cursor;
    const bool sent =
        send(qvconfig::buildRebootFrame({quint32(m_sequence), macOfSelectedInterface(), m_ui->MacAddress->text()}));
    // The cursor is restored before a possible warning box.
    cursor.restore();
    if (!sent) {
        warnNotSent(kNoAddressToSendFrom);
        return;
    }
    close();
}
