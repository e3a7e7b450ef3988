/*
 * Drives the bulk IP and bulk password dialogs offscreen through their widgets, found by object
 * name, and checks the tables, message boxes and job statuses they produce. initTestCase routes
 * host commands to a fake, gives the network context an interface with no address, and replaces
 * every message box with an interceptor that records the box and returns m_answer. init clears the
 * recorded boxes, the answer, the devices and the fake neighbour table before each test. cleanup
 * checks that no window or override cursor is left behind. Each test builds camInfo records with
 * device(), keys them by MAC in m_devices and hands them to a dialog.
 */
#include "bulk/MultiIpSetting.h"
#include "bulk/MultiPasswordSetting.h"
#include "discovery/NetworkContext.h"
#include "operations/BulkStatus.h"
#include "operations/PasswordRules.h"
#include "platform/FakeHostCommands.h"
#include "ui/MessageBoxes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryFile>
#include <QtTest>

// The bulk dialogs offscreen. Nothing here reaches a device: the chosen interface has no address, so every message
// fails to leave and its row says so.
class TestBulkDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void unsupportedDevicesKeepTheDialogShut();
    void rowsFollowTheGivenOrder();
    void rangeProblemsAreListed_data();
    void rangeProblemsAreListed();
    void statusCellsTakeTheirCodeAndColours_data();
    void statusCellsTakeTheirCodeAndColours();
    void runWithoutAnAddressEndsFailedAndGivesTheControlsBack();
    void returnPressesAssignOnly();
    void factoryResetAsksFirst();
    void planShowsEachRowsAddress();
    void passwordTableAndPolicy_data();
    void passwordTableAndPolicy();

private:
    // Builds a device whose name, MAC and address all come from n. For n = 5 the name is "type 5",
    // the MAC ends in ":05" because n is written as two decimal digits, and the address is
    // 10.77.1.5. A non-empty mac replaces the built one.
    camInfo device(const QString& type, int n, const QString& mac = QString()) const;
    // Looks a widget up by its object name and yields null if the dialog has no child by that
    // name.
    template <typename T> T* child(QWidget* parent, const char* name)
    {
        return parent->findChild<T*>(QLatin1String(name));
    }

    // Fake behind every host command the dialogs run; tests set its arpOutput to the neighbour
    // table text they want read.
    FakeHostCommands m_host;
    // Every message box the dialogs raise, in the order raised, in place of being shown.
    QList<MessageBoxContent> m_boxes;
    // What the interceptor answers for each box; init resets it to Yes.
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
    // Devices by MAC, the map the dialogs are given a pointer to.
    QHash<QString, camInfo> m_devices;
};

void TestBulkDialogs::initTestCase()
{
    // From here until cleanupTestCase, every host command the code under test runs goes to m_host.
    setHostCommandsForTesting(&m_host);
    networkContext().usableInterfaces = {QNetworkInterface()}; // the chosen interface has no address
    // Boxes never open modally, so no test blocks on one; each is recorded and answered with
    // m_answer.
    MessageBoxes::setInterceptor([this](const MessageBoxContent& box) {
        m_boxes << box;
        return m_answer;
    });
}

// Runs before each test function and each data row, so no test sees another's boxes, answer,
// devices or neighbour table.
void TestBulkDialogs::init()
{
    m_boxes.clear();
    m_answer = QMessageBox::Yes;
    m_devices.clear();
    m_host.arpOutput.clear();
}

void TestBulkDialogs::cleanup()
{
    // QTRY_VERIFY keeps processing events for a while before failing, so a window that goes away
    // late still counts as gone.
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    // No override cursor may be left set once a test ends.
    QVERIFY(!QApplication::overrideCursor());
}

void TestBulkDialogs::cleanupTestCase()
{
    // Undoes initTestCase's hooks, the interceptor first.
    MessageBoxes::clearInterceptor();
    setHostCommandsForTesting(nullptr);
}

camInfo TestBulkDialogs::device(const QString& type, int n, const QString& mac) const
{
    camInfo r;
    r.type = type;
    r.name = QStringLiteral("%1 %2").arg(type).arg(n);
    r.mac = mac.isEmpty() ? QStringLiteral("00:1C:27:00:00:%1").arg(n, 2, 10, QLatin1Char('0')) : mac;
    r.ip = QStringLiteral("10.77.1.%1").arg(n);
    r.netmask = QStringLiteral("255.255.0.0");
    r.gateway = QStringLiteral("10.77.0.1");
    r.dhcp = QStringLiteral("false");
    r.webPort = QStringLiteral("80");
    return r;
}

void TestBulkDialogs::unsupportedDevicesKeepTheDialogShut()
{
    // QV 1 is supported; as the expected box shows, the two ONVIF devices and RORAR 4 are not.
    for (const auto& r : {device("QV", 1), device("ONVIF", 2), device("ONVIF", 3), device("RORAR", 4)})
        m_devices.insert(r.mac, r);
    m_devices["00:1C:27:00:00:03"].name = QStringLiteral("ONVIF 2"); // the same name is listed once
    MultiIpSetting dialog;
    // QHash keys come in no set order; sorting them fixes the order of the names in the box.
    QStringList macs = m_devices.keys();
    macs.sort();
    // updateTable returns false here and raises exactly one box. The box names ONVIF 2 once for
    // the two devices that share that name, then RORAR 4. QV 1 is not named.
    QVERIFY(!dialog.updateTable(&m_devices, macs));
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, QStringLiteral("<p>Below devices are not supported for Bulk IP assignment \n\n</p>"
                                                  "<p>ONVIF 2\n</p><p>RORAR 4\n</p>"));
}

void TestBulkDialogs::rowsFollowTheGivenOrder()
{
    QStringList macs;
    // Devices 5, 2 and 9 in that order, so a table sorted by MAC or address would put them in a
    // different order.
    for (int n : {5, 2, 9}) {
        const camInfo r = device("QV", n);
        m_devices.insert(r.mac, r);
        macs << r.mac;
    }
    macs.insert(1, "02:00:00:00:00:99"); // not in the table: no row
    MultiIpSetting dialog;
    QVERIFY(dialog.updateTable(&m_devices, macs));
    // The table's model is a QStandardItemModel; the cast yields null otherwise.
    auto* model = qobject_cast<QStandardItemModel*>(child<QTableView>(&dialog, "utableMulti")->model());
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->columnCount(), int(MultiIpSetting::ColumnCount));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(model->item(row, MultiIpSetting::ColumnIp)->text(), device("QV", QList<int>{5, 2, 9}[row]).ip);
    // dhcp "false" is shown as Disabled.
    QCOMPARE(model->item(0, MultiIpSetting::ColumnDhcp)->text(), QStringLiteral("Disabled"));
    QCOMPARE(model->horizontalHeaderItem(MultiIpSetting::ColumnStatus)->text(), QStringLiteral("Status"));
}

void TestBulkDialogs::rangeProblemsAreListed_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("neighbours");
    QTest::addColumn<QString>("text");
    const QString head = "<p>Improper configurations for the following settings: \n\n</p>";
    // Three devices but four addresses, .100 to .103.
    QTest::newRow("one address too many")
        << "192.168.0.100"
        << "192.168.0.103"
        << "" << head + "<p>IP range is different from number of devices selected \n</p>";
    // Three addresses for three devices, but .101 is REACHABLE in the neighbour table.
    QTest::newRow("conflict") << "192.168.0.100"
                              << "192.168.0.102"
                              << "192.168.0.101 dev x lladdr 02:00:00:00:00:01 REACHABLE\n"
                              << head + "<p>Conflict IP: 192.168.0.101\n</p>";
}

void TestBulkDialogs::rangeProblemsAreListed()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, neighbours);
    QStringList macs;
    for (int n = 1; n <= 3; ++n) {
        const camInfo r = device("QV", n);
        m_devices.insert(r.mac, r);
        macs << r.mac;
    }
    // The dialog reads the neighbour table through m_host, so this text decides which addresses
    // are in use.
    m_host.arpOutput = neighbours;
    networkContext().usableInterfaces = {QNetworkInterface::interfaceFromName("lo")}; // an address for the table
    MultiIpSetting dialog;
    dialog.updateTable(&m_devices, macs);
    child<QLineEdit>(&dialog, "IP_Multi_Start")->setText(start);
    child<QLineEdit>(&dialog, "IP_Multi_End")->setText(end);
    child<QPushButton>(&dialog, "applyChanges_Multi")->click();
    // Restored before the checks, because a failing QCOMPARE returns at once and would otherwise
    // leave lo in place for later tests.
    networkContext().usableInterfaces = {QNetworkInterface()};
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().icon, QMessageBox::Warning);
    QTEST(m_boxes.first().text, "text");
    // A rejected range starts no job and leaves Assign usable.
    QVERIFY(!dialog.job().isRunning());
    QVERIFY(child<QPushButton>(&dialog, "applyChanges_Multi")->isEnabled());
}

void TestBulkDialogs::statusCellsTakeTheirCodeAndColours_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("background");
    // Each row gives a status code, the text its cell must show and the cell's background colour.
    QTest::newRow("in progress") << 2 << "In progress" << QColor(Qt::white);
    QTest::newRow("completed") << 3 << "Completed" << QColor(Qt::green);
    QTest::newRow("failed") << 4 << "Failed" << QColor(Qt::red);
    QTest::newRow("login failed") << 6 << "Login failed" << QColor(Qt::red);
    QTest::newRow("completed, reboot") << 7 << "Completed - Camera will be rebooted" << QColor(Qt::green);
}

void TestBulkDialogs::statusCellsTakeTheirCodeAndColours()
{
    QFETCH(int, code);
    const camInfo r = device("QV", 1);
    m_devices.insert(r.mac, r);
    MultiIpSetting dialog;
    dialog.updateTable(&m_devices, {r.mac});
    // The row was built from the upper-case MAC and the signal carries it in lower case, so the
    // row must still be found.
    emit dialog.job().statusChanged(r.mac.toLower(), code);
    auto* model = qobject_cast<QStandardItemModel*>(child<QTableView>(&dialog, "utableMulti")->model());
    QStandardItem* cell = model->item(0, MultiIpSetting::ColumnStatus);
    QTEST(cell->text(), "text");
    QCOMPARE(cell->data(Qt::TextAlignmentRole).toInt(), code);
    QTEST(cell->background().color(), "background");
}

void TestBulkDialogs::runWithoutAnAddressEndsFailedAndGivesTheControlsBack()
{
    QStringList macs;
    for (const camInfo& r : {device("QV", 1), device("KSR", 2), device("SB", 3), device("HITRON", 4)}) {
        m_devices.insert(r.mac, r);
        macs << r.mac;
    }
    MultiIpSetting dialog;
    dialog.setVerificationForTesting(0, 0, 0);
    dialog.updateTable(&m_devices, macs);
    dialog.show();
    child<QLineEdit>(&dialog, "IP_Multi_Start")->setText("10.77.5.1");
    child<QLineEdit>(&dialog, "IP_Multi_End")->setText("10.77.5.4");
    child<QPushButton>(&dialog, "applyChanges_Multi")->click();
    // QVERIFY2 prints the first box's text if a box appeared; value(0) gives an empty box when
    // there is none.
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.value(0).text));
    // Waiting for Assign to be enabled again waits for the run to end.
    QTRY_VERIFY(child<QPushButton>(&dialog, "applyChanges_Multi")->isEnabled());
    auto* model = qobject_cast<QStandardItemModel*>(child<QTableView>(&dialog, "utableMulti")->model());
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(model->item(row, MultiIpSetting::ColumnStatus)->text(), QStringLiteral("Failed"));
        QCOMPARE(model->item(row, MultiIpSetting::ColumnNewIp)->text(), QStringLiteral("10.77.5.%1").arg(row + 1));
    }
    QSignalSpy search(&dialog, &MultiIpSetting::search);
    dialog.close();
}

void TestBulkDialogs::returnPressesAssignOnly()
{
    const camInfo r = device("QV", 1);
    m_devices.insert(r.mac, r);
    MultiIpSetting dialog;
    dialog.updateTable(&m_devices, {r.mac});
    dialog.show();
    // One spy on each button tells which of them Return triggered.
    QSignalSpy assign(child<QPushButton>(&dialog, "applyChanges_Multi"), &QPushButton::clicked);
    QSignalSpy close(child<QPushButton>(&dialog, "closeButton"), &QPushButton::clicked);
    QLineEdit* netmask = child<QLineEdit>(&dialog, "Netmask_Multi");
    netmask->setFocus();
    // Return in a line edit must trigger Assign only, neither Close nor closing the dialog.
    QTest::keyClick(netmask, Qt::Key_Return);
    QCOMPARE(assign.count(), 1);
    QCOMPARE(close.count(), 0);
    QVERIFY(dialog.isVisible());
    dialog.close();
}

void TestBulkDialogs::factoryResetAsksFirst()
{
    const camInfo r = device("SB", 1, "00:0A:61:00:00:01"); // Cellinx: not supported, so nothing would go out
    m_devices.insert(r.mac, r);
    MultiIpSetting dialog;
    dialog.updateTable(&m_devices, {r.mac});
    // Factory reset takes no addresses, so the range fields are disabled.
    child<QRadioButton>(&dialog, "RadioFactory_Multi")->click();
    QVERIFY(!child<QLineEdit>(&dialog, "IP_Multi_Start")->isEnabled());
    // Refusing the question must leave the device untouched, with status None.
    m_answer = QMessageBox::No;
    child<QPushButton>(&dialog, "applyChanges_Multi")->click();
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().icon, QMessageBox::Question);
    QCOMPARE(dialog.job().status(r.mac), int(bulkstatus::None));
    // Accepting starts the job, and the unsupported device ends NotSupported without any waiting.
    m_answer = QMessageBox::Yes;
    child<QPushButton>(&dialog, "applyChanges_Multi")->click();
    QCOMPARE(dialog.job().status(r.mac), int(bulkstatus::NotSupported));
}

void TestBulkDialogs::planShowsEachRowsAddress()
{
    QStringList macs;
    for (int n = 1; n <= 2; ++n) {
        const camInfo r = device("QV", n);
        m_devices.insert(r.mac, r);
        macs << r.mac;
    }
    QTemporaryFile plan;
    QVERIFY(plan.open());
    plan.write("mac,ip\n00-1c-27-00-00-02,10.77.9.20\n00:1C:27:00:00:01,10.77.9.10\n");
    // Closing flushes the bytes so importPlanFile can read them; the file is removed when plan
    // goes out of scope.
    plan.close();
    MultiIpSetting dialog;
    dialog.setVerificationForTesting(0, 0, 0);
    dialog.updateTable(&m_devices, macs);
    dialog.importPlanFile(plan.fileName());
    auto* model = qobject_cast<QStandardItemModel*>(child<QTableView>(&dialog, "utableMulti")->model());
    QCOMPARE(model->item(0, MultiIpSetting::ColumnNewIp)->text(), QStringLiteral("10.77.9.10"));
    QCOMPARE(model->item(1, MultiIpSetting::ColumnNewIp)->text(), QStringLiteral("10.77.9.20"));
    child<QLineEdit>(&dialog, "IP_Multi_Start")->setText("1.2.3"); // the range is not used with a plan
    child<QPushButton>(&dialog, "applyChanges_Multi")->click();
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.value(0).text));
    QTRY_VERIFY(child<QPushButton>(&dialog, "applyChanges_Multi")->isEnabled());
    // After the run the plan's address is still shown, not one taken from the range.
    QCOMPARE(model->item(1, MultiIpSetting::ColumnNewIp)->text(), QStringLiteral("10.77.9.20"));
}

void TestBulkDialogs::passwordTableAndPolicy_data()
{
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("description");
    // Lower case and digits alone break the policy, and the label then shows the policy text.
    QTest::newRow("policy") << "abcdef12"
                            << "abcdef12" << passwordrules::kPolicyText;
    QTest::newRow("confirmation") << "Abcdef12"
                                  << "Abcdef1"
                                  << "New password and confirm password does not match.";
    // Empty: the form was accepted and there is nothing to report.
    QTest::newRow("accepted") << "Abcdef12"
                              << "Abcdef12"
                              << "";
}

void TestBulkDialogs::passwordTableAndPolicy()
{
    QFETCH(QString, newPassword);
    QFETCH(QString, confirm);
    QFETCH(QString, description);
    QStringList macs;
    // KSR, SB with the 00:0A:61 MAC and QV are all listed as Not supported, each with its name
    // cell disabled.
    for (const camInfo& r : {device("KSR", 1), device("SB", 2, "00:0A:61:00:00:02"), device("QV", 3)}) {
        m_devices.insert(r.mac, r);
        macs << r.mac;
    }
    MultiPasswordSetting dialog;
    dialog.fillData(macs, &m_devices);
    dialog.show();
    auto* model = qobject_cast<QStandardItemModel*>(child<QTableView>(&dialog, "uTableView")->model());
    QCOMPARE(model->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(model->item(row, MultiPasswordSetting::ColumnNote)->text(), QStringLiteral("Not supported"));
        QVERIFY(!model->item(row, MultiPasswordSetting::ColumnName)->isEnabled());
    }
    child<QLineEdit>(&dialog, "uLogin")->setText("admin");
    child<QLineEdit>(&dialog, "uNewPassword")->setText(newPassword);
    child<QLineEdit>(&dialog, "uConfirmPassword")->setText(confirm);
    auto* change = child<QPushButton>(&dialog, "uBtnChange");
    change->click();
    // Change is disabled as soon as it is clicked, whether the form is then refused or the run
    // starts.
    QVERIFY(!change->isEnabled());
    QTRY_VERIFY(change->isEnabled()); // nothing supported to wait for, or the form refused
    QTEST(child<QLabel>(&dialog, "uLabelDescription")->text(), "description");
    QVERIFY(m_boxes.isEmpty()); // the password dialog tells everything in its own label and table
    dialog.close();
}

// QTEST_MAIN creates the QApplication that widgets need, and the moc include builds the Q_OBJECT
// class defined in this file.
QTEST_MAIN(TestBulkDialogs)
#include "tst_bulkdialogs.moc"
