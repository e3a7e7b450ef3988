/*
 * Runs the main window's scan cycle: the device page asks for a search, the window clears its
 * device table, hands it to the discovery engine and shows a busy bar, and when the engine
 * finishes, the page is re-enabled and redrawn from that same table. The constructor also logs the
 * SDK version, registers the record meta type and installs the settings and bulk dialog handlers
 * on the page.
 */
#include "app/MainWindow.h"

#include "app/BulkDialogs.h"
#include "app/SettingsDialogs.h"
#include "devicelist/UDiscoverForm.h"
#include "platform/HostCommands.h"
#include "record/camInfo.h"
#include "sdk/LabCellinxClient.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QProgressBar>
#include <QStringList>

const QString MainWindow::kVersion = QStringLiteral("4.4.7");

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), m_ui(new Ui::MainWindow), m_busyBar(new QProgressBar)
{
    m_ui->setupUi(this);
    setWindowTitle(tr("Scoutrix  Ver ") + kVersion);
    setWindowIcon(QIcon(QStringLiteral(":img/scoutrix-icon.png")));

    CellinxVersion version;
    LabCellinxClient().version(&version);
    QStringList parts;
    for (const quint32 part : version.parts)
        parts << QString::number(part);
    qDebug() << "Cellinx SDK Version: " << parts.join(QLatin1Char('.'));

    registerCamInfoMetaType();

    UDiscoverForm* page = discoverPage();
    connect(page, &UDiscoverForm::notifyDiscoverDevices, this, &MainWindow::startDiscoverDevices);
    m_busyBar->setMaximumSize(192, 18);
    m_busyBar->setTextVisible(false);
    // A range of 0 to 0 makes the bar an endless busy indicator instead of a percentage.
    m_busyBar->setRange(0, 0);
    m_busyBar->hide();
    // The status bar takes ownership of the parentless bar here.
    m_ui->ustatusBar->addPermanentWidget(m_busyBar);
    connect(&m_engine, &CDiscoverDevices::finished, this, &MainWindow::finishedDiscoverDevices);
    connect(page, &UDiscoverForm::incrementQVSequence, &m_engine, &CDiscoverDevices::incrementQVSequence);
    page->setSequenceCounter(m_engine.sequenceCounter());
    registerSettingsDialogs(*page);
    registerBulkDialogs(*page);
}

MainWindow::~MainWindow()
{
    delete m_ui;
}

UDiscoverForm* MainWindow::discoverPage() const
{
    return m_ui->uDiscoverPage;
}

void MainWindow::startDiscoverDevices(int anIndex)
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    hostCommands().clearArpCache();
    m_ui->ustatusBar->showMessage(tr("Scanning..."));
    m_busyBar->show();
    // Disabling the page keeps another search from starting while this one holds the override
    // cursor that finishedDiscoverDevices pops.
    discoverPage()->setEnabled(false);
    m_foundDevices.clear();
    m_engine.setDeviceTable(&m_foundDevices);
    m_engine.discoverDevices(anIndex);
}

void MainWindow::finishedDiscoverDevices()
{
    discoverPage()->setEnabled(true);
    discoverPage()->updateTable(&m_foundDevices);
    m_busyBar->hide();
    const ScanListening& listening = m_engine.listening();
    if (listening.complete())
        m_ui->ustatusBar->showMessage(tr("Completed scan!"), 20000);
    else
        m_ui->ustatusBar->showMessage(tr("Scan incomplete. ") + listening.summary()); // stays until the next scan
    QApplication::restoreOverrideCursor();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Discovery stops before the window and its device table go away.
    m_engine.closeDiscover();
    event->accept();
}
