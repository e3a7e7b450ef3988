/*
 * Helpers shared by the settings dialogs: message boxes for improper addresses, overlong fields,
 * unsent messages and factory-reset confirmation, cursor and local-loop waits, the device web
 * address, and the local addresses and broadcast socket used to reach a device. The warn*
 * functions return true when they showed a box, so a caller stops with one test. g_testAddresses
 * is the only state held here, and when set it replaces the real address lookup.
 */
#include "settings/DialogSupport.h"

#include "discovery/DatagramSender.h"
#include "discovery/NetworkContext.h"
#include "platform/HostCommands.h"
#include "platform/LocalWait.h"
#include "protocols/Ipv4Text.h"
#include "settings/AddressValidation.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QWidget>

namespace dialogsupport {

const QString kWindowIcon = QStringLiteral(":img/qv-window-logo.png");
const QString kBoxWindowIcon = QStringLiteral(":icons/qv-window-logo.png");

namespace {
// Not owned: the caller keeps the list alive while it is set, and null restores the real lookup.
const QList<QHostAddress>* g_testAddresses = nullptr;
}

WaitCursor::WaitCursor()
{
    // Pushes one override cursor; m_active lets restore pop it early without the destructor
    // popping a second one.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    restore();
}

void WaitCursor::restore()
{
    if (m_active)
        QApplication::restoreOverrideCursor();
    m_active = false;
}

void prefillPageLogin(const CommonFields& fields)
{
    fields.user->setText(networkContext().loginUser);
    fields.password->setText(networkContext().loginPassword);
}

void fillCommonFields(const CommonFields& fields, const camInfo& record, const QString& user, const QString& password)
{
    fields.name->setText(record.name);
    fields.mac->setText(record.mac);
    // Read-only because the MAC is the device's identity in the form, not a setting to edit.
    fields.mac->setReadOnly(true);
    fields.ip->setText(record.ip);
    fields.netmask->setText(record.netmask);
    fields.gateway->setText(record.gateway);
    fields.user->setText(user);
    fields.password->setText(password);
    fields.ip->setFocus();
}

void setAddressMask(const QList<QLineEdit*>& edits)
{
    for (QLineEdit* edit : edits)
        edit->setInputMask(QStringLiteral("000.000.000.000"));
}

QUrl websiteUrl(const QString& ip, const QString& webPort)
{
    QString address = QStringLiteral("http://") + plainAddress(ip);
    if (!webPort.isEmpty() && webPort != QLatin1String("0") && webPort != QLatin1String("80"))
        address += QLatin1Char(':') + webPort;
    return QUrl(address);
}

void openWebsite(QWidget* dialog, const QString& ip, const QString& webPort)
{
    hostCommands().openDevicePage(websiteUrl(ip, webPort));
    // The dialog closes whatever openDevicePage did.
    dialog->close();
}

bool warnImproperAddresses(const AddressFields& fields, const QString& title, const QString& windowIcon)
{
    const QString message = improperConfigurationMessage(fields);
    // An empty message means every field passed, and no box is shown.
    if (message.isEmpty())
        return false;
    MessageBoxContent box;
    box.icon = QMessageBox::Warning;
    box.title = title;
    box.text = message; // masked address edits hold only digits and dots
    box.textFormat = Qt::RichText;
    box.styleSheet = MessageBoxes::kCentredParagraphs;
    // An empty windowIcon leaves the box with its default icon.
    if (!windowIcon.isEmpty())
        box.windowIcon = QIcon(windowIcon);
    MessageBoxes::exec(box);
    return true;
}

bool warnTooLong(const std::optional<FieldLimit>& tooLong)
{
    if (!tooLong)
        return false;
    return warnFieldTooLong(tooLong->field, tooLong->maxBytes);
}

bool warnFieldTooLong(const QString& field, int maxBytes)
{
    MessageBoxContent box;
    box.icon = QMessageBox::Warning;
    box.title = QStringLiteral("Input Too Long");
    // Field "Password" with 32 gives "Password is too long: it may hold at most 32 bytes. Nothing
    // was sent." Plain text shows the field name as written.
    box.text =
        QStringLiteral("%1 is too long: it may hold at most %2 bytes. Nothing was sent.").arg(field).arg(maxBytes);
    box.textFormat = Qt::PlainText;
    box.windowIcon = QIcon(kBoxWindowIcon);
    MessageBoxes::exec(box);
    return true;
}

void makeApplyTheDefault(QDialog* dialog, QPushButton* apply)
{
    // Every push button, Apply included, is cleared first so that at most one default remains.
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    if (apply) {
        apply->setAutoDefault(true);
        apply->setDefault(true);
    }
}

bool confirmFactoryReset(const QString& name, const QString& mac)
{
    MessageBoxContent box;
    box.icon = QMessageBox::Question;
    box.title = QStringLiteral("Factory reset");
    box.text = QStringLiteral("Restore the default configuration of %1 (%2)?\n\nEvery setting of the device, its "
                              "address included, is lost.")
                   .arg(name, mac);
    box.textFormat = Qt::PlainText; // the name comes from the device
    box.buttons = QMessageBox::Yes | QMessageBox::No;
    // No is the default so that Return cannot start a reset.
    box.defaultButton = QMessageBox::No;
    box.windowIcon = QIcon(kBoxWindowIcon);
    return MessageBoxes::exec(box) == QMessageBox::Yes;
}

const QString kNoAddressToSendFrom =
    QStringLiteral("no message could be sent: the network interface has no IPv4 address, or its socket could not be "
                   "opened.");

void warnNotSent(const QString& reason)
{
    MessageBoxContent box;
    box.icon = QMessageBox::Warning;
    box.title = QStringLiteral("Not Sent");
    box.text = QStringLiteral("Nothing reached the device: %1").arg(reason);
    box.textFormat = Qt::PlainText;
    box.windowIcon = QIcon(kBoxWindowIcon);
    MessageBoxes::exec(box);
}

QString plainAddress(const QString& text)
{
    // When canonicalIpv4 gives no value, the text passes through as typed.
    return canonicalIpv4(text).value_or(text);
}

void pause(QWidget* dialog, int milliseconds)
{
    dialog->setEnabled(false);
    // The dialog is disabled so the user cannot act on it while the local loop keeps events
    // flowing.
    waitInLocalLoop(milliseconds);
    dialog->setEnabled(true);
}

QHostAddress firstAddressOfSelectedInterface()
{
    const QList<QHostAddress> addresses = ipv4AddressesOf(networkContext().selectedInterface());
    return addresses.isEmpty() ? QHostAddress() : addresses.first();
}

QString macOfSelectedInterface()
{
    return networkContext().selectedInterface().hardwareAddress();
}

QList<QHostAddress> allLocalIpv4Addresses()
{
    if (g_testAddresses)
        return *g_testAddresses;
    QList<QHostAddress> addresses;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && address != QHostAddress(QHostAddress::LocalHost))
            addresses << address;
    }
    return addresses;
}

void setLocalAddressesForTesting(const QList<QHostAddress>* addresses)
{
    g_testAddresses = addresses;
}

bool broadcastFrom(const QHostAddress& address, quint16 port, const QByteArray& datagram)
{
    // One address is passed, so success is a result of exactly 1. The same port is given as both
    // the bound and the destination port.
    return datagrams::broadcastFromEach({address}, port, port, datagram) == 1;
}

} // namespace dialogsupport
