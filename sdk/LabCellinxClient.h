#pragma once

#include "sdk/CellinxClient.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class QUdpSocket;

// The Cellinx client library over the lab protocol: search and set-network by UDP broadcast on port 37601.
class LabCellinxClient final : public QObject, public ICellinxClient
{
    Q_OBJECT

public:
    explicit LabCellinxClient(QObject* parent = nullptr);
    ~LabCellinxClient() override;

    bool init() override;
    void version(CellinxVersion* out) override;
    int search(int mode, int reserved) override;
    int fetch(CellinxCamera* out) override;
    int setNetwork(const QByteArray& networkRecord) override;
    void release() override;

    static constexpr int kSetNetworkTimeoutMs = 3000;

private:
    void readAnswers();

    QUdpSocket* m_socket = nullptr;
    QMap<QString, CellinxCamera> m_cameras; // by MAC text
    QStringList m_toFetch;
    int m_nextSequence = 1;
    QMap<int, int> m_setNetworkResults; // sequence -> result
};
