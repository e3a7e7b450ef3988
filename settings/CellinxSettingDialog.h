#pragma once

#include "record/camInfo.h"
#include "sdk/CellinxClient.h"

#include <QDialog>
#include <memory>

namespace cellinx {
struct NetworkRecord;
}
namespace Ui {
class CellinxSettingDialog;
}

// Settings of a Cellinx camera: one network record handed to the Cellinx client library's set-network, authorised
// by the camera's root account. After a change the dialog waits for the camera to restart, searches once and closes.
class CellinxSettingDialog final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kCloseAfterChangeMs = 8888;

    // Without a client the program's own implementation of the library is used.
    explicit CellinxSettingDialog(std::unique_ptr<ICellinxClient> client = nullptr, QWidget* parent = nullptr);
    ~CellinxSettingDialog() override;

    // The record stays the opener's and must outlive the dialog.
    void fillData(const camInfo* record);
    void setCloseDelayForTesting(int milliseconds) { m_closeDelayMs = milliseconds; }
    // The network record Apply hands to the library, from the form as it stands.
    QByteArray networkRecord() const;

signals:
    void search();

public slots:
    void clickedDHCP(bool on);
    void clickedStatic(bool on);
    void clickedPPPoE(bool on);
    void clickedGotoSite();
    void clickedApply();
    void closeDialog();
    void closeAccount();

private:
    cellinx::NetworkRecord recordFromForm() const;
    void releaseClient();
    void setEnabledAll(const QList<QWidget*>& widgets, bool enabled);

    Ui::CellinxSettingDialog* m_ui;
    std::unique_ptr<ICellinxClient> m_client;
    const camInfo* m_record = nullptr;
    bool m_released = false;
    bool m_busy = false;
    int m_closeDelayMs = kCloseAfterChangeMs;
};
