/*
 * Checks the main window and its style sheets without running a real scan. initTestCase runs once
 * before the other slots and sets up state they all share: a temporary working directory, a
 * firmware URL on loopback port 1, a single interface with no addresses, and a fake that records
 * host commands. themes runs once per row of themes_data. windowAtStart and the scan slot each
 * build their own window against that shared setup.
 */
#include "app/CStyleSheet.h"
#include "app/MainWindow.h"
#include "devicelist/FirmwareFtpListing.h"
#include "devicelist/UDiscoverForm.h"
#include "discovery/NetworkContext.h"
#include "platform/FakeHostCommands.h"

#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

// The main window and the themes, without scanning (scans run in the lab).
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void themes_data();
    void themes();
    void windowAtStart();
    void scanWithoutAddressesEndsAndRestores();

private:
    // Lives as long as the test object, so the working directory chosen in initTestCase stays in
    // place for every slot.
    QTemporaryDir m_workDir;
    // Its calls list is never cleared, so it gathers host commands from every slot that runs after
    // initTestCase.
    FakeHostCommands m_host;
};

void TestMainWindow::initTestCase()
{
    // Relative paths used by the application now resolve inside the temporary directory, which
    // QTemporaryDir removes when it is destroyed.
    QDir::setCurrent(m_workDir.path());
    firmwareServer().url = QUrl(QStringLiteral("ftp://127.0.0.1:1/"));
    // No interface: nothing this test does can send a datagram.
    networkContext().usableInterfaces = {QNetworkInterface()};
    // Installed before any MainWindow exists, so each host command a window issues is recorded in
    // m_host.calls for the scan slot to compare.
    setHostCommandsForTesting(&m_host);
}

void TestMainWindow::themes_data()
{
    // Each row gives a theme name, a second spelling that must yield the identical sheet, and a
    // text the sheet must contain. An empty text means the sheet itself must be empty.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sameAs");
    QTest::addColumn<QString>("mustContain");
    QTest::newRow("orange") << "ORANGE_STYLE"
                            << "orange_style"
                            << "rgb(232, 119, 34)";
    QTest::newRow("black") << "BLACK_STYLE"
                           << "Black_Style"
                           << "rgb(26, 26, 26)";
    QTest::newRow("blue") << "BLUE_STYLE"
                          << "blue_STYLE"
                          << "icon_radiobutton_checked_blue.png";
    // An unknown name and "default" both fall through to an empty sheet.
    QTest::newRow("unknown") << "GREEN_STYLE"
                             << "default"
                             << "";
}

void TestMainWindow::themes()
{
    QFETCH(QString, name);
    QFETCH(QString, sameAs);
    QFETCH(QString, mustContain);
    const QString sheet = CStyleSheet(name).styleSheet();
    // Matching is case-insensitive: "Black_Style" must give exactly the sheet of "BLACK_STYLE".
    QCOMPARE(CStyleSheet(sameAs).styleSheet(), sheet);
    if (mustContain.isEmpty())
        QVERIFY(sheet.isEmpty());
    else
        QVERIFY(sheet.contains(mustContain));
    if (!sheet.isEmpty())
        QVERIFY(sheet.contains("rgb(246, 133, 57)")); // every theme selects table rows in the same orange
    // A default-constructed CStyleSheet must also give an empty sheet; this is checked again on
    // every row.
    QCOMPARE(CStyleSheet().styleSheet(), QString());
}

void TestMainWindow::windowAtStart()
{
    MainWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Scoutrix  Ver 4.4.7"));
    QCOMPARE(window.objectName(), QStringLiteral("MainWindow"));
    auto* busy = window.findChild<QProgressBar*>();
    QVERIFY(busy);
    QVERIFY(busy->isHidden());
    // With the default minimum of 0, a maximum of 0 makes QProgressBar show a busy indicator
    // instead of a percentage.
    QCOMPARE(busy->maximum(), 0);
    QVERIFY(window.findChild<UDiscoverForm*>("uDiscoverPage"));
    QCOMPARE(window.findChild<QStatusBar*>("ustatusBar")->minimumHeight(), 32);
}

void TestMainWindow::scanWithoutAddressesEndsAndRestores()
{
    MainWindow window;
    UDiscoverForm* page = window.discoverPage();
    window.startDiscoverDevices(0);
    // Exactly one entry is present even though windowAtStart built a window earlier, so
    // constructing a window issues no host command.
    QCOMPARE(m_host.calls, QStringList{"clearArpCache"});
    QVERIFY(page->isEnabled());
    // Nothing could be listened on, and the status says so rather than "Completed scan!".
    QCOMPARE(window.statusBar()->currentMessage(),
             QStringLiteral("Scan incomplete. Could not listen on any interface (none has an IPv4 address): devices "
                            "of every family may be missing."));
    // The scan has already ended inside startDiscoverDevices, because no event-loop wait comes
    // before these checks. The wait cursor must be removed and the busy bar hidden again.
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(window.findChild<QProgressBar*>()->isHidden());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
