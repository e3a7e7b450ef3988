#pragma once

#include "record/camInfo.h"

#include <QDialog>

namespace qvconfig {
struct SetConfiguration;
}
namespace dialogsupport {
struct CommonFields;
}
namespace Ui {
class qvNetworkSetup;
}

// Settings of the maker's binary-protocol cameras and recorders ("QV", "RORAR"): one set-configuration frame,
// then a reboot frame, broadcast to UDP port 1000.
class qvNetworkSetup final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kAfterSetMs = 1300;
    static constexpr int kAfterRebootMs = 2300;

    explicit qvNetworkSetup(qint32 sequence, QWidget* parent = nullptr);
    ~qvNetworkSetup() override;

    void fillData(const camInfo& record, const QString& user, const QString& password);
    void setPausesForTesting(int afterSetMs, int afterRebootMs);

signals:
    void search();
    void incrementsequence();

public slots:
    void gotoSite();
    void setIPconfig();
    void on_Cancel_clicked();
    void on_applyChanges_clicked();
    void on_Reboot_clicked();

private:
    dialogsupport::CommonFields commonFields() const;
    qvconfig::SetConfiguration settingsFromForm() const;
    // Broadcasts a frame and advances the sequence; false when nothing left.
    bool send(const QByteArray& frame);
    bool confirmationsMatch() const;

    Ui::qvNetworkSetup* m_ui;
    camInfo m_found;
    qint32 m_sequence;
    int m_afterSetMs = kAfterSetMs;
    int m_afterRebootMs = kAfterRebootMs;
};
