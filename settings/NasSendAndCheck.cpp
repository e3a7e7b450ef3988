/*
 * Sends one configuration message by UDP broadcast and then checks, after a fixed wait, whether
 * the target device answered with an error. run does the network part without touching the user
 * interface. runAndTell wraps it, disabling the dialog under a wait cursor during the blocking
 * wait, and turns a failed send or an error status into a message box.
 */
#include "settings/NasSendAndCheck.h"

#include "discovery/DatagramSender.h"
#include "platform/LocalWait.h"
#include "protocols/NasProtocol.h"
#include "settings/DialogSupport.h"
#include "ui/MessageBoxes.h"

#include <QUdpSocket>
#include <QWidget>

NasSendAndCheck::Outcome NasSendAndCheck::run(const QByteArray& message, const QList<QHostAddress>& fromAddresses,
                                              const QString& deviceMac, int answerWaitMs)
{
    // The answer socket is bound before sending, so answers arriving during the wait are queued
    // rather than missed.
    QUdpSocket answers;
    answers.bind(QHostAddress::AnyIPv4, nasproto::kReplyPort,
                 QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    answers.setReadBufferSize(kSocketBufferSize);
    answers.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kSocketBufferSize);

    Outcome outcome;
    outcome.sent = datagrams::broadcastFromEach(fromAddresses, nasproto::kPort, nasproto::kPort, message) > 0;
    // When nothing was sent, run returns at once without waiting, with errorStatus empty.
    if (!outcome.sent)
        return outcome;
    waitInLocalLoop(answerWaitMs);

    while (answers.hasPendingDatagrams()) {
        QByteArray datagram(nasproto::kShortReplySize, '\0');
        const qint64 size = answers.readDatagram(datagram.data(), datagram.size());
        if (size < 0)
            break;
        datagram.truncate(int(size));
        const auto answer = nasproto::parseAnswer(datagram);
        // Only a SetConfiguration answer from this exact MAC text with a nonzero status counts,
        // and the first such answer stops the scan. Silence, or only zero statuses, means the
        // change was accepted.
        if (answer && answer->code == nasproto::SetConfiguration && answer->mac == deviceMac && answer->status != 0) {
            outcome.errorStatus = answer->status;
            break;
        }
    }
    answers.close();
    return outcome;
}

bool NasSendAndCheck::runAndTell(QWidget* dialog, const QByteArray& message, const QList<QHostAddress>& fromAddresses,
                                 const QString& deviceMac, int answerWaitMs)
{
    dialogsupport::WaitCursor cursor;
    dialog->setEnabled(false);
    const Outcome outcome = run(message, fromAddresses, deviceMac, answerWaitMs);
    dialog->setEnabled(true);
    cursor.restore();
    if (!outcome.sent) {
        dialogsupport::warnNotSent(dialogsupport::kNoAddressToSendFrom);
        return false;
    }
    if (outcome.errorStatus) {
        MessageBoxContent box;
        box.title = QStringLiteral("Setting status:");
        box.text = nasproto::statusText(*outcome.errorStatus);
        box.buttons = QMessageBox::Ok;
        box.windowIcon = QIcon(dialogsupport::kBoxWindowIcon);
        MessageBoxes::exec(box);
        return false;
    }
    return true;
}
