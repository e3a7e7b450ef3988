/*
 * Drives UDiscoverForm, the device list page, through its table rebuild from a MAC-keyed record
 * map, the check boxes, login, per-device setup dispatch and address checks. Host commands go to
 * FakeHostCommands, which records each call as a string. Every message box is caught by an
 * interceptor that stores its content and answers Ok, so nothing blocks. init gives each test a
 * fresh page and a logged-out state. initTestCase moves into a temporary directory so the relative
 * Settings file the page writes stays there, and cleanupTestCase undoes the hooks in reverse
 * order.
 */
#include "devicelist/CDiscoverFilterModel.h"
#include "devicelist/DeviceTableRoles.h"
#include "devicelist/FirmwareFtpListing.h"
#include "devicelist/UDiscoverForm.h"
#include "discovery/NetworkContext.h"
#include "platform/FakeHostCommands.h"
#include "protocols/DeviceAddress.h"
#include "ui/MessageBoxes.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The device list page, offscreen: table rebuilds, select-all, login, dispatch and selection checks.
class TestDiscoverPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void rebuildShowsRecordsInMacOrder();
    void rebuildDropsChecksAndSortOrder();
    void selectAllFollowsTheRows();
    void bulkGetsRowsInViewOrder_data();
    void bulkGetsRowsInViewOrder();
    void loginPersistsInSettings();
    void emptyUserOnlyMovesFocus();
    void dispatchWithoutDialog_data();
    void dispatchWithoutDialog();
    void registeredDialogOpens();
    void selectionChecks_data();
    void selectionChecks();
    void deviceTextsStayPlain();
    void findsCameraByWholeAddress();
    void pingStartsConsole();
    void hostileAddressesSendNothing_data();
    void hostileAddressesSendNothing();
    void pingOnlyWellFormedAddresses_data();
    void pingOnlyWellFormedAddresses();

private:
    // Builds a minimal record: the name copies the model, the web port is 80, and dhcp is "true",
    // which the table shows as Enabled.
    camInfo record(const QString& type, const QString& mac, const QString& ip, const QString& model = QString());
    // Finds a page child by object name and returns null when no child has that name.
    template <typename T> T* widget(const char* name) { return m_page->findChild<T*>(QLatin1String(name)); }

    QTemporaryDir m_workDir;
    QString m_previousDir;
    FakeHostCommands m_host;
    // Every message box the page tried to show, in order.
    QList<MessageBoxContent> m_boxes;
    // Records keyed by MAC, in the form updateTable takes; the page reads them through the pointer
    // it is given.
    QHash<QString, camInfo> m_devices;
    // Recreated in init so that no check, sort or login state on the widgets carries from one test
    // to the next.
    std::unique_ptr<UDiscoverForm> m_page;
};

camInfo TestDiscoverPage::record(const QString& type, const QString& mac, const QString& ip, const QString& model)
{
    camInfo r;
    r.type = type;
    r.mac = mac;
    r.ip = ip;
    r.model = model;
    r.name = model;
    r.webPort = QStringLiteral("80");
    r.dhcp = QStringLiteral("true");
    return r;
}

void TestDiscoverPage::initTestCase()
{
    // The previous directory is kept so cleanupTestCase can return to it.
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_workDir.path()));
    // Nothing listens there: the listing fails at once and never leaves the machine.
    firmwareServer().url = QUrl(QStringLiteral("ftp://127.0.0.1:1/"));
    setHostCommandsForTesting(&m_host);
    MessageBoxes::setInterceptor([this](const MessageBoxContent& box) {
        m_boxes << box;
        return QMessageBox::Ok;
    });
}

void TestDiscoverPage::init()
{
    // Settings holds the saved login, and a new page restores any login found there. Removing the
    // file and clearing the shared network context before the page is built makes each test start
    // logged out.
    QFile::remove(QStringLiteral("Settings"));
    networkContext().loginUser.clear();
    networkContext().loginPassword.clear();
    m_host.calls.clear();
    m_boxes.clear();
    m_devices.clear();
    m_page = std::make_unique<UDiscoverForm>();
}

void TestDiscoverPage::cleanup()
{
    // The page is destroyed first; QTRY_VERIFY then waits until every window it opened is gone, so
    // none leaks into the next test.
    m_page.reset();
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestDiscoverPage::cleanupTestCase()
{
    MessageBoxes::clearInterceptor();
    setHostCommandsForTesting(nullptr);
    QDir::setCurrent(m_previousDir);
}

void TestDiscoverPage::rebuildShowsRecordsInMacOrder()
{
    // The records go into a hash in no set order, yet the view must still list them by MAC.
    for (const auto& r : {record("QV", "00:1C:27:00:00:03", "10.0.0.3", "QVC-1"),
                          record("ONVIF", "00:1C:27:00:00:01", "10.0.0.1", "IPC"),
                          record("RORAR", "00:1C:27:00:00:02", "10.0.0.2", "KRX16")})
        m_devices.insert(r.mac, r);
    m_page->updateTable(&m_devices);

    QCOMPARE(widget<QLabel>("ulabelTotalCameraCount")->text(), QStringLiteral("3"));
    const QAbstractItemModel* view = widget<QTableView>("utableDiscover")->model();
    QStringList macs;
    for (int row = 0; row < view->rowCount(); ++row)
        macs << view->index(row, ColumnMac).data().toString();
    QCOMPARE(macs, (QStringList{"00:1C:27:00:00:01", "00:1C:27:00:00:02", "00:1C:27:00:00:03"}));

    const QStandardItemModel* model = m_page->sourceModel();
    QCOMPARE(model->columnCount(), 14);
    QCOMPARE(model->headerData(ColumnIpConf, Qt::Horizontal).toString(), QStringLiteral("IP Conf."));
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString mac = model->item(row, ColumnMac)->text();
        const camInfo& r = m_devices.value(mac);
        QCOMPARE(model->item(row, ColumnName)->data(TypeRole).toString(), r.type);
        QCOMPARE(model->item(row, ColumnPing)->data(PingIpRole).toString(), r.ip);
        QCOMPARE(model->item(row, ColumnDhcp)->text(), QStringLiteral("Enabled"));
        QCOMPARE(model->item(row, ColumnIpConf)->data(MacRole).toString(), r.type == "ONVIF" ? QString() : mac);
        QCOMPARE(model->item(row, ColumnThumbnail)->data(MacRole).toString(), mac);
    }
    // The ONVIF row says it has no thumbnail; the recorder shows its logo.
    const int onvifRow = model->findItems("00:1C:27:00:00:01", Qt::MatchExactly, ColumnMac).first()->row();
    QCOMPARE(model->item(onvifRow, ColumnThumbnail)->text(), QStringLiteral("Unsupported"));
    const int recorderRow = model->findItems("00:1C:27:00:00:02", Qt::MatchExactly, ColumnMac).first()->row();
    QVERIFY(!model->item(recorderRow, ColumnThumbnail)->data(Qt::DecorationRole).isNull());

    // An empty map clears every row and sets the count to 0.
    QHash<QString, camInfo> none;
    m_page->updateTable(&none);
    QCOMPARE(widget<QLabel>("ulabelTotalCameraCount")->text(), QStringLiteral("0"));
    QCOMPARE(model->rowCount(), 0);
}

void TestDiscoverPage::rebuildDropsChecksAndSortOrder()
{
    for (int i = 1; i <= 3; ++i) {
        const auto r =
            record("QV", QStringLiteral("00:1C:27:00:00:0%1").arg(i), QStringLiteral("10.0.0.%1").arg(10 - i));
        m_devices.insert(r.mac, r);
    }
    m_page->updateTable(&m_devices);
    auto* view = widget<QTableView>("utableDiscover");
    view->sortByColumn(ColumnIp, Qt::AscendingOrder);
    QCOMPARE(view->model()->index(0, ColumnIp).data().toString(), QStringLiteral("10.0.0.7"));
    m_page->sourceModel()->item(0, ColumnCheck)->setCheckState(Qt::Checked);

    // After the rebuild MAC 01 is first again and the check is gone, so updateTable resets both
    // the sort order and the checks.
    m_page->updateTable(&m_devices);
    QCOMPARE(view->model()->index(0, ColumnMac).data().toString(), QStringLiteral("00:1C:27:00:00:01"));
    QVERIFY(m_page->checkedMacs().isEmpty());
}

void TestDiscoverPage::selectAllFollowsTheRows()
{
    auto* all = widget<QCheckBox>("uckBoxAll");
    m_page->updateTable(&m_devices);
    // With no rows, the select-all box stays unchecked and does not treat an empty set as all
    // checked.
    m_page->setAllDevicesCheckBox();
    QVERIFY(!all->isChecked());

    for (int i = 1; i <= 2; ++i) {
        const auto r = record("QV", QStringLiteral("00:1C:27:00:00:0%1").arg(i), QStringLiteral("10.0.0.%1").arg(i));
        m_devices.insert(r.mac, r);
    }
    m_page->updateTable(&m_devices);
    QStandardItemModel* model = m_page->sourceModel();
    // The select-all box is checked only while both rows are checked.
    model->item(0, ColumnCheck)->setCheckState(Qt::Checked);
    QVERIFY(!all->isChecked());
    model->item(1, ColumnCheck)->setCheckState(Qt::Checked);
    QVERIFY(all->isChecked());
    model->item(0, ColumnCheck)->setCheckState(Qt::Unchecked);
    QVERIFY(!all->isChecked());

    // The click lands 5 pixels from the left edge to hit the indicator. With one of the two rows
    // checked, the click checks both.
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(5, all->height() / 2));
    QCOMPARE(m_page->checkedMacs().size(), 2);
    QVERIFY(all->isChecked());
}

void TestDiscoverPage::bulkGetsRowsInViewOrder_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("ips");
    QTest::newRow("ascending, numeric") << int(Qt::AscendingOrder)
                                        << QStringList{"10.77.1.2", "10.77.1.9", "10.77.1.10"};
    QTest::newRow("descending") << int(Qt::DescendingOrder) << QStringList{"10.77.1.10", "10.77.1.9", "10.77.1.2"};
}

void TestDiscoverPage::bulkGetsRowsInViewOrder()
{
    QFETCH(int, order);
    // The IPs are inserted out of order, so each expected list differs from the insertion order.
    const QStringList ips{"10.77.1.10", "10.77.1.2", "10.77.1.9"};
    QHash<QString, QString> ipByMac;
    for (int i = 0; i < ips.size(); ++i) {
        const auto r = record("QV", QStringLiteral("00:1C:27:00:00:0%1").arg(i + 1), ips.at(i));
        m_devices.insert(r.mac, r);
        ipByMac.insert(r.mac, r.ip);
    }
    m_page->updateTable(&m_devices);
    widget<QTableView>("utableDiscover")->sortByColumn(ColumnIp, Qt::SortOrder(order));
    // Checks are set by source row, so the order the action receives comes only from the view's
    // sort.
    for (int row = 0; row < 3; ++row)
        m_page->sourceModel()->item(row, ColumnCheck)->setCheckState(Qt::Checked);
    QStringList handed;
    // Takes the place of the bulk IP dialog; the MACs it receives are mapped back to their IPs for
    // the comparison.
    m_page->setBulkIpAction([&](UDiscoverForm&, const QStringList& macs) {
        for (const QString& mac : macs)
            handed << ipByMac.value(mac);
    });
    widget<QPushButton>("upushBtnMultiSetting")->click();
    QTEST(handed, "ips");
}

void TestDiscoverPage::loginPersistsInSettings()
{
    auto* user = widget<QLineEdit>("editUser");
    auto* password = widget<QLineEdit>("editPassword");
    auto* button = widget<QPushButton>("upushBtnLogIn");
    QCOMPARE(button->text(), QStringLiteral("Log in"));
    user->setText("installer");
    // The characters @, : and / must survive the round trip through the INI file unchanged.
    password->setText("p@ss:w/rd");
    button->click();
    QCOMPARE(networkContext().loginUser, QStringLiteral("installer"));
    QCOMPARE(widget<QLabel>("labelLogin")->text(), QStringLiteral("You logged in as installer."));
    QCOMPARE(button->text(), QStringLiteral("Log out"));
    {
        // Reads the same relative file the page writes, in the temporary working directory.
        QSettings stored(QStringLiteral("Settings"), QSettings::IniFormat);
        QCOMPARE(stored.value("USERNAME").toString(), QStringLiteral("installer"));
        QCOMPARE(stored.value("PASSWORD").toString(), QStringLiteral("p@ss:w/rd"));
    }

    // A new page restores the login, without the full stop.
    m_page = std::make_unique<UDiscoverForm>();
    QCOMPARE(widget<QLabel>("labelLogin")->text(), QStringLiteral("You logged in as installer"));
    QCOMPARE(widget<QPushButton>("upushBtnLogIn")->text(), QStringLiteral("Log out"));
    QVERIFY(widget<QLineEdit>("editUser")->isHidden());
    QCOMPARE(networkContext().loginPassword, QStringLiteral("p@ss:w/rd"));

    // The same button now logs out: the context and both stored values are cleared.
    widget<QPushButton>("upushBtnLogIn")->click();
    QVERIFY(networkContext().loginUser.isEmpty());
    QSettings stored(QStringLiteral("Settings"), QSettings::IniFormat);
    QCOMPARE(stored.value("USERNAME").toString(), QString());
    QCOMPARE(stored.value("PASSWORD").toString(), QString());
    QCOMPARE(widget<QPushButton>("upushBtnLogIn")->text(), QStringLiteral("Log in"));
}

void TestDiscoverPage::emptyUserOnlyMovesFocus()
{
    // With both fields empty, the click logs nobody in and writes no Settings file.
    widget<QPushButton>("upushBtnLogIn")->click();
    QVERIFY(networkContext().loginUser.isEmpty());
    QVERIFY(!QFile::exists(QStringLiteral("Settings")));
}

void TestDiscoverPage::dispatchWithoutDialog_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("linkSpeed");
    QTest::addColumn<QString>("ipVersion");
    QTest::addColumn<QStringList>("hostCalls");
    QTest::addColumn<QString>("boxText");

    // Shared tail of the slow-link message; the device family name comes in front of it.
    const QString speed = QStringLiteral(" requires minimum 1Gbps network connection.\nPlease connect to 1Gbps network "
                                         "to continue the configuration.");
    // An empty hostCalls list expects no host command, and an empty boxText expects no message
    // box.
    QTest::newRow("Pravis box") << "PRAVIS"
                                << "QV-RPHD16" << 0 << "" << QStringList{"devicePage http://10.0.0.5:80"} << "";
    // The QVC-T112 over IPv4 opens port 10080, not the record's web port 80 that the other PRAVIS
    // row uses.
    QTest::newRow("QVC-T112 over IPv4") << "PRAVIS"
                                        << "QVC-T112" << 0 << "IPV4" << QStringList{"url http://10.0.0.5:10080"} << "";
    QTest::newRow("NAS on a slow link") << "DEVE"
                                        << "" << 2 << "" << QStringList{} << "TessaRin NAS" + speed;
    QTest::newRow("MINI on a slow link") << "MINI"
                                         << "" << 2 << "" << QStringList{} << "TessaRin MINI" + speed;
    // Only link state 2 blocks. With state 1, the row gets neither a box nor a host call.
    QTest::newRow("MINI with link state 1") << "MINI"
                                            << "" << 1 << "" << QStringList{} << "";
    QTest::newRow("family without dialog")
        << "ONVIF"
        << "" << 0 << "" << QStringList{} << "This Site cannot set up IP Configuration.";
}

void TestDiscoverPage::dispatchWithoutDialog()
{
    QFETCH(QString, type);
    QFETCH(QString, model);
    QFETCH(int, linkSpeed);
    QFETCH(QString, ipVersion);
    camInfo r = record(type, "00:1C:27:00:00:05", "10.0.0.5", model);
    r.linkSpeedState = linkSpeed;
    r.ipVersion = ipVersion;
    m_devices.insert(r.mac, r);
    m_page->updateTable(&m_devices);

    // networkSetup looks the device up by MAC, so the row must already be in the table.
    m_page->networkSetup(r.mac);
    QTEST(m_host.calls, "hostCalls");
    QFETCH(QString, boxText);
    // When no box was shown, the comparison uses an empty string, which matches the rows that
    // expect none.
    QCOMPARE(m_boxes.isEmpty() ? QString() : m_boxes.first().text, boxText);
}

void TestDiscoverPage::registeredDialogOpens()
{
    QStringList opened;
    // A function registered for type QV is called in place of a settings dialog and records the
    // MAC of the record it receives.
    m_page->registerSettingsDialog("QV", [&opened](UDiscoverForm&, const camInfo& r) { opened << r.mac; });
    const camInfo r = record("QV", "00:1C:27:00:00:07", "10.0.0.7");
    m_devices.insert(r.mac, r);
    m_page->updateTable(&m_devices);

    auto* view = widget<QTableView>("utableDiscover");
    const QModelIndex cell = view->model()->index(0, ColumnName);
    // A double click on the Name cell opens whatever is registered for the row's type.
    emit view->doubleClicked(cell);
    QCOMPARE(opened, QStringList{r.mac});

    m_page->networkSetup(QStringLiteral("00:00:00:00:00:00")); // not in the table: a debug line only
    QCOMPARE(opened.size(), 1);
    QVERIFY(m_boxes.isEmpty());
}

void TestDiscoverPage::selectionChecks_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("checkSome");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // Each button checks the selection first: with nothing checked, it shows one box under its own
    // title.
    QTest::newRow("bulk IP without selection") << "upushBtnMultiSetting" << false << "Bulk IP assignment"
                                               << "Not found selected checkbox.";
    QTest::newRow("bulk password without selection") << "upushBtnPwSetting" << false << "Bulk password assignment"
                                                     << "Not found selected checkbox.";
    QTest::newRow("firmware without selection") << "upushBtnFwUpgrade" << false << "FW Upgrade"
                                                << "Not found selected checkbox.";
    // A recorder model cannot be upgraded: the box lists KRX16 with its padding and has an empty
    // title.
    QTest::newRow("firmware with a recorder")
        << "upushBtnFwUpgrade" << true << ""
        << "Selected devices are not supported for firmware upgarde\n\n\nNot supported Firmware upgrade\nKRX16  \n\n\n";
}

void TestDiscoverPage::selectionChecks()
{
    QFETCH(QString, button);
    QFETCH(bool, checkSome);
    const camInfo recorder = record("RORAR", "00:1C:27:00:00:09", "10.0.0.9", "KRX16");
    m_devices.insert(recorder.mac, recorder);
    m_page->updateTable(&m_devices);
    if (checkSome)
        m_page->sourceModel()->item(0, ColumnCheck)->setCheckState(Qt::Checked);
    // findChild is used directly here because the button name comes from the data row.
    m_page->findChild<QPushButton*>(button)->click();
    QCOMPARE(m_boxes.size(), 1);
    QTEST(m_boxes.first().title, "title");
    QTEST(m_boxes.first().text, "text");
}

void TestDiscoverPage::deviceTextsStayPlain()
{
    // The model name holds markup. It must appear verbatim, and the box must be plain text so the
    // markup is not rendered.
    const camInfo recorder = record("RORAR", "00:1C:27:00:00:09", "10.0.0.9", "<b>KRX</b><img src=x>");
    m_devices.insert(recorder.mac, recorder);
    m_page->updateTable(&m_devices);
    m_page->sourceModel()->item(0, ColumnCheck)->setCheckState(Qt::Checked);
    widget<QPushButton>("upushBtnFwUpgrade")->click();
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY(m_boxes.first().text.contains("<b>KRX</b><img src=x>  "));
    QCOMPARE(m_boxes.first().textFormat, Qt::PlainText);
}

void TestDiscoverPage::findsCameraByWholeAddress()
{
    for (const auto& r :
         {record("QV", "00:1C:27:00:00:10", "192.168.0.10"), record("QV", "00:1C:27:00:00:01", "192.168.0.1")})
        m_devices.insert(r.mac, r);
    m_page->updateTable(&m_devices);
    QCOMPARE(m_page->getCameraFromIP("192.168.0.1").mac, QStringLiteral("00:1C:27:00:00:01"));
    QCOMPARE(m_page->getCameraFromIP("192.168.0").mac, QString());
    QCOMPARE(m_page->columnItemWithIp("192.168.0.10", ColumnMac)->text(), QStringLiteral("00:1C:27:00:00:10"));
    QVERIFY(!m_page->columnItemWithIp("192.168.0.100", ColumnMac));
}

void TestDiscoverPage::pingStartsConsole()
{
    m_page->pingTest("10.0.0.4");
    QCOMPARE(m_host.calls, QStringList{"ping 10.0.0.4"});
}

void TestDiscoverPage::hostileAddressesSendNothing_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("ip");
    // Each row's address is something other than a bare address: a host after @, a port with a
    // path and query, a host name, and a trailing & with a command.
    QTest::newRow("Pravis page on another host") << "PRAVIS"
                                                 << "QV-RPHD16"
                                                 << "10.77.1.40@evil.example";
    QTest::newRow("Pravis page with a path") << "PRAVIS"
                                             << "QV-RPHD16"
                                             << "10.0.0.1:81/cgi-bin/reboot.cgi?";
    QTest::newRow("QVC-T112 page") << "PRAVIS"
                                   << "QVC-T112"
                                   << "evil.example";
    QTest::newRow("settings dialog") << "QV"
                                     << ""
                                     << "10.0.0.1&calc";
}

void TestDiscoverPage::hostileAddressesSendNothing()
{
    QFETCH(QString, type);
    QFETCH(QString, model);
    QFETCH(QString, ip);
    QStringList opened;
    m_page->registerSettingsDialog("QV", [&opened](UDiscoverForm&, const camInfo& r) { opened << r.mac; });
    camInfo r = record(type, "00:1C:27:00:00:05", ip, model);
    // IPV4 lets the QVC-T112 row reach the branch that would open its page.
    r.ipVersion = QStringLiteral("IPV4");
    m_devices.insert(r.mac, r);
    m_page->updateTable(&m_devices);

    m_page->networkSetup(r.mac);
    // Nothing reaches the host or the dialog; a single box explains the address, using the text
    // from notUsableText.
    QVERIFY(m_host.calls.isEmpty());
    QVERIFY(opened.isEmpty());
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, deviceaddress::notUsableText(ip));
}

void TestDiscoverPage::pingOnlyWellFormedAddresses_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("consoleStarts");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("boxText");
    QTest::newRow("leading zeros go as plain decimal")
        << "010.000.000.004" << true << QStringList{"ping 10.0.0.4"} << "";
    QTest::newRow("a command after &") << "10.0.0.4 & calc.exe" << true << QStringList{}
                                       << deviceaddress::notUsableText("10.0.0.4 & calc.exe");
    QTest::newRow("an option") << "-f 10.0.0.4" << true << QStringList{} << deviceaddress::notUsableText("-f 10.0.0.4");
    // The ping call is recorded even when no console starts; the failure is then reported in a
    // box.
    QTest::newRow("no terminal program") << "10.0.0.4" << false << QStringList{"ping 10.0.0.4"}
                                         << "No terminal program was found to run ping in.";
}

void TestDiscoverPage::pingOnlyWellFormedAddresses()
{
    QFETCH(QString, ip);
    QFETCH(bool, consoleStarts);
    QFETCH(QString, boxText);
    // Reset right after the call, before any check can return early, so later tests again see a
    // console that starts.
    m_host.pingConsoleStarts = consoleStarts;
    m_page->pingTest(ip);
    m_host.pingConsoleStarts = true;
    QTEST(m_host.calls, "calls");
    QCOMPARE(m_boxes.isEmpty() ? QString() : m_boxes.first().text, boxText);
}

QTEST_MAIN(TestDiscoverPage)
#include "tst_discoverpage.moc"
