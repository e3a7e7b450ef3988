#pragma once

#include "discovery/DeviceFilter.h"
#include "discovery/DeviceTable.h"
#include "discovery/ScanListening.h"
#include "record/camInfo.h"

#include <QHostAddress>
#include <QObject>
#include <functional>
#include <memory>

class COnvifSearcher;
class ICellinxClient;
class IRecorderSdk;
class QThread;
class ReplyReceiver;
struct RecorderDiscoveryEntry;

// The vendor libraries the engine asks for devices; tests put fakes in.
struct DiscoveryLibraries
{
    std::shared_ptr<IRecorderSdk> recorderSdk;
    // Makes a fresh Cellinx client context; one is used per scan.
    std::function<std::unique_ptr<ICellinxClient>()> makeCellinxClient;
};

// Finds the devices on the chosen interface: broadcasts every probe of the category from each of its IPv4
// addresses in three cycles, asks the vendor libraries, and stores each reply's record in the owner's table.
class CDiscoverDevices final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCycles = 3;
    static constexpr int kCycleWaitMs = 1000;
    // The recorder SDK fills at most this many discovery entries per call.
    static constexpr int kRecorderEntryCapacity = 1024;

    explicit CDiscoverDevices(QObject* parent = nullptr);
    CDiscoverDevices(DiscoveryLibraries libraries, QObject* parent = nullptr);
    ~CDiscoverDevices() override;

    void setDeviceTable(DeviceTable* table) { m_table = table; }
    // Runs a whole scan of a category (EDevices); index 5 runs the ONVIF search only. Emits finished() at its end.
    void discoverDevices(int deviceIndex);
    void discoverOnvifDevices();

    // What the last scan could not listen on; complete() when it listened everywhere it meant to.
    const ScanListening& listening() const { return m_listening; }

    qint32 sequence() const { return m_sequence; }
    const qint32* sequenceCounter() const { return &m_sequence; }
    // Shortens the scan for tests; the program always uses three cycles of one second.
    void setCycleTiming(int cycles, int cycleWaitMs);

signals:
    void finished();

public slots:
    void closeDiscover();
    void receiveONVIFCamera(camInfo onvifCam);
    void incrementQVSequence();

private:
    void startSearcher();
    void sendProbes(const QHostAddress& address, int interfaceIndex, ReplyReceiver& receiver);
    void queryLibraries(ICellinxClient* cellinx);
    void storeRecorder(const RecorderDiscoveryEntry& entry);
    void handleReply(ReplyKind kind, const QByteArray& datagram, const QHostAddress& sender);
    void store(ReplyKind kind, const camInfo& record);

    DiscoveryLibraries m_libraries;
    DeviceTable* m_table = nullptr;
    qint32 m_sequence = 0;
    QString m_localMac;
    int m_deviceIndex = ALL;
    ScanListening m_listening;
    int m_cycles = kCycles;
    int m_cycleWaitMs = kCycleWaitMs;
    QThread* m_searcherThread = nullptr;
    COnvifSearcher* m_searcher = nullptr;
};
