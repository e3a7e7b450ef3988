#pragma once

#include <QByteArray>
#include <QString>
#include <array>

// What the recorder SDK reports for one recorder found by its discovery.
struct RecorderDiscoveryEntry
{
    QByteArray ip;
    QByteArray netmask;
    QByteArray gateway;
    std::array<quint8, 6> mac{};
    quint16 dataPort = 0;
    quint16 httpPort = 0;
};

// What a login returns about the recorder.
struct RecorderDeviceInfo
{
    QByteArray deviceName;
};

// The recorder (TVT) SDK as the program uses it: eleven operations. Texts are 8-bit: user names and passwords
// UTF-8, addresses and file paths Latin-1.
class IRecorderSdk
{
public:
    static constexpr int kLoginFailed = -1;
    static constexpr quint32 kNetworkConfigCommand = 0x601;
    static constexpr int kNetworkConfigSize = 296;

    virtual ~IRecorderSdk() = default;

    virtual bool init() = 0;
    virtual bool cleanup() = 0;
    // Fills up to maxEntries entries and returns how many it filled.
    virtual int discoverDevice(RecorderDiscoveryEntry* entries, int maxEntries, int waitMs) = 0;
    // A login handle, or kLoginFailed.
    virtual int login(const QByteArray& ip, quint16 port, const QByteArray& user, const QByteArray& password,
                      RecorderDeviceInfo* info) = 0;
    virtual bool getDvrConfig(int handle, quint32 command, int channel, QByteArray* buffer, quint32* returned,
                              bool defaultConfig) = 0;
    virtual bool transparentConfig(int handle, const QByteArray& requestXml, const QByteArray& command,
                                   QByteArray* output, int outputSize, quint32* returned) = 0;
    // An upgrade handle, or a negative number on failure.
    virtual int upgradeIpc(int handle, const QByteArray& firmwarePath, int reserved) = 0;
    // 1 done, 2 in progress, 3 or 5 failed.
    virtual int upgradeState(int upgradeHandle) = 0;
    virtual int upgradeProgress(int upgradeHandle) = 0;
    virtual quint32 lastError() = 0;
    virtual bool logout(int handle) = 0;
};
