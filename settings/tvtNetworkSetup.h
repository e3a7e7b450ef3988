#pragma once

#include "record/camInfo.h"

#include <QDialog>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
namespace Ui {
class tvtNetworkSetup;
}

// Settings of a TVT device: address changes and the factory reset go as one 140-byte datagram to the multicast
// group 234.55.55.55:23456 from every local address; the reboot is an HTTP request to the device.
class tvtNetworkSetup final : public QDialog
{
    Q_OBJECT

public:
    explicit tvtNetworkSetup(QWidget* parent = nullptr);
    ~tvtNetworkSetup() override;

    // The record stays the opener's and must outlive the dialog.
    void fillData(const camInfo* record);

signals:
    void search();

public slots:
    void clickedDHCP(bool on);
    void clickedStatic(bool on);
    void clickedSite();
    bool validateInputs();
    void clickedApply();
    void clickedReset();
    void clickedReboot();
    void replyFinished(QNetworkReply* reply);

private:
    std::optional<QByteArray> macBytesOrWarn() const;
    // Sends to the group from every local address; false (after telling the user) when nothing left.
    bool sendToGroup(const QByteArray& message);

    Ui::tvtNetworkSetup* m_ui;
    const camInfo* m_record = nullptr;
    QNetworkAccessManager* m_manager;
    bool m_busy = false;
};
