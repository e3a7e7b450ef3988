#pragma once

#include "protocols/FieldLimit.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Configuration frames of the binary protocol: set configuration (0x43) and reboot (0x52), 1024 bytes each, sent
// to UDP port 1000 by broadcast. No answer comes.
namespace qvconfig {

constexpr quint32 kSetConfiguration = 0x43;
constexpr quint32 kReboot = 0x52;

struct FrameAddress
{
    quint32 sequence = 0;
    QString senderMac; // the sending interface, "aa:bb:cc:dd:ee:ff"
    QString targetMac; // the device, "00:11:22:33:44:55"
};

struct SetConfiguration
{
    QString model;          // the record's model as found
    char addressMode = 'D'; // 'D' DHCP, 'S' static, 'P' PPPoE
    QString pppId;
    QString pppPassword;
    QString ip;
    QString netmask;
    QString macText; // with its colons
    QString gateway;
    QString primaryDns; // empty when not set
    QString altDns;
    bool ddnsEnabled = false;
    quint32 ddnsIndex = 0;
    QString ddnsId;
    QString ddnsPassword;
    QString ddnsVideoServer;
    quint16 commandPort = 0;
    quint16 livePort = 0;
    quint16 audioPort = 0;
    quint16 downloadPort = 0;
    quint16 httpPort = 0;
    quint16 recordingPort = 0;
    QString firstVersion; // dotted, as found
    QString secondVersion;
};

QByteArray buildRebootFrame(const FrameAddress& address);
QByteArray buildSetConfigurationFrame(const FrameAddress& address, const SetConfiguration& settings);

// The first text that does not fit its field (after trimming, in UTF-8), or nothing.
std::optional<FieldLimit> fieldTooLong(const SetConfiguration& settings);

// The sum, modulo 256, of the header's first 46 bytes and the whole payload.
quint8 frameChecksum(const QByteArray& frame);

} // namespace qvconfig
