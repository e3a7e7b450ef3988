#pragma once

#include "record/camInfo.h"

#include <QDialog>

class QNetworkAccessManager;
class QNetworkReply;
struct ApplianceFields;
namespace Ui {
class iSCSINetworkSetup;
}

// Settings of a Tessarin NAS RACK ("iSCSI"): its address over the 371-byte set message, connecting the host to it as
// an iSCSI target through a script beside the program, and the administrator password it holds for the video
// management server ("reserve space"), set through a JSON request.
class iSCSINetworkSetup final : public QDialog
{
    Q_OBJECT

public:
    explicit iSCSINetworkSetup(QWidget* parent = nullptr);
    ~iSCSINetworkSetup() override;

    // The user name and password belong to the opener; Apply writes the edited ones back.
    void fillData(const camInfo& record, QString* user, QString* password);
    void setAnswerWaitForTesting(int milliseconds) { m_answerWaitMs = milliseconds; }

    // The reserve-space request body for a server password.
    static QByteArray storageSpaceLimitBody(const QString& serverPassword);

signals:
    void search();

public slots:
    void setIPconfig();
    void gotoSite();
    void on_Cancel_iSCSI_clicked();
    void on_applyChanges_iSCSI_clicked();
    void clickedAutoConnectISCSI();
    void clickedSendStorageSpaceLimit();
    void responseStorageSpaceLimit(QNetworkReply* reply);

private:
    ApplianceFields fields() const;

    Ui::iSCSINetworkSetup* m_ui;
    camInfo m_found;
    QString* m_user = nullptr;
    QString* m_password = nullptr;
    QNetworkAccessManager* m_manager;
    int m_answerWaitMs;
};
