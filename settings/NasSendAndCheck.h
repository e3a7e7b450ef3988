#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <optional>

// Sends a configuration message to UDP 40013 and listens on 40014 for the device's error answer.
class NasSendAndCheck
{
public:
    static constexpr int kAnswerWaitMs = 250;
    static constexpr int kSocketBufferSize = 128000;

    // The status of an error answer from the device with this MAC text, or nothing (taken as accepted).
    static std::optional<quint32> run(const QByteArray& message, const QList<QHostAddress>& fromAddresses,
                                      const QString& deviceMac, int answerWaitMs = kAnswerWaitMs);
};
