#pragma once

#include <QByteArray>
#include <array>

struct CellinxVersion
{
    std::array<quint32, 4> parts{};
};

// One camera's settings as the Cellinx library's fetch reports them. Addresses are IPv4 values in host order.
struct CellinxCamera
{
    QByteArray name;
    std::array<quint8, 6> mac{};
    quint32 ip = 0;
    quint32 netmask = 0;
    quint32 gateway = 0;
    quint32 dns = 0;
    quint32 dnsServer = 0;
    quint8 addressMode = 0; // 0 DHCP, 1 static, 2 PPPoE
    quint8 mode = 0;
    quint16 port = 0; // 0: not reported
    quint32 flags = 0;
    std::array<QByteArray, 3> texts; // at most 32 bytes each
    quint32 number1 = 0;
    quint32 number2 = 0;
};

// The Cellinx client library as the program uses it. One object is one client context: init, any number of
// searches, fetches and set-network calls, then one release.
class ICellinxClient
{
public:
    virtual ~ICellinxClient() = default;

    virtual bool init() = 0;
    virtual void version(CellinxVersion* out) = 0;
    // Above 0 when the search ran.
    virtual int search(int mode, int reserved) = 0;
    // Above 0 when one camera's settings were written to out.
    virtual int fetch(CellinxCamera* out) = 0;
    // Hands the library a network record (its layout is the protocol code's; the device's six MAC bytes come
    // first). 0 when the camera accepted the change.
    virtual int setNetwork(const QByteArray& networkRecord) = 0;
    virtual void release() = 0;
};
