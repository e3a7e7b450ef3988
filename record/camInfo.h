#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMetaType>
#include <QString>

// One discovered device. Every discovery path fills one of these; the found-devices table keys them by `mac`.
// Field order is part of the record's identity: later code names fields by their position.
struct camInfo
{
    QString type;               // 1  family type key ("QV", "SB", ...)
    QString deviceClass;        // 2  NAS and camera replies: the device class text
    QString name;               // 3
    QString ip;                 // 4
    QString mac;                // 5  the record's identity
    QString netmask;            // 6
    QString gateway;            // 7
    QString version;            // 8
    QString uptime;             // 9
    QString model;              // 10
    quint32 status = 0;         // 11 list-page status code
    bool hasNonce = false;      // 12 a text reply carried "nonce="
    QString dhcp;               // 13 "true", "false", "STATIC", "PPPoE", "-", "-- --"
    QHostAddress hostAddress;   // 14
    qint32 reservedNumber1 = 0; // 15
    qint32 reservedNumber2 = 0; // 16
    qint32 reservedNumber3 = 0; // 17 0 for text-protocol records
    QString reservedText;       // 18
    QString httpPort;           // 19
    QString platform;           // 20 firmware/snapshot platform key
    QString commandPort;        // 21 binary protocol ports, decimal text
    QString livePort;           // 22
    QString audioPort;          // 23
    QString downloadPort;       // 24
    QString recordingPort;      // 25
    QString webPort;            // 26 second copy of the HTTP port; web pages open on it
    QString dns;                // 27
    QString altDns;             // 28 binary protocol: second DNS address
    QString firstVersion;       // 29 binary protocol, dotted
    QString secondVersion;      // 30 binary protocol, dotted (also `version`)
    QString pppUser;            // 31 binary, ENCP, Cellinx
    QString pppPassword;        // 32
    QString pppService;         // 33 ENCP, Cellinx
    bool ddnsEnabled = false;   // 34 binary protocol
    QString ddnsProvider;       // 35
    QString ddnsId;             // 36
    QString ddnsPassword;       // 37
    QString ddnsServer;         // 38
    QByteArray rawReply;        // 39 NAS and camera replies: the whole datagram
    bool httpsEnabled = false;  // 40 Hitron: the port selector was "1"
    QString audioTxPort;        // 41 NAS and camera replies
    QString audioRxPort;        // 42
    QString videoPort;          // 43 NAS and camera, ENCP
    QString controlPort;        // 44
    QString ipVersion;          // 45 "IPv4"/"IPv6", "IPV4"/"IPV6" for QVC-T112
    qint32 linkSpeedState = 0;  // 46 "DEVE"/"MINI": 0 usable link, 2 below 1 Gbps
    QString registrant;         // 47 659-byte NAS replies
    QString company;            // 48
    QString contact;            // 49
    QString email;              // 50
    QString phone;              // 51
    qint32 addressModeByte = 0; // 52 ENCP
    quint32 mtu = 0;            // 53 ENCP, Cellinx
    quint32 manualDns = 0;      // 54 ENCP, Cellinx: not 0 means a manual DNS server
    QString dnsServer;          // 55 ENCP, Cellinx
    bool guestAllowed = false;  // 56 ENCP, Cellinx
    quint32 cellinxFlags = 0;   // 57 Cellinx flags word
    quint8 cellinxMode = 0;     // 58 Cellinx mode byte
    QByteArray macBytes;        // 59 Cellinx: the six raw MAC bytes
    QString sdkPort;            // 60 recorder SDK data port
};

Q_DECLARE_METATYPE(camInfo)

// Registers the record as the meta-type "camInfo" so it can travel through queued connections.
void registerCamInfoMetaType();
