#pragma once

#include "protocols/FieldLimit.h"
#include "record/camInfo.h"

#include <QByteArray>
#include <optional>

// The NAS and camera protocol: probes and configuration messages go to UDP 40013, answers come back on 40014.
namespace nasproto {

constexpr quint16 kPort = 40013;
constexpr quint16 kReplyPort = 40014;
constexpr int kShortReplySize = 371;
constexpr int kLongReplySize = 659;

// 371 bytes: the 32-bit little-endian number 3, then zeros.
QByteArray buildDiscoveryProbe();

// The platform key of a 371-byte camera reply, chosen by version text and then by model text.
QString platformFor(const QString& version, const QString& model);

// A 371- or 659-byte reply (any other length is read as a 659-byte one) as a record; none without a MAC.
std::optional<camInfo> parseReply(const QByteArray& datagram);

// Configuration messages: a copy of the device's own 371-byte discovery reply with a command, the user name and
// the MD5 digest of the password written over it.
enum Command : quint32 { SetConfiguration = 5, Reboot = 6, FactoryReset = 7 };

struct Credentials
{
    QString user;     // at most 32 bytes
    QString password; // at most 63 bytes: the digest is taken over those
};

struct SetConfigurationFields
{
    bool dhcp = false;
    QString ip;
    QString netmask;
    QString gateway;
    QString dns;
    quint16 webPort = 0;
    quint16 controlPort = 0;
    quint16 videoPort = 0;
    quint16 audioRxPort = 0;
    quint16 audioTxPort = 0;
};

constexpr int kUserFieldSize = 32;
constexpr int kMaxPasswordBytes = 63;

QByteArray buildCommandMessage(const QByteArray& deviceReply, Command command, const Credentials& credentials);
QByteArray buildSetConfigurationMessage(const QByteArray& deviceReply, const Credentials& credentials,
                                        const SetConfigurationFields& fields);

// The first credential that does not fit the message, or nothing.
std::optional<FieldLimit> credentialTooLong(const Credentials& credentials);

// An answer on port 40014: code 5 answers a set; status 0 is success.
struct Answer
{
    quint32 code = 0;
    quint32 status = 0;
    QString mac;
};
std::optional<Answer> parseAnswer(const QByteArray& datagram);

// The text shown for a non-zero status of a set answer.
QString statusText(quint32 status);

} // namespace nasproto
