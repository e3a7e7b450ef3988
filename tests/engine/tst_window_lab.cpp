// The window scanning the lab's simulated devices, offscreen. Runs only inside the lab (tests/lab/lab.py).
#include "LabManifest.h"
#include "app/MainWindow.h"
#include "devicelist/DeviceTableRoles.h"
#include "devicelist/FirmwareFtpListing.h"
#include "devicelist/UDiscoverForm.h"
#include "discovery/NetworkContext.h"
#include "platform/FakeHostCommands.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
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
    void withoutLoginNoDeviceIsAsked();
    void loggedInTableShowsDetails();

private:
    void scan(MainWindow& window, int devicesIndex);

    LabManifest m_manifest;
    // The temporary directory becomes the current directory in initTestCase, so anything the
    // window writes relative to it lands here and is removed with the test object.
    QTemporaryDir m_workDir;
    // Installed through setHostCommandsForTesting; its calls list records the host commands in
    // order, which the first scan test checks.
    FakeHostCommands m_host;
};

void TestWindowLab::initTestCase()
{
    // Only the lab sets this, to the name of the workstation-side interface; when it is empty
    // QSKIP in initTestCase skips every test in the class.
    const QString iface = qEnvironmentVariable("SCOUTRIX_LAB_IFACE");
    if (iface.isEmpty())
        QSKIP("not inside the lab: run through tests/lab/lab.py");
    QDir::setCurrent(m_workDir.path());
    firmwareServer().url = QUrl(QStringLiteral("ftp://127.0.0.1:1/"));
    setHostCommandsForTesting(&m_host);
    // The manifest describes the simulated devices; every expectation below is read from it rather
    // than written into the test.
    m_manifest = LabManifest::load();
    QVERIFY(!m_manifest.isEmpty());
    // The lab's workstation side has a single usable interface: the veth.
    networkContext().usableInterfaces = listUsableInterfaces();
    QCOMPARE(networkContext().usableInterfaces.size(), 1);
    QCOMPARE(networkContext().usableInterfaces.first().name(), iface);
}

// Picks an entry of the device filter, starts a search and waits up to 20 seconds for the engine
// to report it finished, then checks the status bar text and that the discover page is enabled
// again.
void TestWindowLab::scan(MainWindow& window, int devicesIndex)
{
    window.findChild<QComboBox*>("ucomboBoxDevices")->setCurrentIndex(devicesIndex);
    // The spy has to exist before the click, or a finished signal sent during the scan would be
    // missed.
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
    // The first host command of a scan has to be clearArpCache.
    QCOMPARE(m_host.calls.first(), QStringLiteral("clearArpCache"));

    // Comparing sets makes the check independent of row order; the label check above still catches
    // a wrong count.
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
    // Each listed type has to appear on at least one row.
    for (const char* type : {"QV", "RORAR", "SB", "KSR", "TVT", "ETRO", "PRAVIS", "HITRON", "DEVE", "MINI", "iSCSI"})
        QVERIFY2(types.contains(QLatin1String(type)), type);

    // Families without snapshots show their logo even before anyone logs in.
    for (const QJsonObject& nas : m_manifest.family("nas")) {
        // Exactly one row per NAS device, and its thumbnail cell carries a picture.
        const auto items = model->findItems(LabManifest::macOf(nas), Qt::MatchExactly, ColumnMac);
        QCOMPARE(items.size(), 1);
        QVERIFY(!model->item(items.first()->row(), ColumnThumbnail)->data(Qt::DecorationRole).isNull());
    }
    window.close();
}

void TestWindowLab::onvifScanFromTheWindow()
{
    MainWindow window;
    // The row count has to match what the manifest says filter 5 finds; ONVIF rows show the text
    // Unsupported instead of a picture and carry an empty MacRole in the IP configuration column.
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

namespace {

// Reads the lab's received log from a byte offset, one JSON object per line, and keeps destination
// plus path for each entry whose proto is http. A line that does not parse gives an empty object
// and is skipped. A log that cannot be opened or sought gives an empty list.
QStringList httpRequestsSince(qint64 offset)
{
    QFile log(qEnvironmentVariable("SCOUTRIX_LAB_RECEIVED"));
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
        return {};
    QStringList requests;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.value("proto").toString() == QLatin1String("http"))
            requests << entry.value("dst").toString() + entry.value("path").toString();
    }
    return requests;
}

// What the row of a device shows where the device itself was asked, in the manifest's terms.
QJsonObject shownCells(const QStandardItemModel* model, int row, const QJsonObject& expected)
{
    // The object gets the same keys as expected, so a plain QJsonObject comparison works. Text in
    // the thumbnail cell wins. Otherwise a picture counts as logo only when logo is expected, and
    // as image otherwise. Uptime is read only when expected has it, and version also brings
    // netmask and gateway.
    QJsonObject shown;
    const QStandardItem* thumbnail = model->item(row, ColumnThumbnail);
    const bool picture = !thumbnail->data(Qt::DecorationRole).isNull();
    const QString expectedThumbnail = expected.value("thumbnail").toString();
    if (!thumbnail->text().isEmpty())
        shown.insert("thumbnail", thumbnail->text());
    else if (picture)
        shown.insert("thumbnail", expectedThumbnail == QLatin1String("logo") ? "logo" : "image");
    else
        shown.insert("thumbnail", "");
    if (expected.contains("uptime"))
        shown.insert("uptime", model->item(row, ColumnUptime)->text());
    if (expected.contains("version")) {
        shown.insert("version", model->item(row, ColumnVersion)->text());
        shown.insert("netmask", model->item(row, ColumnNetmask)->text());
        shown.insert("gateway", model->item(row, ColumnGateway)->text());
    }
    return shown;
}

} // namespace

void TestWindowLab::withoutLoginNoDeviceIsAsked()
{
    // The log size is taken before the window exists, so only requests made during this test are
    // counted.
    const qint64 logStart = QFileInfo(qEnvironmentVariable("SCOUTRIX_LAB_RECEIVED")).size();
    MainWindow window;
    scan(window, 0);
    // Requests still in flight after finished get a second to reach the log.
    QTest::qWait(1000);
    const QStringList requests = httpRequestsSince(logStart);
    // The Cellinx details need no login; snapshots and uptimes do.
    for (const QString& request : requests)
        QVERIFY2(request.contains("/cgi-bin/GetJsonValue.cgi"), qPrintable(request));
}

void TestWindowLab::loggedInTableShowsDetails()
{
    MainWindow window;
    UDiscoverForm* page = window.discoverPage();
    page->findChild<QLineEdit*>("editUser")->setText("admin");
    page->findChild<QLineEdit*>("editPassword")->setText("admin123");
    // The login is set before the scan, so the scan runs with these credentials.
    page->findChild<QPushButton*>("upushBtnLogIn")->click();
    scan(window, 0);

    const QStandardItemModel* model = page->sourceModel();
    QList<QPair<QString, QJsonObject>> wanted;
    for (const QJsonObject& device : m_manifest.devices()) {
        // Only devices that filter 0 finds are expected in the table.
        if (device.value("filters").toArray().contains(0))
            wanted.append({LabManifest::macOf(device), device.value("expected_table").toObject()});
    }
    QVERIFY(!wanted.isEmpty());
    // Returns one line per device that is missing or whose cells differ, showing both objects, so
    // a failure names the device.
    auto mismatches = [&] {
        QStringList found;
        for (const auto& device : wanted) {
            const auto items = model->findItems(device.first, Qt::MatchExactly, ColumnMac);
            if (items.size() != 1) {
                found << device.first + " not listed";
                continue;
            }
            const QJsonObject shown = shownCells(model, items.first()->row(), device.second);
            if (shown != device.second)
                found << device.first + ": " + QJsonDocument(shown).toJson(QJsonDocument::Compact) + " instead of " +
                             QJsonDocument(device.second).toJson(QJsonDocument::Compact);
        }
        return found;
    };
    // Thumbnails and details keep arriving after finished, so the check is retried for up to 15
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(mismatches().isEmpty(), 15000);
    // The login lives in the shared network context and would otherwise stay set after this test.
    networkContext().loginUser.clear();
    networkContext().loginPassword.clear();
}

QTEST_MAIN(TestWindowLab)
#include "tst_window_lab.moc"
