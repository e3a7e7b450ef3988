/*
 * Drives FwUpgradeDialog offscreen through its table, its file choice, its update button and its
 * status cells. initTestCase installs FakeHostCommands, a network context that holds login
 * details, and a message-box interceptor that records each box in m_boxes and answers Ok, so no
 * box is ever shown. cleanupTestCase removes both hooks. Each test builds camInfo rows with
 * device(), keeps them by MAC in m_devices, hands them to updateTable and writes firmware files
 * into m_files with firmwareFile(). State changes reach the dialog either through a direct call to
 * changedStatus or through signals emitted on its job().
 */
#include "discovery/NetworkContext.h"
#include "firmware/FwUpgradeDialog.h"
#include "platform/FakeHostCommands.h"
#include "ui/MessageBoxes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

// The firmware dialog offscreen. No device is reached: the rows are either not eligible for the chosen file or their
// addresses are loopback ports nothing listens on, so every upload ends "Failed".
class TestFirmwareDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void cellinxCamerasAreRefused();
    void fileChoice_data();
    void fileChoice();
    void updateNeedsFileAndLogin();
    void rowsOfAnotherFamilyFail();
    void statesShowTheirTextAndColour_data();
    void statesShowTheirTextAndColour();
    void rebootingRewritesTheQvVersionLine();

private:
    camInfo device(const QString& type, int n, const QString& mac = QString()) const;
    // Writes 4096 filler bytes under the given name in the temporary folder and returns the full
    // path.
    QString firmwareFile(const QString& name);
    // Reaches the table's item model by object name; the cast yields null if the view's model is
    // not a QStandardItemModel.
    QStandardItemModel* model(FwUpgradeDialog& dialog)
    {
        return qobject_cast<QStandardItemModel*>(dialog.findChild<QTableView*>("utableFwUpgrade")->model());
    }

    // Stands in for host commands for the whole run; installed in initTestCase and removed in
    // cleanupTestCase.
    FakeHostCommands m_host;
    // Every message box the dialog raised during the current test, in the order raised; cleared in
    // init.
    QList<MessageBoxContent> m_boxes;
    // Device records keyed by MAC, as passed to updateTable; cleared in init.
    QHash<QString, camInfo> m_devices;
    QTemporaryDir m_files;
};

void TestFirmwareDialog::initTestCase()
{
    setHostCommandsForTesting(&m_host);
    // One default interface and a stored login, so the dialog has credentials without any input;
    // updateNeedsFileAndLogin clears the password field to get the refusal.
    networkContext().usableInterfaces = {QNetworkInterface()};
    networkContext().loginUser = QStringLiteral("admin");
    networkContext().loginPassword = QStringLiteral("admin123");
    MessageBoxes::setInterceptor([this](const MessageBoxContent& box) {
        m_boxes << box;
        return QMessageBox::Ok;
    });
}

void TestFirmwareDialog::init()
{
    m_boxes.clear();
    m_devices.clear();
}

void TestFirmwareDialog::cleanup()
{
    // Each test must leave no window open and no busy cursor set. QTRY_ polls because closed
    // widgets may only be destroyed once the event loop runs.
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    QVERIFY(!QApplication::overrideCursor());
}

void TestFirmwareDialog::cleanupTestCase()
{
    MessageBoxes::clearInterceptor();
    setHostCommandsForTesting(nullptr);
}

camInfo TestFirmwareDialog::device(const QString& type, int n, const QString& mac) const
{
    camInfo r;
    r.type = type;
    r.name = QStringLiteral("%1 %2").arg(type).arg(n);
    r.model = r.name;
    // Zero-padding n to two digits keeps MACs distinct and predictable: n = 3 gives
    // 00:1C:27:00:00:03, the key that rowsOfAnotherFamilyFail edits.
    r.mac = mac.isEmpty() ? QStringLiteral("00:1C:27:00:00:%1").arg(n, 2, 10, QLatin1Char('0')) : mac;
    r.ip = QStringLiteral("127.0.0.%1").arg(n + 1);
    // Two lines; rebootingRewritesTheQvVersionLine checks that only the first line is rewritten.
    r.version = QStringLiteral("1.0.0.1\n2.0.0.1");
    return r;
}

QString TestFirmwareDialog::firmwareFile(const QString& name)
{
    const QString path = m_files.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(4096, 'f'));
    return path;
}

void TestFirmwareDialog::cellinxCamerasAreRefused()
{
    QStringList macs;
    // Only the QV row is expected to stay. The SB row, which carries the other MAC prefix, and the
    // ONVIF row are reported together in a single box, in input order.
    for (const camInfo& r : {device("SB", 1, "00:0A:61:00:00:01"), device("QV", 2), device("ONVIF", 3)}) {
        m_devices.insert(r.mac, r);
        macs << r.mac;
    }
    FwUpgradeDialog dialog;
    dialog.updateTable(&m_devices, macs, {});
    QCOMPARE(model(dialog)->rowCount(), 1);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, QStringLiteral("<p>Below devices are not supported for F/W upgrade \n\n</p>"
                                                  "<p>SB 1\n</p><p>ONVIF 3\n</p>"));
}

void TestFirmwareDialog::fileChoice_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("box");
    QTest::newRow("kernel") << "QV_Kernel_V1.2.3.4.rom" << 1 << "1.2.3.4"
                            << "";
    // validFile accepts an upper-case suffix but classify refuses it, so the dialog reports an
    // unknown camera type rather than an invalid file.
    QTest::newRow("upper-case suffix") << "KSR_V2.10.0012.QV" << -1 << "N/A"
                                       << "Not found camera type for";
    QTest::newRow("unknown suffix") << "firmware.zip" << -1 << "N/A"
                                    << "Invalid firmware file.";
}

void TestFirmwareDialog::fileChoice()
{
    QFETCH(QString, name);
    QFETCH(QString, box);
    FwUpgradeDialog dialog;
    dialog.selectFile(firmwareFile(name));
    QTEST(int(dialog.firmwareKind()), "kind");
    QTEST(dialog.findChild<QLabel*>("ulabelFwVersion")->text(), "version");
    QCOMPARE(m_boxes.size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty()) {
        QVERIFY(m_boxes.first().text.startsWith(box));
        QCOMPARE(m_boxes.first().title, QStringLiteral("Firmware Upgrade"));
        // A refused file is also cleared from the path field.
        QVERIFY(dialog.findChild<QLineEdit*>("ueditFwFileEdit")->text().isEmpty());
    }
}

// Update is refused first for a missing file, then, once a valid kernel file is chosen, for an
// empty password; neither refusal starts the job.
void TestFirmwareDialog::updateNeedsFileAndLogin()
{
    FwUpgradeDialog dialog;
    dialog.findChild<QPushButton*>("upushBtnFwUpdate")->click();
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, QStringLiteral("Empty firmware file.\nPlease click browse and select file."));
    m_boxes.clear();
    dialog.selectFile(firmwareFile("QV_Kernel_V1.2.3.4.rom"));
    dialog.findChild<QLineEdit*>("u_password")->clear();
    dialog.findChild<QPushButton*>("upushBtnFwUpdate")->click();
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, QStringLiteral("Not found account information."));
    QVERIFY(!dialog.job().isRunning());
}

void TestFirmwareDialog::rowsOfAnotherFamilyFail()
{
    QStringList macs;
    for (const camInfo& r : {device("KSR", 1), device("TVT", 2), device("SB", 3)}) {
        m_devices.insert(r.mac, r);
        macs << r.mac;
    }
    m_devices["00:1C:27:00:00:03"].name = QStringLiteral("QVC-T108 Hall"); // takes application images only
    FwUpgradeDialog dialog;
    dialog.updateTable(&m_devices, macs, {});
    // This is a code image, which only SB cameras take. The renamed SB row is a model that takes
    // application images only, and KSR and TVT are other families, so no row is eligible.
    dialog.selectFile(firmwareFile("SB_3.1.22_1205.img")); // a code image: SB cameras only
    dialog.findChild<QPushButton*>("upushBtnFwUpdate")->click();
    for (const QString& mac : macs) {
        // QTRY_ because the job reports states asynchronously; the cell text must agree with the
        // job's state for every row.
        QTRY_COMPARE(dialog.job().state(mac), int(FirmwareUpgradeJob::Failed));
        QCOMPARE(dialog.statusItemWithMAC(mac)->text(), QStringLiteral("Failed"));
    }
    QTRY_VERIFY(!dialog.job().isRunning());
    // The update button is usable again once the job has stopped.
    QVERIFY(dialog.findChild<QPushButton*>("upushBtnFwUpdate")->isEnabled());
    QSignalSpy search(&dialog, &FwUpgradeDialog::search);
}

void TestFirmwareDialog::statesShowTheirTextAndColour_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("background");
    QTest::newRow("progress") << 2 << 40 << "Update in progress: 40% complete" << QColor(Qt::white);
    // A missing percent (-1) is shown as 0%.
    QTest::newRow("progress without a percent") << 2 << -1 << "Update in progress: 0% complete" << QColor(Qt::white);
    QTest::newRow("completed") << 3 << -1 << "Completed" << QColor(Qt::green);
    QTest::newRow("failed login") << 5 << -1 << "Failed login" << QColor(Qt::red);
    QTest::newRow("bad password") << 6 << -1 << "Bad password" << QColor(Qt::red);
    QTest::newRow("rebooting") << 7 << -1 << "Rebooting..." << QColor(Qt::white);
    QTest::newRow("kernel") << 9 << -1 << "Update in progress: Kernel Updating..." << QColor(Qt::white);
    QTest::newRow("waiting") << 12 << -1 << "Waiting..." << QColor(Qt::white);
}

void TestFirmwareDialog::statesShowTheirTextAndColour()
{
    QFETCH(int, state);
    QFETCH(int, percent);
    const camInfo r = device("QV", 1);
    m_devices.insert(r.mac, r);
    FwUpgradeDialog dialog;
    dialog.updateTable(&m_devices, {r.mac}, {});
    QStandardItem* status = dialog.statusItemWithMAC(r.mac);
    // Calls the slot directly, without the job, so each state is checked alone; the state is also
    // stored under StateRole.
    dialog.changedStatus(status, state, 0, percent);
    QTEST(status->text(), "text");
    QTEST(status->background().color(), "background");
    QCOMPARE(status->data(FwUpgradeDialog::StateRole).toInt(), state);
}

void TestFirmwareDialog::rebootingRewritesTheQvVersionLine()
{
    const camInfo r = device("QV", 1);
    m_devices.insert(r.mac, r);
    FwUpgradeDialog dialog;
    dialog.updateTable(&m_devices, {r.mac}, {});
    dialog.selectFile(firmwareFile("QV_Kernel_V1.2.3.4.rom"));
    // Emitting the job's signal by hand stands for a device entering reboot while the kernel file
    // is selected. The first version line becomes the kernel's new version and the second line is
    // kept.
    emit dialog.job().stateChanged(r.mac, FirmwareUpgradeJob::Rebooting, 90);
    QCOMPARE(model(dialog)->item(0, FwUpgradeDialog::ColumnVersion)->text(),
             QStringLiteral("Kernel: 1.2.3.4\n2.0.0.1"));
    camInfo back = r;
    back.version = QStringLiteral("1.2.3.4\n2.0.0.1");
    back.ip = QStringLiteral("127.0.0.9");
    // When the device is found again, its new address and its reported version replace the row's
    // cells.
    emit dialog.job().deviceFound(r.mac, back);
    QCOMPARE(model(dialog)->item(0, FwUpgradeDialog::ColumnIp)->text(), QStringLiteral("127.0.0.9"));
    QCOMPARE(model(dialog)->item(0, FwUpgradeDialog::ColumnVersion)->text(), back.version);
}

QTEST_MAIN(TestFirmwareDialog)
#include "tst_firmwaredialog.moc"
