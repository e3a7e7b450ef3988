#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <optional>

// Sends a configuration message to UDP 40013 and listens on 40014 for the device's error answer.
class QWidget;

class NasSendAndCheck
{
public:
    static constexpr int kAnswerWaitMs = 250;
    static constexpr int kSocketBufferSize = 128000;

    struct Outcome
    {
        bool sent = false;                  // at least one datagram left
        std::optional<quint32> errorStatus; // the status of an error answer from the device
    };

    // Sends, waits and reads the answers; no error answer from the device with this MAC text is taken as accepted.
    static Outcome run(const QByteArray& message, const QList<QHostAddress>& fromAddresses, const QString& deviceMac,
                       int answerWaitMs = kAnswerWaitMs);

    // Runs the check with the dialog disabled and tells the user when nothing was sent or the device answered with
    // an error ("Setting status:"); true when the change was taken.
    static bool runAndTell(QWidget* dialog, const QByteArray& message, const QList<QHostAddress>& fromAddresses,
                           const QString& deviceMac, int answerWaitMs);
};
