/*
 * Fakes of the recorder SDK and camera client interfaces for engine tests. FakeRecorderSdk answers
 * discovery from its public recorders list, accepts a login only with acceptedPassword and appends
 * one line describing each call to its own calls list. FakeCellinxClient replays its camera list
 * after each search, one camera per fetch, and logs into a list that the test supplies and keeps
 * alive.
 */
#pragma once

#include "sdk/CellinxClient.h"
#include "sdk/RecorderSdk.h"

#include <QList>
#include <QStringList>

// Recorder SDK that reports fixed recorders and logs every call.
class FakeRecorderSdk final : public IRecorderSdk
{
public:
    // Returned by discoverDevice in list order.
    QList<RecorderDiscoveryEntry> recorders;
    // The only password login accepts; the test may change it.
    QByteArray acceptedPassword = "secret";
    QStringList calls;

    // The comma operator appends the entry and then yields true.
    bool init() override { return calls << "init", true; }
    bool cleanup() override { return calls << "cleanup", true; }
    int discoverDevice(RecorderDiscoveryEntry* entries, int maxEntries, int waitMs) override
    {
        calls << QStringLiteral("discover %1 %2").arg(maxEntries).arg(waitMs);
        int filled = 0;
        // Copies the smaller of recorders.size() and maxEntries: with three recorders and
        // maxEntries 2, two are copied and 2 is returned, so entries must hold at least
        // maxEntries.
        for (; filled < recorders.size() && filled < maxEntries; ++filled)
            entries[filled] = recorders.at(filled);
        return filled;
    }
    int login(const QByteArray& ip, quint16 port, const QByteArray& user, const QByteArray& password,
              RecorderDeviceInfo* info) override
    {
        // The password is left out of the log; only the accepted one gives handle 7 and a device
        // name built from the IP, while any other gives kLoginFailed.
        calls << QStringLiteral("login %1:%2 %3").arg(QString::fromLatin1(ip)).arg(port).arg(QString(user));
        if (password != acceptedPassword)
            return kLoginFailed;
        info->deviceName = "Recorder " + ip;
        return 7;
    }
    bool getDvrConfig(int handle, quint32 command, int channel, QByteArray* buffer, quint32* returned,
                      bool defaultConfig) override
    {
        // Logs the command in hexadecimal and the buffer size the caller chose; then byte 4 is set
        // to 1 and the whole buffer is reported as returned, so the caller must size the buffer
        // beyond four bytes.
        calls << QStringLiteral("config %1 %2 %3 %4 %5")
                     .arg(handle)
                     .arg(command, 0, 16)
                     .arg(channel)
                     .arg(buffer->size())
                     .arg(defaultConfig);
        (*buffer)[4] = 1;
        *returned = quint32(buffer->size());
        return true;
    }
    bool transparentConfig(int, const QByteArray&, const QByteArray&, QByteArray*, int, quint32*) override
    {
        // Every transparent request fails and every upgrade start returns -1; the state, progress
        // and error queries all answer 0.
        return false;
    }
    int upgradeIpc(int, const QByteArray&, int) override { return -1; }
    int upgradeState(int) override { return 0; }
    int upgradeProgress(int) override { return 0; }
    quint32 lastError() override { return 0; }
    bool logout(int handle) override { return calls << QStringLiteral("logout %1").arg(handle), true; }
};

// Cellinx client that reports fixed cameras, each once per search.
class FakeCellinxClient final : public ICellinxClient
{
public:
    // The calls list is not owned and must outlive the client.
    explicit FakeCellinxClient(QList<CellinxCamera> cameras, QStringList* calls)
        : m_cameras(std::move(cameras)), m_calls(calls)
    {
    }

    bool init() override { return *m_calls << "cellinx init", true; }
    void version(CellinxVersion*) override {}
    int search(int mode, int reserved) override
    {
        *m_calls << QStringLiteral("cellinx search %1 %2").arg(mode).arg(reserved);
        // Each search rewinds, so every search replays all cameras from the first.
        m_next = 0;
        return 1;
    }
    int fetch(CellinxCamera* out) override
    {
        // 0 marks the end of the list; 1 means out was filled with the next camera.
        if (m_next >= m_cameras.size())
            return 0;
        *out = m_cameras.at(m_next++);
        return 1;
    }
    // Every network change is refused with -1.
    int setNetwork(const QByteArray&) override { return -1; }
    void release() override { *m_calls << "cellinx release"; }

private:
    QList<CellinxCamera> m_cameras;
    QStringList* m_calls;
    int m_next = 0;
};
