/*
 * Edits a camera that speaks the NAS message protocol. Apply builds a set-configuration message on
 * the raw discovery reply stored by fillData. NasSendAndCheck sends it and waits for the device's
 * answer; during that time the dialog's own listening socket is closed. Reboot and factory reset
 * are broadcast as command messages. Outside Apply, datagrams arriving on the reply port are only
 * logged by receiveFact.
 */
#include "settings/sbNetworkSetup.h"

#include "protocols/ByteReader.h"
#include "protocols/Ipv4Text.h"
#include "protocols/NasProtocol.h"
#include "settings/AddressValidation.h"
#include "settings/DialogSupport.h"
#include "settings/NasSendAndCheck.h"
#include "ui/MessageBoxes.h"
#include "ui/Resources.h"
#include "ui_sbNetworkSetup.h"

#include <QDebug>
#include <QIntValidator>
#include <QUdpSocket>

using namespace dialogsupport;

// The answer socket is a child of the dialog and listens from construction on.
sbNetworkSetup::sbNetworkSetup(QWidget* parent)
    : QDialog(parent), m_ui(new Ui::sbNetworkSetup), m_answers(new QUdpSocket(this)),
      m_answerWaitMs(NasSendAndCheck::kAnswerWaitMs)
{
    loadScoutrixResources();
    m_ui->setupUi(this);
    setWindowIcon(QIcon(kWindowIcon));
    setAddressMask({m_ui->IP, m_ui->NetMask, m_ui->Gateway, m_ui->PrimaryDNS});
    for (QLineEdit* port : {m_ui->WebPort, m_ui->ControlPort, m_ui->VideoPort, m_ui->AudioTxPort, m_ui->AudioRxPort})
        port->setValidator(new QIntValidator(1, 65535, port));
    for (QRadioButton* radio : {m_ui->RadioDHCP, m_ui->RadioStaticIp})
        connect(radio, &QRadioButton::clicked, this, &sbNetworkSetup::setIPconfig);
    connect(m_ui->gotoSite, &QPushButton::clicked, this, &sbNetworkSetup::gotoSite);
    connect(m_ui->factoryDefault, &QPushButton::clicked, this, &sbNetworkSetup::factoryDefault);

    // Bound before readyRead is connected.
    listenForAnswers();
    connect(m_answers, &QUdpSocket::readyRead, this, &sbNetworkSetup::receiveFact);

    setIPconfig();
    // The port edits are hidden, but fillData still fills them and Apply still sends their values.
    m_ui->groupBoxPorts->hide();
    resize(340, 490);
    makeApplyTheDefault(this, m_ui->applyChanges);
    prefillPageLogin(commonFields());
}

CommonFields sbNetworkSetup::commonFields() const
{
    return {m_ui->CamName, m_ui->MacAddress, m_ui->IP, m_ui->NetMask, m_ui->Gateway, m_ui->Username, m_ui->Password};
}

sbNetworkSetup::~sbNetworkSetup()
{
    delete m_ui;
}

void sbNetworkSetup::fillData(const camInfo& record, const QString& user, const QString& password)
{
    m_found = record;
    fillCommonFields(commonFields(), record, user, password);
    m_ui->PrimaryDNS->setText(record.dns);
    // DHCP is the text "true"; every other value selects the static radio.
    const bool dhcp = record.dhcp == QLatin1String("true");
    m_ui->RadioDHCP->setChecked(dhcp);
    m_ui->RadioStaticIp->setChecked(!dhcp);
    m_ui->WebPort->setText(record.webPort);
    m_ui->ControlPort->setText(record.controlPort);
    m_ui->VideoPort->setText(record.videoPort);
    m_ui->AudioTxPort->setText(record.audioTxPort);
    m_ui->AudioRxPort->setText(record.audioRxPort);
    setIPconfig();
}

// The address and DNS edits can be edited only in static mode.
void sbNetworkSetup::setIPconfig()
{
    const bool editable = m_ui->RadioStaticIp->isChecked();
    for (QLineEdit* edit : {m_ui->IP, m_ui->NetMask, m_ui->Gateway, m_ui->PrimaryDNS})
        edit->setEnabled(editable);
}

void sbNetworkSetup::gotoSite()
{
    openWebsite(this, m_ui->IP->text(), m_found.webPort);
}

void sbNetworkSetup::on_Cancel_clicked()
{
    close();
}

void sbNetworkSetup::listenForAnswers()
{
    // ShareAddress and ReuseAddressHint let another socket bind the same reply port. The bind
    // result is not checked.
    m_answers->bind(QHostAddress::AnyIPv4, nasproto::kReplyPort,
                    QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    // The read buffer and the system receive buffer get the same size.
    m_answers->setReadBufferSize(NasSendAndCheck::kSocketBufferSize);
    m_answers->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, NasSendAndCheck::kSocketBufferSize);
}

nasproto::Credentials sbNetworkSetup::credentials() const
{
    return {m_ui->Username->text(), m_ui->Password->text()};
}

void sbNetworkSetup::on_applyChanges_clicked()
{
    // The fifth slot, the alternate DNS, is left empty because this form has no such edit.
    if (warnImproperAddresses(
            {m_ui->IP->text(), m_ui->NetMask->text(), m_ui->Gateway->text(), m_ui->PrimaryDNS->text(), {}}))
        return;
    // Credential length is checked before m_requested is changed.
    if (warnTooLong(nasproto::credentialTooLong(credentials())))
        return;
    // m_requested.mac is the MAC that the check in runAndTell is given.
    m_requested.name = m_ui->CamName->text();
    m_requested.mac = m_ui->MacAddress->text();
    m_requested.ip = plainAddress(m_ui->IP->text());
    m_requested.netmask = plainAddress(m_ui->NetMask->text());
    m_requested.gateway = plainAddress(m_ui->Gateway->text());

    nasproto::SetConfigurationFields fields;
    fields.dhcp = m_ui->RadioDHCP->isChecked();
    fields.ip = m_requested.ip;
    fields.netmask = m_requested.netmask;
    fields.gateway = m_requested.gateway;
    // A blank DNS edit reads "...", which is no address: the camera gets an empty text, as the binary frame does.
    fields.dns = isBlankAddress(m_ui->PrimaryDNS->text()) ? QString() : plainAddress(m_ui->PrimaryDNS->text());
    // Text that is not a number converts to 0.
    fields.webPort = quint16(m_ui->WebPort->text().toUInt());
    fields.controlPort = quint16(m_ui->ControlPort->text().toUInt());
    fields.videoPort = quint16(m_ui->VideoPort->text().toUInt());
    fields.audioRxPort = quint16(m_ui->AudioRxPort->text().toUInt());
    fields.audioTxPort = quint16(m_ui->AudioTxPort->text().toUInt());
    const QByteArray message = nasproto::buildSetConfigurationMessage(m_found.rawReply, credentials(), fields);

    // A device that answers by unicast reaches only one of two sockets on the port: while the set is checked,
    // the checking socket is the only one, so an error answer cannot slip past it.
    m_answers->close();
    // The answer socket is reopened after the check, whether or not the set was accepted. Only an
    // accepted set closes the dialog.
    const bool accepted = NasSendAndCheck::runAndTell(this, message, {firstAddressOfSelectedInterface()},
                                                      m_requested.mac, m_answerWaitMs);
    listenForAnswers();
    if (accepted)
        close();
}

// Checks the credential length, then broadcasts the command. It warns when no address was
// available to send from and returns whether the broadcast went out.
bool sbNetworkSetup::sendCommand(nasproto::Command command)
{
    if (warnTooLong(nasproto::credentialTooLong(credentials())))
        return false;
    const bool sent = broadcastFrom(firstAddressOfSelectedInterface(), nasproto::kPort,
                                    nasproto::buildCommandMessage(m_found.rawReply, command, credentials()));
    if (!sent)
        warnNotSent(kNoAddressToSendFrom);
    return sent;
}

void sbNetworkSetup::on_Reboot_clicked()
{
    if (sendCommand(nasproto::Reboot))
        close();
}

void sbNetworkSetup::factoryDefault()
{
    // The reset is sent only after the user confirms for this device's name and MAC.
    if (confirmFactoryReset(m_found.name, m_found.mac))
        sendCommand(nasproto::FactoryReset);
}

// Reads one datagram per call into a buffer of kShortReplySize bytes. It logs the text at offsets
// 8 (32 bytes) and 72 (24 bytes) and two little-endian words at offsets 0 and 4, each 0 when the
// reader yields no value.
void sbNetworkSetup::receiveFact()
{
    if (!m_answers->hasPendingDatagrams())
        return;
    QByteArray datagram(nasproto::kShortReplySize, '\0');
    const qint64 size = m_answers->readDatagram(datagram.data(), datagram.size());
    if (size < 0)
        return;
    datagram.truncate(int(size));
    const ByteReader r(datagram);
    qDebug() << r.text(8, 32) << r.text(72, 24) << r.u32le(0).value_or(0) << r.u32le(4).value_or(0);
}
