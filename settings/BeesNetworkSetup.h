#pragma once

#include "record/camInfo.h"

#include <QDialog>

struct ApplianceFields;
namespace Ui {
class BeesNetworkSetup;
}

// Settings of a Tessarin NAS ("DEVE") or MINI ("MINI") appliance: its address over the 371-byte set message (the
// 659-byte form with a registration for a MINI), its recording volumes, and the registration of an appliance that
// reports no disk.
class BeesNetworkSetup final : public QDialog
{
    Q_OBJECT

public:
    explicit BeesNetworkSetup(QWidget* parent = nullptr);
    ~BeesNetworkSetup() override;

    // The user name and password belong to the opener; Apply writes the edited ones back.
    void fillData(const camInfo& record, QString* user, QString* password);
    void setAnswerWaitForTesting(int milliseconds) { m_answerWaitMs = milliseconds; }

signals:
    void search();

public slots:
    void setIPconfig();
    void gotoSite();
    void on_Cancel_BEES_clicked();
    void on_applyChanges_BEES_clicked();

private:
    ApplianceFields fields() const;
    void showVolumes();

    Ui::BeesNetworkSetup* m_ui;
    camInfo m_found;
    QString* m_user = nullptr;
    QString* m_password = nullptr;
    int m_answerWaitMs;
};
