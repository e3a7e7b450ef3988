/*
 * Dialog for a NAS or MINI appliance record. The constructor wires the mode buttons and masks, and
 * fillData keeps a copy of the record and pointers to the opener's credentials. showVolumes then
 * picks the volume list or the registration group from the record's deviceClass text. On Apply the
 * lambda builds either the plain set message or the MINI form with registration, both from the
 * record's rawReply. appliance::apply does the checking, sending and credential write-back.
 */
#include "settings/BeesNetworkSetup.h"

#include "discovery/NetworkContext.h"
#include "protocols/NasApplianceMessages.h"
#include "record/FamilyRules.h"
#include "settings/ApplianceSettings.h"
#include "settings/DialogSupport.h"
#include "settings/NasSendAndCheck.h"
#include "ui/Resources.h"
#include "ui_BeesNetworkSetup.h"

using namespace dialogsupport;

BeesNetworkSetup::BeesNetworkSetup(QWidget* parent)
    : QDialog(parent), m_ui(new Ui::BeesNetworkSetup), m_answerWaitMs(NasSendAndCheck::kAnswerWaitMs)
{
    loadScoutrixResources();
    m_ui->setupUi(this);
    setWindowIcon(QIcon(kWindowIcon));
    connect(m_ui->gotoSite_BEES, &QPushButton::clicked, this, &BeesNetworkSetup::gotoSite);
    connect(m_ui->RadioDHCP_BEES, &QRadioButton::clicked, this, &BeesNetworkSetup::setIPconfig);
    connect(m_ui->RadioStaticIp_BEES, &QRadioButton::clicked, this, &BeesNetworkSetup::setIPconfig);
    // Run once here so the address edits match the button the form starts with; fillData runs it
    // again after setting the mode from the record.
    setIPconfig();
    setAddressMask({m_ui->IP_BEES, m_ui->NetMask_BEES, m_ui->Gateway_BEES});
    m_ui->phone->setInputMask(QStringLiteral("000-000-0000"));
    m_ui->groupBox_Registration->hide();
    m_ui->comboBox_Registrant->clear();
    m_ui->comboBox_Registrant->addItems(
        {QStringLiteral("Dealer/Distributor"), QStringLiteral("Installer"), QStringLiteral("End User")});
    makeApplyTheDefault(this, m_ui->applyChanges_BEES);
    // Starts from the device list's login; fillData replaces it with the opener's strings.
    m_ui->Username_BEES->setText(networkContext().loginUser);
    m_ui->Password_BEES->setText(networkContext().loginPassword);
}

BeesNetworkSetup::~BeesNetworkSetup()
{
    delete m_ui;
}

ApplianceFields BeesNetworkSetup::fields() const
{
    return {m_ui->CamName_BEES, m_ui->MAC_BEES,     m_ui->RadioDHCP_BEES, m_ui->RadioStaticIp_BEES, m_ui->IP_BEES,
            m_ui->NetMask_BEES, m_ui->Gateway_BEES, m_ui->Username_BEES,  m_ui->Password_BEES};
}

void BeesNetworkSetup::fillData(const camInfo& record, QString* user, QString* password)
{
    m_found = record;
    m_user = user;
    m_password = password;
    // Null credential pointers give empty edits, and m_user and m_password stay null, so apply
    // then writes nothing back.
    appliance::fill(fields(), record, user ? *user : QString(), password ? *password : QString());
    showVolumes();
    setIPconfig();
}

void BeesNetworkSetup::showVolumes()
{
    const QString& disks = m_found.deviceClass;
    const QString share = QStringLiteral("\\\\") + m_found.ip + QStringLiteral("\\Recording");
    // First match wins: "HDD-1" also matches "HDD-10".
    const bool oneVolume = disks.contains(QLatin1String("HDD-1"));
    // Traces: "HDD-10" sets oneVolume, "HDD-20" gives two volumes, and "HDD-21" matches neither
    // here and falls to the one-volume branch below.
    const bool twoVolumes = !oneVolume && disks.contains(QLatin1String("HDD-20"));
    if (twoVolumes) {
        m_ui->numberOfVol->setText(QStringLiteral("2"));
        m_ui->vol1->setText(QStringLiteral("-Volume 1 : ") + share + QLatin1Char('1'));
        m_ui->vol2->setText(QStringLiteral("-Volume 2 : ") + share + QLatin1Char('2'));
    } else if (oneVolume || disks.contains(QLatin1String("HDD-21"))) {
        m_ui->numberOfVol->setText(QStringLiteral("1"));
        m_ui->vol1->setText(QStringLiteral("-Volume 1 : ") + share + QLatin1Char('1'));
        m_ui->vol2->clear();
    } else if (disks.contains(QLatin1String("HDD-0"))) {
        m_ui->numberOfVol->setText(QStringLiteral("0"));
        // With no volumes the count is left-aligned and both volume lines are hidden rather than
        // cleared.
        m_ui->numberOfVol->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_ui->vol1->hide();
        m_ui->vol2->hide();
    } else {
        // No disk reported: the appliance is registered instead.
        m_ui->groupBox->hide();
        m_ui->groupBox_Registration->show();
        // findText gives -1 for a registrant not in the list, which leaves the combo box with no
        // current item.
        m_ui->comboBox_Registrant->setCurrentIndex(m_ui->comboBox_Registrant->findText(m_found.registrant));
        m_ui->company->setText(m_found.company);
        m_ui->email->setText(m_found.email);
        m_ui->phone->setText(m_found.phone);
        adjustSize();
        resize(qMax(width(), 340), height()); // room for a company name or e-mail address
    }
}

void BeesNetworkSetup::setIPconfig()
{
    appliance::setIpConfig(fields());
}

void BeesNetworkSetup::gotoSite()
{
    openWebsite(this, m_ui->IP_BEES->text(), m_found.webPort);
}

void BeesNetworkSetup::on_Cancel_BEES_clicked()
{
    close();
}

void BeesNetworkSetup::on_applyChanges_BEES_clicked()
{
    // A MINI is known by its record type too: its model text need not name it.
    const bool mini = m_found.type == family::MINI || m_ui->CamName_BEES->text().contains(QLatin1String("MINI"));
    // The registration is read once, at click time; build captures it by reference.
    const nasproto::Registration registration{m_ui->comboBox_Registrant->currentText(), m_ui->company->text(),
                                              m_ui->user_Name->text(), m_ui->email->text(), m_ui->phone->text()};
    const auto build = [&](const appliance::ApplyRequest& request) -> std::optional<QByteArray> {
        const nasproto::ApplianceAddress address{request.dhcp, request.ip, request.netmask, request.gateway};
        // The address limit is checked first for both kinds, so an overlong address is reported
        // before any registration field.
        if (warnTooLong(nasproto::applianceAddressTooLong(address)))
            return std::nullopt;
        const nasproto::Credentials credentials{request.user, request.password};
        if (!mini)
            return nasproto::buildApplianceSetMessage(m_found.rawReply, credentials, address);
        if (warnTooLong(nasproto::registrationTooLong(registration)))
            return std::nullopt;
        return nasproto::buildMiniSetMessage(m_found.rawReply, credentials, address, registration);
    };
    // Only a true result closes the dialog; a rejected form or failed send leaves it open for
    // correction.
    if (appliance::apply(this, fields(), m_user, m_password, build, m_answerWaitMs))
        close();
}
