#pragma once

#include "record/camInfo.h"

#include <QByteArray>
#include <optional>

// The text protocol on UDP 42221: "key=value" pairs joined by "&".
namespace textproto {

constexpr quint16 kPort = 42221;

QByteArray buildDiscoveryProbe();

// A reply as a "KSR" record; no record when its MAC is missing or empty.
std::optional<camInfo> parseReply(const QByteArray& datagram);

// What a set message carries. The camera is addressed by its MAC text exactly as its discovery reply gave it.
struct SetRequest
{
    QString mac;
    QString name;
    bool dhcp = true;
    QString ip;
    QString netmask;
    QString gateway;
    // Cameras that announce a nonce also get the login and the fixed token.
    bool withCredentials = false;
    QString user;
    QString password;
};

// The set message: one line of key=value pairs joined by "&", Latin-1, no terminator.
QByteArray buildSetMessage(const SetRequest& request);

// The protocol has no escaping: a value holding "&" or "=" would add keys of its own, and the line is Latin-1. The
// key of the first carried field that cannot be sent as it is ("name", "user", "pass", ...), or nothing.
std::optional<QString> fieldBreakingMessage(const SetRequest& request);

} // namespace textproto
