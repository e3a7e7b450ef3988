#pragma once

#include "protocols/FieldLimit.h"
#include "protocols/NasProtocol.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Address configuration of the NAS appliances, sent to UDP 40013 like the cameras' messages and answered on 40014.
// Both forms are the appliance's own discovery reply with the command, credentials and new address written over
// it; the MINI appliances take a longer form that also carries a registration.
namespace nasproto {

constexpr quint32 MiniSetConfiguration = 2000;
constexpr int kMiniMessageSize = kLongReplySize;

struct ApplianceAddress
{
    bool dhcp = false;
    QString ip;
    QString netmask;
    QString gateway;
};

struct Registration
{
    QString registrant; // "Dealer/Distributor", "Installer", "End User" or empty
    QString company;
    QString name;
    QString email;
    QString phone; // as typed in the "000-000-0000" mask; sent without its "-"
};

// 371 bytes: the first 371 bytes of the reply (zeros where it is shorter), command 5 at 0, 0 at 4, the user at 8,
// the MD5 digest of the password in the first half of the 32 bytes at 40 (the second half zero), the DHCP word
// (1 or 0) at 228 and the IP, netmask and gateway texts (32 bytes each) at 232/264/296. Nothing else is written:
// DNS and ports keep the reply's values.
QByteArray buildApplianceSetMessage(const QByteArray& deviceReply, const Credentials& credentials,
                                    const ApplianceAddress& address);

// 659 bytes: as the 371-byte form with command 2000, followed by the registrant (32 bytes) at 371, company (64) at
// 403, name (64) at 467, e-mail (64) at 531 and phone (64) at 595. The reply is copied over the start as far as it
// goes; the rest starts as zeros.
QByteArray buildMiniSetMessage(const QByteArray& deviceReply, const Credentials& credentials,
                               const ApplianceAddress& address, const Registration& registration);

// The first text that does not fit its field with a terminating NUL, or nothing; the limit is the field's width
// less one, in bytes of the system's 8-bit encoding. The phone is measured as sent, without its "-".
std::optional<FieldLimit> registrationTooLong(const Registration& registration);
std::optional<FieldLimit> applianceAddressTooLong(const ApplianceAddress& address);

} // namespace nasproto
