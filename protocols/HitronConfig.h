#pragma once

#include "protocols/FieldLimit.h"
#include "protocols/HitronProtocol.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Hitron configuration over UDP: 740-byte messages in the layout of the discovery probe, sent to port 20000 by
// broadcast; the device answers on 20001. Texts are NUL-terminated Latin-1 in fixed fields.
namespace hitron {

enum ConfigCommand : quint32 { SetStaticAddress = 1004, SetAnswer = 1005, Reboot = 1006, RebootAnswer = 1007 };

// The device as discovery found it: the message names it by these texts.
struct TargetDevice
{
    QString mac;
    QString ip;
};

struct StaticAddress
{
    QString ip;
    QString netmask;
    QString gateway;
};

// Command 1004: the target's MAC and IP texts, then the new address, netmask and gateway, and "0" at 660.
QByteArray buildSetStaticAddressMessage(const TargetDevice& target, const StaticAddress& address);
// Command 1006: the target's MAC and IP texts only.
QByteArray buildRebootMessage(const TargetDevice& target);

// The first text that does not fit its field together with its terminating NUL, or nothing. The limit given is
// the longest text, in Latin-1 bytes, the field holds.
std::optional<FieldLimit> fieldTooLong(const TargetDevice& target, const StaticAddress& address);

// An answer on port 20001, in the layout of the messages: command word at 0, MAC at 132, IP at 152, name at 480.
struct Answer
{
    quint32 command = 0;
    QString name;
    QString mac;
    QString ip;
};
// None when the datagram is too short to hold the command and the whole MAC field. Texts end at their first NUL,
// at their field's end or at the end of the data, whichever comes first.
std::optional<Answer> parseAnswer(const QByteArray& datagram);

} // namespace hitron
