#include "settings/NasSendAndCheck.h"

#include "platform/LocalWait.h"
#include "protocols/NasProtocol.h"
#include "settings/DialogSupport.h"

#include <QUdpSocket>

std::optional<quint32> NasSendAndCheck::run(const QByteArray& message, const QList<QHostAddress>& fromAddresses,
                                            const QString& deviceMac, int answerWaitMs)
{
    QUdpSocket answers;
    answers.bind(QHostAddress::AnyIPv4, nasproto::kReplyPort,
                 QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    answers.setReadBufferSize(kSocketBufferSize);
    answers.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kSocketBufferSize);

    for (const QHostAddress& address : fromAddresses)
        dialogsupport::broadcastFrom(address, nasproto::kPort, message);
    waitInLocalLoop(answerWaitMs);

    std::optional<quint32> errorStatus;
    while (answers.hasPendingDatagrams()) {
        QByteArray datagram(nasproto::kShortReplySize, '\0');
        const qint64 size = answers.readDatagram(datagram.data(), datagram.size());
        if (size < 0)
            break;
        datagram.truncate(int(size));
        const auto answer = nasproto::parseAnswer(datagram);
        if (answer && answer->code == nasproto::SetConfiguration && answer->mac == deviceMac && answer->status != 0) {
            errorStatus = answer->status;
            break;
        }
    }
    answers.close();
    return errorStatus;
}
