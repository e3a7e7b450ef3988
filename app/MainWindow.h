/*
 * Declares the top-level window holding the discovery engine, the generated form, the busy bar and
 * m_foundDevices, the table each scan fills and the page then displays. startDiscoverDevices and
 * finishedDiscoverDevices form a pair: each scan runs one, then the other.
 */
#pragma once

#include "discovery/CDiscoverDevices.h"
#include "discovery/DeviceTable.h"

#include <QMainWindow>

class QCloseEvent;
class QProgressBar;
class UDiscoverForm;

namespace Ui {
class MainWindow;
}

// The one top-level window: the device list page, the scan status and the discovery engine.
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    static const QString kVersion;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    UDiscoverForm* discoverPage() const;
    CDiscoverDevices& engine() { return m_engine; }

public slots:
    void startDiscoverDevices(int anIndex);
    void finishedDiscoverDevices();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CDiscoverDevices m_engine;
    Ui::MainWindow* m_ui;
    DeviceTable m_foundDevices;
    QProgressBar* m_busyBar;
};
