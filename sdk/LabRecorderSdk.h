#pragma once

#include "sdk/RecorderSdk.h"

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <optional>

class QTcpSocket;
class QUdpSocket;

// The recorder SDK over the lab protocol: discovery by UDP broadcast, one TCP session per login.
class LabRecorderSdk final : public QObject, public IRecorderSdk
{
    Q_OBJECT

public:
    explicit LabRecorderSdk(QObject* parent = nullptr);
    ~LabRecorderSdk() override;

    bool init() override;
    bool cleanup() override;
    int discoverDevice(RecorderDiscoveryEntry* entries, int maxEntries, int waitMs) override;
    int login(const QByteArray& ip, quint16 port, const QByteArray& user, const QByteArray& password,
              RecorderDeviceInfo* info) override;
    bool getDvrConfig(int handle, quint32 command, int channel, QByteArray* buffer, quint32* returned,
                      bool defaultConfig) override;
    bool transparentConfig(int handle, const QByteArray& requestXml, const QByteArray& command, QByteArray* output,
                           int outputSize, quint32* returned) override;
    int upgradeIpc(int handle, const QByteArray& firmwarePath, int reserved) override;
    int upgradeState(int upgradeHandle) override;
    int upgradeProgress(int upgradeHandle) override;
    quint32 lastError() override;
    bool logout(int handle) override;

    static constexpr int kUpgradeChunkSize = 65536;
    // The longest answer line a recorder may send; the largest real one (a configuration text) is far shorter.
    static constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

private:
    void readDiscoveryAnswers();
    std::optional<QJsonObject> exchange(int handle, const QJsonObject& request);
    std::optional<QJsonObject> upgradeStatus(int upgradeHandle);

    QUdpSocket* m_discoverySocket = nullptr;
    QMap<QString, RecorderDiscoveryEntry> m_found; // by MAC text, so the order is stable
    QHash<int, QTcpSocket*> m_sessions;
    QHash<int, int> m_upgradeSessions; // upgrade handle -> login handle
    QHash<int, int> m_lastProgress;    // upgrade handle -> progress that came with the last state
    int m_nextHandle = 1;
    quint32 m_lastError = 0;
};
