#pragma once

#include "protocols/FieldLimit.h"
#include "record/camInfo.h"
#include "settings/AddressValidation.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;

// What the settings dialogs share: their icon, waits, the web page, sending from the chosen interface.
namespace dialogsupport {

extern const QString kWindowIcon;    // the dialogs' own icon
extern const QString kBoxWindowIcon; // the icon of their message boxes

// Sets the wait cursor for as long as it lives.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    void restore();

private:
    bool m_active = true;
};

// The fields every settings dialog has.
struct CommonFields
{
    QLineEdit* name;
    QLineEdit* mac;
    QLineEdit* ip;
    QLineEdit* netmask;
    QLineEdit* gateway;
    QLineEdit* user;
    QLineEdit* password;
};

// The login edits start with the device list's login; filling the dialog then replaces them.
void prefillPageLogin(const CommonFields& fields);

// Writes the record's name, MAC (then read-only), address, netmask, gateway and the given credentials, and gives
// the address edit the focus.
void fillCommonFields(const CommonFields& fields, const camInfo& record, const QString& user, const QString& password);

// Puts the input mask of an address on each edit.
void setAddressMask(const QList<QLineEdit*>& edits);

// "http://" + ip (in plain decimal octets), with ":port" unless the port is empty, "0" or "80".
QUrl websiteUrl(const QString& ip, const QString& webPort);

// Opens the device's web page ("http://" + ip, with the web port unless it is the default) and closes the dialog.
void openWebsite(QWidget* dialog, const QString& ip, const QString& webPort);

// Shows the address warning when a field is improper; true when it did (and the caller must stop).
bool warnImproperAddresses(const AddressFields& fields, const QString& title = QString(),
                           const QString& windowIcon = QString());

// Warns that a text does not fit its field; true when it did.
bool warnTooLong(const std::optional<FieldLimit>& tooLong);

// Waits in a local event loop with the dialog disabled, so the window keeps painting.
void pause(QWidget* dialog, int milliseconds);

// Return in a field may press Apply (or nothing when apply is null), never a button that reboots, resets or closes:
// Qt would otherwise make the first push button of the form the default.
void makeApplyTheDefault(QDialog* dialog, QPushButton* apply);

// Asks before a factory reset, naming the device; true when the user answered Yes.
bool confirmFactoryReset(const QString& name, const QString& mac);

// Tells the user that nothing reached the device, and why.
void warnNotSent(const QString& reason);
extern const QString kNoAddressToSendFrom;

// An address the user typed, in plain decimal octets ("192.168.001.020" becomes "192.168.1.20"), so that no URL
// reads an octet as octal or as a host name. A text that is no address comes back unchanged.
QString plainAddress(const QString& text);

// Tells the user about a text that does not fit its field; true when it did.
bool warnFieldTooLong(const QString& field, int maxBytes);

// The first IPv4 address of the interface chosen on the device list, or a null address.
QHostAddress firstAddressOfSelectedInterface();
// The MAC address of that interface.
QString macOfSelectedInterface();
// Every IPv4 address of every interface except 127.0.0.1; tests may replace the list.
QList<QHostAddress> allLocalIpv4Addresses();
void setLocalAddressesForTesting(const QList<QHostAddress>* addresses);

// Binds a socket to address:port and, when that works, broadcasts the bytes to 255.255.255.255:port. True when the
// whole datagram left.
bool broadcastFrom(const QHostAddress& address, quint16 port, const QByteArray& datagram);

} // namespace dialogsupport
