/*
 * Settings dialog for a camera reached through an injected client. fillData maps the opener's
 * record onto the form, and the clicked* slots enable the edits that belong to the chosen address
 * mode. clickedApply checks the form, packs it into a network record and hands it to the client's
 * setNetwork. After a successful set, the dialog disables itself, shows a busy cursor and runs
 * closeDialog after m_closeDelayMs; closeDialog searches once, releases the client and closes. The
 * client is initialised in the constructor and released once, by closeDialog or the destructor,
 * whichever comes first.
 */
#include "settings/CellinxSettingDialog.h"

#include "discovery/NetworkContext.h"
#include "protocols/CellinxNetworkRecord.h"
#include "protocols/Ipv4Text.h"
#include "settings/DialogSupport.h"
#include "ui/MessageBoxes.h"
#include "ui/Resources.h"
#include "ui_CellinxSettingDialog.h"
#include "sdk/LabCellinxClient.h"

#include <QApplication>
#include <QDebug>
#include <QIntValidator>
#include <QTimer>

using namespace dialogsupport;

namespace {

// Sets no title or window icon, so the box shows its defaults for both.
void warning(const QString& text)
{
    MessageBoxContent box;
    box.icon = QMessageBox::Warning;
    box.text = text;
    box.styleSheet = MessageBoxes::kCentredParagraphs;
    MessageBoxes::exec(box);
}

} // namespace

CellinxSettingDialog::CellinxSettingDialog(std::unique_ptr<ICellinxClient> client, QWidget* parent)
    : QDialog(parent), m_ui(new Ui::CellinxSettingDialog), m_client(std::move(client))
{
    loadScoutrixResources();
    m_ui->setupUi(this);
    setWindowIcon(QIcon(kWindowIcon));
    // The second tab goes, and the PPPoE and DNS widgets are hidden. fillData still fills them,
    // and recordFromForm still reads them into the record.
    m_ui->tabWidget->removeTab(1);
    for (QWidget* widget :
         QList<QWidget*>{m_ui->RadioPPPoE, m_ui->labelUserId, m_ui->UserId, m_ui->labelPwd, m_ui->Password,
                         m_ui->labelSvrName, m_ui->SvrName, m_ui->labelMtuSize, m_ui->MtuSize, m_ui->labelDnsType,
                         m_ui->radioManual, m_ui->radioAuto, m_ui->labelDns, m_ui->DNS, m_ui->labelWait})
        widget->hide();
    setAddressMask({m_ui->IP, m_ui->NetMask, m_ui->Gateway, m_ui->PrimaryDNS, m_ui->DNS});
    // The validator does not stop an empty edit, which recordFromForm turns into 0 through toUInt.
    m_ui->MtuSize->setValidator(new QIntValidator(1, 65535, m_ui->MtuSize));
    m_ui->RootID->setText(networkContext().loginUser);
    m_ui->RootPassword->setText(networkContext().loginPassword);
    if (!m_client)
        m_client = std::make_unique<LabCellinxClient>();
    // Called exactly once per dialog; releaseClient pairs it with a single release.
    m_client->init();
    connect(m_ui->pBtnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->pBtnApply, &QPushButton::clicked, this, &CellinxSettingDialog::clickedApply);
    connect(m_ui->pBtnGotoSite, &QPushButton::clicked, this, &CellinxSettingDialog::clickedGotoSite);
    connect(m_ui->RadioDHCP, &QRadioButton::clicked, this, &CellinxSettingDialog::clickedDHCP);
    connect(m_ui->RadioStaticIp, &QRadioButton::clicked, this, &CellinxSettingDialog::clickedStatic);
    connect(m_ui->RadioPPPoE, &QRadioButton::clicked, this, &CellinxSettingDialog::clickedPPPoE);
    makeApplyTheDefault(this, m_ui->pBtnApply);
}

CellinxSettingDialog::~CellinxSettingDialog()
{
    releaseClient();
    // A dialog destroyed during the close delay still holds the override cursor pushed by
    // clickedApply, so it is popped here.
    if (m_busy)
        QApplication::restoreOverrideCursor();
    delete m_ui;
}

void CellinxSettingDialog::releaseClient()
{
    // m_released keeps a second call, from closeDialog and then the destructor, from releasing
    // twice.
    if (!m_released)
        m_client->release();
    m_released = true;
}

void CellinxSettingDialog::fillData(const camInfo* record)
{
    m_record = record;
    m_ui->CamName->setText(record->name);
    m_ui->MAC->setText(record->mac);
    // Any text other than "STATIC" or "PPPoE", the empty text included, selects DHCP. setChecked
    // does not emit clicked, so each handler is called directly to set the enabled states.
    if (record->dhcp == QLatin1String("STATIC")) {
        m_ui->RadioStaticIp->setChecked(true);
        clickedStatic(true);
    } else if (record->dhcp == QLatin1String("PPPoE")) {
        m_ui->RadioPPPoE->setChecked(true);
        clickedPPPoE(true);
    } else {
        m_ui->RadioDHCP->setChecked(true);
        clickedDHCP(true);
    }
    m_ui->IP->setText(record->ip);
    m_ui->NetMask->setText(record->netmask);
    m_ui->Gateway->setText(record->gateway);
    m_ui->PrimaryDNS->setText(record->dns);
    m_ui->UserId->setText(record->pppUser);
    m_ui->Password->setText(record->pppPassword);
    m_ui->SvrName->setText(record->pppService);
    m_ui->MtuSize->setText(QString::number(record->mtu));
    m_ui->radioManual->setChecked(record->manualDns != 0);
    m_ui->radioAuto->setChecked(record->manualDns == 0);
    m_ui->DNS->setText(record->dnsServer);
    m_ui->ckBoxGuestAllow->setChecked(record->guestAllowed);
    m_ui->radioControl->setChecked((record->cellinxFlags & 0x40) != 0);
    m_ui->radioNotControl->setChecked((record->cellinxFlags & 0x40) == 0);
}

void CellinxSettingDialog::setEnabledAll(const QList<QWidget*>& widgets, bool enabled)
{
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

void CellinxSettingDialog::clickedDHCP(bool on)
{
    // Each handler sets both groups, because the previous mode may have left either one disabled.
    setEnabledAll({m_ui->IP, m_ui->NetMask, m_ui->Gateway, m_ui->PrimaryDNS, m_ui->UserId, m_ui->Password,
                   m_ui->SvrName, m_ui->MtuSize, m_ui->DNS},
                  !on);
}

void CellinxSettingDialog::clickedStatic(bool on)
{
    setEnabledAll({m_ui->IP, m_ui->NetMask, m_ui->Gateway, m_ui->PrimaryDNS}, on);
    setEnabledAll({m_ui->UserId, m_ui->Password, m_ui->SvrName, m_ui->MtuSize, m_ui->DNS}, !on);
}

void CellinxSettingDialog::clickedPPPoE(bool on)
{
    setEnabledAll({m_ui->IP, m_ui->NetMask, m_ui->Gateway, m_ui->PrimaryDNS}, !on);
    setEnabledAll({m_ui->UserId, m_ui->Password, m_ui->SvrName, m_ui->MtuSize, m_ui->DNS}, on);
}

void CellinxSettingDialog::clickedGotoSite()
{
    // Does nothing before fillData has supplied a record.
    if (m_record)
        openWebsite(this, m_record->ip, m_record->httpPort);
}

QByteArray CellinxSettingDialog::networkRecord() const
{
    return cellinx::buildNetworkRecord(recordFromForm());
}

cellinx::NetworkRecord CellinxSettingDialog::recordFromForm() const
{
    cellinx::NetworkRecord record;
    if (m_record) {
        // Without a record the MAC bytes and mode keep NetworkRecord's defaults.
        record.macBytes = cellinx::macBytesOf(*m_record);
        record.mode = m_record->cellinxMode;
    }
    // 0 for DHCP, 1 for static, and 2 for any other state, which here means PPPoE or no button
    // checked.
    record.addressMode = m_ui->RadioDHCP->isChecked() ? 0 : m_ui->RadioStaticIp->isChecked() ? 1 : 2;
    record.rootId = m_ui->RootID->text();
    record.rootPassword = m_ui->RootPassword->text();
    record.ip = plainAddress(m_ui->IP->text());
    record.netmask = plainAddress(m_ui->NetMask->text());
    record.gateway = plainAddress(m_ui->Gateway->text());
    record.primaryDns = plainAddress(m_ui->PrimaryDNS->text());
    record.pppUser = m_ui->UserId->text();
    record.pppPassword = m_ui->Password->text();
    record.pppService = m_ui->SvrName->text();
    // toUInt gives 0 for empty or non-numeric text.
    record.mtu = m_ui->MtuSize->text().toUInt();
    record.manualDns = m_ui->radioManual->isChecked();
    record.dnsServer = plainAddress(m_ui->DNS->text());
    return record;
}

void CellinxSettingDialog::clickedApply()
{
    // setCursorPosition only moves the caret; it does not give the edit the focus.
    if (m_ui->RootID->text().isEmpty()) {
        warning(QStringLiteral("Not Found ID."));
        m_ui->RootID->setCursorPosition(0);
        return;
    }
    // A static address goes into the record as a number: a half-typed one would become 255.255.255.255.
    if (m_ui->RadioStaticIp->isChecked() &&
        warnImproperAddresses(
            {m_ui->IP->text(), m_ui->NetMask->text(), m_ui->Gateway->text(), m_ui->PrimaryDNS->text(), {}}))
        return;
    const cellinx::NetworkRecord record = recordFromForm();
    if (warnTooLong(cellinx::fieldTooLong(record)))
        return;

    // Only 0 from setNetwork counts as success.
    int result = 0;
    {
        // The scope drops the wait cursor before any warning box opens.
        WaitCursor cursor;
        result = m_client->setNetwork(cellinx::buildNetworkRecord(record));
    }
    if (result != 0) {
        warning(QStringLiteral("Failed to setup network."));
        return;
    }
    m_ui->labelWait->show();
    // Disabling the whole dialog keeps Apply from being pressed again during the close delay.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_busy = true;
    // The timer is tied to this dialog, so a dialog destroyed before it fires never runs
    // closeDialog.
    QTimer::singleShot(m_closeDelayMs, this, &CellinxSettingDialog::closeDialog);
}

void CellinxSettingDialog::closeDialog()
{
    // The search is skipped once the client is released. Its result and the fetched camera only
    // feed the debug log, so the close goes ahead either way.
    if (!m_released && m_client->search(1, 0) > 0) {
        CellinxCamera camera;
        if (m_client->fetch(&camera) > 0)
            qDebug() << "Found Cellinx Camera...";
    }
    releaseClient();
    if (m_busy)
        QApplication::restoreOverrideCursor();
    m_busy = false;
    close();
}

void CellinxSettingDialog::closeAccount()
{
    // Shares closeDialog's path exactly.
    closeDialog();
}
