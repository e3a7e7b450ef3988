// The window scanning the lab's simulated devices, offscreen. Runs only inside the lab (tests/lab/lab.py).
#include "LabManifest.h"
#include "app/MainWindow.h"
#include "devicelist/DeviceTableRoles.h"
#include "devicelist/FirmwareFtpListing.h"
#include "devicelist/UDiscoverForm.h"
#include "discovery/NetworkContext.h"
#include "platform/FakeHostCommands.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

class TestWindowLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scanFromTheWindowListsEveryFamily();
    void onvifScanFromTheWindow();

private:
    void scan(MainWindow& window, int devicesIndex);

    LabManifest m_manifest;
    QTemporaryDir m_workDir;
    FakeHostCommands m_host;
};

void TestWindowLab::initTestCase()
{
    const QString iface = qEnvironmentVariable("SCOUTRIX_LAB_IFACE");
    if (iface.isEmpty())
        QSKIP("not inside the lab: run through tests/lab/lab.py");
    QDir::setCurrent(m_workDir.path());
    firmwareServer().url = QUrl(QStringLiteral("ftp://127.0.0.1:1/"));
    setHostCommandsForTesting(&m_host);
    m_manifest = LabManifest::load();
    QVERIFY(!m_manifest.isEmpty());
    // The lab's workstation side has a single usable interface: the veth.
    networkContext().usableInterfaces = listUsableInterfaces();
    QCOMPARE(networkContext().usableInterfaces.size(), 1);
    QCOMPARE(networkContext().usableInterfaces.first().name(), iface);
}

void TestWindowLab::scan(MainWindow& window, int devicesIndex)
{
    window.findChild<QComboBox*>("ucomboBoxDevices")->setCurrentIndex(devicesIndex);
    QSignalSpy finished(&window.engine(), &CDiscoverDevices::finished);
    window.findChild<QPushButton*>("upushBtnSearch")->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Completed scan!"));
    QVERIFY(window.discoverPage()->isEnabled());
}

void TestWindowLab::scanFromTheWindowListsEveryFamily()
{
    MainWindow window;
    window.show();
    scan(window, 0);
    QCOMPARE(m_host.calls.first(), QStringLiteral("clearArpCache"));

    const QSet<QString> expected = m_manifest.macsFoundBy(0);
    UDiscoverForm* page = window.discoverPage();
    QCOMPARE(page->findChild<QLabel*>("ulabelTotalCameraCount")->text(), QString::number(expected.size()));
    const QStandardItemModel* model = page->sourceModel();
    QSet<QString> shown;
    QSet<QString> types;
    for (int row = 0; row < model->rowCount(); ++row) {
        shown.insert(model->item(row, ColumnMac)->text());
        types.insert(model->item(row, ColumnName)->data(TypeRole).toString());
    }
    QCOMPARE(shown, expected);
    for (const char* type : {"QV", "RORAR", "SB", "KSR", "TVT", "ETRO", "PRAVIS", "HITRON", "DEVE", "MINI", "iSCSI"})
        QVERIFY2(types.contains(QLatin1String(type)), type);

    // Families without snapshots show their logo even before anyone logs in.
    for (const QJsonObject& nas : m_manifest.family("nas")) {
        const auto items = model->findItems(LabManifest::macOf(nas), Qt::MatchExactly, ColumnMac);
        QCOMPARE(items.size(), 1);
        QVERIFY(!model->item(items.first()->row(), ColumnThumbnail)->data(Qt::DecorationRole).isNull());
    }
    window.close();
}

void TestWindowLab::onvifScanFromTheWindow()
{
    MainWindow window;
    scan(window, 5);
    const QStandardItemModel* model = window.discoverPage()->sourceModel();
    QCOMPARE(model->rowCount(), m_manifest.macsFoundBy(5).size());
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString type = model->item(row, ColumnName)->data(TypeRole).toString();
        if (type == QLatin1String("ONVIF")) {
            QCOMPARE(model->item(row, ColumnThumbnail)->text(), QStringLiteral("Unsupported"));
            QCOMPARE(model->item(row, ColumnIpConf)->data(MacRole).toString(), QString());
        }
    }
    window.close();
}

QTEST_MAIN(TestWindowLab)
#include "tst_window_lab.moc"
