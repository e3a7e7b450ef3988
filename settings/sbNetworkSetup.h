#pragma once

#include "record/camInfo.h"

#include <QDialog>

class QUdpSocket;
namespace nasproto {
struct Credentials;
enum Command : quint32;
} // namespace nasproto
namespace dialogsupport {
struct CommonFields;
}
namespace Ui {
class sbNetworkSetup;
}

// Settings of the maker's "SB" cameras: 371-byte set, reboot and factory-reset messages built over the camera's
// own discovery reply, sent to UDP 40013; a set is checked for an error answer on 40014.
class sbNetworkSetup final : public QDialog
{
    Q_OBJECT

public:
    explicit sbNetworkSetup(QWidget* parent = nullptr);
    ~sbNetworkSetup() override;

    void fillData(const camInfo& record, const QString& user, const QString& password);
    void setAnswerWaitForTesting(int milliseconds) { m_answerWaitMs = milliseconds; }

signals:
    void search();

public slots:
    void gotoSite();
    void setIPconfig();
    void factoryDefault();
    void on_Cancel_clicked();
    void on_applyChanges_clicked();
    void on_Reboot_clicked();
    void receiveFact();

private:
    dialogsupport::CommonFields commonFields() const;
    nasproto::Credentials credentials() const;
    void listenForAnswers();
    // Sends a reboot or factory reset; false (after telling the user) when nothing left.
    bool sendCommand(nasproto::Command command);

    Ui::sbNetworkSetup* m_ui;
    camInfo m_found;
    camInfo m_requested;
    QUdpSocket* m_answers;
    int m_answerWaitMs;
};
