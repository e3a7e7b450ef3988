/*
 * Drives the whole device page, UDiscoverForm, offscreen as a user would: CSV export, copying from
 * the row menu and with the copy shortcut, the text and family filters with the All box, opening
 * settings from the keyboard, and checks that ports, thumbnails and status bar text are fully
 * visible in each theme. initTestCase moves into a temporary folder, routes host commands to a
 * fake, keeps the network context from sending and catches message boxes into m_boxes. init then
 * gives each test a fresh page, an empty device hash and a cleared clipboard; cleanup destroys the
 * page and restores theme and font. Tests fill m_devices through addDevice, hand it to updateTable
 * and read results back through the view's proxy model in view order.
 */
#include "LoopbackHttpServer.h"
#include "StrictCsv.h"
#include "app/CStyleSheet.h"
#include "app/MainWindow.h"
#include "devicelist/CDiscoverFilterModel.h"
#include "devicelist/DeviceCategory.h"
#include "devicelist/DeviceTableRoles.h"
#include "devicelist/FirmwareFtpListing.h"
#include "devicelist/UDiscoverForm.h"
#include "discovery/NetworkContext.h"
#include "platform/FakeHostCommands.h"
#include "record/CamInfoJson.h"
#include "record/DeviceCsv.h"
#include "ui/MessageBoxes.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

// The device window as an installer uses it: export, copy, filter and keyboard, and that what it shows can be read
// whole (ports, thumbnails, the status bar in every theme). Offscreen; thumbnails come from a server on loopback.
class TestDeviceWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void exportWritesRowsInView();
    void exportProblems_data();
    void exportProblems();
    void rowMenuCopies_data();
    void rowMenuCopies();
    void copyShortcut_data();
    void copyShortcut();
    void filterNarrows_data();
    void filterNarrows();
    void returnOpensSettings_data();
    void returnOpensSettings();
    void findShortcutAndKeyboardFlow();
    void portShownWhole_data();
    void portShownWhole();
    void thumbnailsShownWhole_data();
    void thumbnailsShownWhole();
    void statusTextContrast_data();
    void statusTextContrast();

private:
    // Fills the given fields plus fixed ports of 80 and dhcp "false", stores the record under its
    // MAC, so a repeated MAC replaces the earlier entry, and returns a copy the test can compare
    // exports and clipboard text against.
    camInfo addDevice(const QString& type, const QString& mac, const QString& ip, const QString& name,
                      const QString& model);
    // A fixed 1280 by 720 size keeps the layout and column widths the same on every run; waiting
    // for exposure is needed before grabbing pixels or opening popups.
    void showPage();
    // Both widgets are found by object name, so renaming them in the page breaks these lookups.
    QTableView* view() const { return m_page->findChild<QTableView*>("utableDiscover"); }
    QLineEdit* filter() const { return m_page->findChild<QLineEdit*>("ueditFilter"); }
    // Reads ColumnMac through the proxy, so the list follows the current sort and filter.
    QStringList macsInView() const;
    // Gives -1 when the MAC is filtered out of view.
    int viewRowOf(const QString& mac) const;
    // Goes through the proxy so the view row maps to the right source row; the page must accept
    // the check state or the verify fails.
    void check(const QString& mac);

    QTemporaryDir m_workDir;
    QString m_previousDir;
    FakeHostCommands m_host;
    // Every message box the page raises during a test, in order, as caught by the interceptor.
    QList<MessageBoxContent> m_boxes;
    QHash<QString, camInfo> m_devices;
    std::unique_ptr<UDiscoverForm> m_page;
};

namespace {

// Field names in record order; they are both the CSV header and the column order of
// deviceFieldTexts, and fieldColumn gives -1 for a name not among them.
const QStringList kFieldNames = camInfoFieldNames();

int fieldColumn(const char* name)
{
    return kFieldNames.indexOf(QLatin1String(name));
}

double channel(int value)
{
    // Turns an 8-bit sRGB channel into linear light: 255 gives 1.0; 10 gives 0.039, below the
    // 0.03928 threshold, so the linear branch yields 0.0030.
    const double v = value / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(QRgb c)
{
    // The three weights sum to 1, so white has luminance 1 and black 0.
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Contrast ratio of the lighter luminance over the darker, each offset by 0.05: white against
    // black gives 1.05 / 0.05 = 21, identical colours give 1.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// What a change drew, against what was there before: the highest contrast of a changed pixel with its own ground.
// A glyph's stems cover whole pixels, so this is the text colour against the background; 0 when nothing changed.
double drawnContrast(const QImage& before, const QImage& after)
{
    // Each changed pixel is scored against the same pixel before the change, and the highest score
    // wins; anti-aliased edges score lower, so the maximum tracks the solid text colour.
    double best = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            const QRgb was = before.pixel(x, y);
            const QRgb now = after.pixel(x, y);
            if (was != now)
                best = qMax(best, contrast(was, now));
        }
    return best;
}

// Whether every opaque pixel of the picture appears, at one place, inside the cell of the shot.
bool showsWhole(const QImage& shot, const QRect& cell, const QImage& picture)
{
    // Every top-left placing that keeps the picture wholly inside the cell is tried; a 60 by 45
    // picture in a 70 by 50 cell gives 11 by 6 placings. Pixels with alpha below 255 are ignored
    // and the rest compared on RGB alone; the first full match answers true.
    for (int top = cell.top(); top + picture.height() - 1 <= cell.bottom(); ++top)
        for (int left = cell.left(); left + picture.width() - 1 <= cell.right(); ++left) {
            bool same = true;
            for (int y = 0; y < picture.height() && same; ++y)
                for (int x = 0; x < picture.width() && same; ++x) {
                    const QRgb p = picture.pixel(x, y);
                    same = qAlpha(p) != 255 || (shot.pixel(left + x, top + y) & 0xffffff) == (p & 0xffffff);
                }
            if (same)
                return true;
        }
    return false;
}

// A 4:3 picture whose four edges each have their own colour.
QByteArray snapshotPng()
{
    // 640 by 480, so 4:3. The left and right bands are painted after the top and bottom ones, so
    // the corners take green and magenta; a thumbnail cropped at any edge loses that edge's band
    // and fails showsWhole.
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, 640, 40, Qt::red);
    painter.fillRect(0, 440, 640, 40, Qt::blue);
    painter.fillRect(0, 0, 40, 480, Qt::green);
    painter.fillRect(600, 0, 40, 480, Qt::magenta);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void applyTheme(const QString& theme)
{
    // Sets the style sheet on the whole application, so widgets created afterwards, including a
    // page built after this call, pick it up.
    qApp->setStyleSheet(CStyleSheet(theme).styleSheet());
}

} // namespace

camInfo TestDeviceWindow::addDevice(const QString& type, const QString& mac, const QString& ip, const QString& name,
                                    const QString& model)
{
    camInfo r;
    r.type = type;
    r.mac = mac;
    r.ip = ip;
    r.name = name;
    r.model = model;
    r.httpPort = QStringLiteral("80");
    r.webPort = QStringLiteral("80");
    r.dhcp = QStringLiteral("false");
    m_devices.insert(r.mac, r);
    return r;
}

void TestDeviceWindow::showPage()
{
    m_page->resize(1280, 720);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
}

QStringList TestDeviceWindow::macsInView() const
{
    QStringList macs;
    const QAbstractItemModel* model = view()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        macs << model->index(row, ColumnMac).data().toString();
    return macs;
}

int TestDeviceWindow::viewRowOf(const QString& mac) const
{
    return macsInView().indexOf(mac);
}

void TestDeviceWindow::check(const QString& mac)
{
    const QModelIndex index = view()->model()->index(viewRowOf(mac), ColumnCheck);
    QVERIFY(view()->model()->setData(index, Qt::Checked, Qt::CheckStateRole));
}

void TestDeviceWindow::initTestCase()
{
    // The working folder is saved and replaced by the temporary one, so files the page writes by
    // relative name, such as the "Settings" file removed in init, land there and vanish with it.
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_workDir.path()));
    // Points the firmware listing at port 1 on loopback, keeping any such request on this machine.
    firmwareServer().url = QUrl(QStringLiteral("ftp://127.0.0.1:1/"));
    // No interface: nothing here can send a datagram.
    networkContext().usableInterfaces = {QNetworkInterface()};
    setHostCommandsForTesting(&m_host);
    // Each box is recorded and answered Ok at once, so no modal dialog waits for a click during a
    // test.
    MessageBoxes::setInterceptor([this](const MessageBoxContent& box) {
        m_boxes << box;
        return QMessageBox::Ok;
    });
}

void TestDeviceWindow::init()
{
    // Saved settings and the login are cleared before the page is built, so each new page starts
    // from the same empty state.
    QFile::remove(QStringLiteral("Settings"));
    networkContext().loginUser.clear();
    networkContext().loginPassword.clear();
    m_boxes.clear();
    m_devices.clear();
    QGuiApplication::clipboard()->clear();
    m_page = std::make_unique<UDiscoverForm>();
}

void TestDeviceWindow::cleanup()
{
    m_page.reset();
    applyTheme(QString());
    QApplication::setFont(QFont());
    // Spins the event loop until no top-level widget is left, so a window a test left behind
    // cannot take focus or the active popup in the next test.
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestDeviceWindow::cleanupTestCase()
{
    MessageBoxes::clearInterceptor();
    setHostCommandsForTesting(nullptr);
    QDir::setCurrent(m_previousDir);
}

void TestDeviceWindow::exportWritesRowsInView()
{
    // A name holding a comma and quotes checks CSV quoting; a name starting with "=" is expected
    // back with a leading apostrophe.
    const camInfo lobby = addDevice("QV", "00:1C:27:00:00:01", "10.77.1.10", "Lobby, \"east\"", "QVC-1");
    const camInfo formula = addDevice("QV", "00:1C:27:00:00:02", "10.77.1.2", "=cmd|' /C calc'!A0", "QVC-2");
    addDevice("RORAR", "00:1C:27:00:00:03", "10.77.1.9", "Yard", "KRX16");
    m_page->updateTable(&m_devices);
    auto* button = m_page->findChild<QPushButton*>("upushBtnExport");
    QVERIFY(!button->isHidden());

    filter()->setText("qvc");
    view()->sortByColumn(ColumnIp, Qt::DescendingOrder);
    const QString path = m_workDir.filePath("devices.csv");
    int asked = 0;
    // The chooser stands in for the file dialog; counting calls checks the page asks exactly once.
    m_page->setExportPathChooser([&](UDiscoverForm&) {
        ++asked;
        return path;
    });
    button->click();
    QCOMPARE(asked, 1);
    QVERIFY(m_boxes.isEmpty());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file is expected to open with a UTF-8 byte order mark, dropped by mid(3) before parsing;
    // readStrictCsv yields nothing on malformed text.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const auto rows = readStrictCsv(QString::fromUtf8(bytes.mid(3)));
    QVERIFY(rows);
    // The header plus the two rows in view: the filtered-out RORAR row must not be exported.
    QCOMPARE(rows->size(), 3);
    QCOMPARE(rows->at(0), kFieldNames);
    QCOMPARE(rows->at(1), deviceFieldTexts(lobby)); // 10.77.1.10 first: the view's numeric descending order
    QCOMPARE(rows->at(2).at(fieldColumn("mac")), formula.mac);
    QCOMPARE(rows->at(2).at(fieldColumn("name")), QStringLiteral("'=cmd|' /C calc'!A0"));
}

void TestDeviceWindow::exportProblems_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("told");
    // An empty path stands for a cancelled dialog and must raise no box; a missing folder and an
    // existing folder must each raise one warning.
    QTest::newRow("cancelled") << "" << false;
    QTest::newRow("no such folder") << "missing/devices.csv" << true;
    QTest::newRow("a folder") << "." << true;
}

void TestDeviceWindow::exportProblems()
{
    QFETCH(QString, path);
    QFETCH(bool, told);
    addDevice("QV", "00:1C:27:00:00:01", "10.77.1.1", "Lobby", "QVC-1");
    m_page->updateTable(&m_devices);
    // An empty path stays empty instead of being joined to the work folder, so the chooser really
    // reports a cancel.
    const QString fullPath = path.isEmpty() ? path : m_workDir.filePath(path);
    m_page->setExportPathChooser([&](UDiscoverForm&) { return fullPath; });
    m_page->findChild<QPushButton*>("upushBtnExport")->click();
    QCOMPARE(m_boxes.size(), told ? 1 : 0);
    if (told) {
        QCOMPARE(m_boxes.first().icon, QMessageBox::Warning);
        QVERIFY2(m_boxes.first().text.startsWith("Could not write " + QDir::toNativeSeparators(fullPath)),
                 qPrintable(m_boxes.first().text));
    }
    // A failed export must not create the folder it was given.
    QVERIFY(!QFileInfo(m_workDir.filePath("missing")).exists());
}

void TestDeviceWindow::rowMenuCopies_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("field"); // the one field copied; -1 for the whole row
    QTest::newRow("IP address") << "Copy IP address" << fieldColumn("ip");
    QTest::newRow("MAC address") << "Copy MAC address" << fieldColumn("mac");
    QTest::newRow("row") << "Copy row" << -1;
}

void TestDeviceWindow::rowMenuCopies()
{
    QFETCH(QString, action);
    QFETCH(int, field);
    addDevice("QV", "00:1C:27:00:00:01", "10.77.1.1", "Lobby", "QVC-1");
    // A name with a tab, quotes and a newline: the row copy must quote it so the tab-separated
    // parse still gives exactly one row.
    const camInfo gate = addDevice("QV", "00:1C:27:00:00:02", "10.77.1.2", "Gate\t\"north\"\n2", "QVC-2");
    addDevice("QV", "00:1C:27:00:00:03", "10.77.1.3", "Yard", "QVC-3");
    m_page->updateTable(&m_devices);
    showPage();
    check("00:1C:27:00:00:03"); // the menu copies its own row, whatever is checked

    QStringList offered;
    // The menu blocks inside its own event loop, so this zero-delay timer runs while it is open:
    // it records the offered items, triggers the wanted one and closes the menu so the emit below
    // returns. If no popup is found, offered stays empty and the next compare fails.
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* item : menu->actions()) {
            offered << item->text();
            if (item->text() == action)
                item->trigger();
        }
        menu->close();
    });
    // On the IP Conf. cell, which holds no MAC for some families: the row counts, not the cell.
    const QModelIndex cell = view()->model()->index(viewRowOf(gate.mac), ColumnIpConf);
    emit view()->customContextMenuRequested(view()->visualRect(cell).center());
    QCOMPARE(offered, (QStringList{"Copy IP address", "Copy MAC address", "Copy row"}));
    // Opening the menu also makes the clicked row current.
    QCOMPARE(view()->currentIndex().row(), cell.row());

    const QStringList fields = deviceFieldTexts(gate);
    if (field >= 0) {
        QCOMPARE(clipboardText(), fields.at(field));
    } else {
        // The whole row is expected as a single tab-separated line.
        const auto rows = readStrictCsv(clipboardText(), QLatin1Char('\t'));
        QVERIFY(rows);
        QCOMPARE(*rows, QVector<QStringList>{fields});
    }
}

void TestDeviceWindow::copyShortcut_data()
{
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QString>("filterText");
    QTest::addColumn<QStringList>("copied"); // MACs, in line order
    const QString a = "00:1C:27:00:00:0A", b = "00:1C:27:00:00:0B", c = "00:1C:27:00:00:0C";
    QTest::newRow("checked rows in view order") << QStringList{a, c} << "" << QStringList{c, a};
    QTest::newRow("checked rows in view only") << QStringList{a, b, c} << "10.77.1." << QStringList{c, a};
    QTest::newRow("none checked: the current row") << QStringList{} << "" << QStringList{b};
}

void TestDeviceWindow::copyShortcut()
{
    QFETCH(QStringList, checked);
    QFETCH(QString, filterText);
    addDevice("QV", "00:1C:27:00:00:0A", "10.77.1.2", "=1+1", "QVC-1");
    addDevice("QV", "00:1C:27:00:00:0B", "10.77.9.9", "Gate", "QVC-1");
    addDevice("QV", "00:1C:27:00:00:0C", "10.77.1.10", "Yard", "QVC-1");
    m_page->updateTable(&m_devices);
    showPage();
    view()->sortByColumn(ColumnIp, Qt::DescendingOrder);
    for (const QString& mac : checked)
        check(mac);
    filter()->setText(filterText);
    view()->setCurrentIndex(view()->model()->index(viewRowOf("00:1C:27:00:00:0B"), ColumnName));

    QTest::keySequence(view(), QKeySequence::Copy);
    // Copied rows are tab-separated; each is compared field by field with the record it came from.
    const auto rows = readStrictCsv(clipboardText(), QLatin1Char('\t'));
    QVERIFY2(rows, qPrintable(clipboardText()));
    QStringList macs;
    for (const QStringList& row : *rows) {
        const QString mac = row.value(fieldColumn("mac"));
        QStringList expected = deviceFieldTexts(m_devices.value(mac));
        if (mac == "00:1C:27:00:00:0A")
            expected[fieldColumn("name")] = QStringLiteral("'=1+1"); // kept from running in a spreadsheet
        QCOMPARE(row, expected);
        macs << mac;
    }
    QTEST(macs, "copied");
}

void TestDeviceWindow::filterNarrows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("category");
    QTest::addColumn<QStringList>("shown");
    const QString lobby = "00:1C:27:00:00:01", gate = "00:1C:27:AB:00:02", recorder = "00:1C:27:00:00:03";
    QTest::newRow("nothing") << "" << 0 << QStringList{lobby, recorder, gate};
    QTest::newRow("name, any case") << "LOBBY" << 0 << QStringList{lobby};
    QTest::newRow("model") << "krx" << 0 << QStringList{recorder};
    QTest::newRow("address part") << "10.77.1.2" << 0 << QStringList{recorder, gate};
    QTest::newRow("whole address") << " 10.77.1.20 " << 0 << QStringList{recorder};
    QTest::newRow("MAC, lower case") << "1c:27:ab" << 0 << QStringList{gate};
    QTest::newRow("MAC without separators") << "001c27ab" << 0 << QStringList{gate};
    QTest::newRow("MAC with dashes") << "27-00-00-03" << 0 << QStringList{recorder};
    QTest::newRow("no match") << "xyz" << 0 << QStringList{};
    QTest::newRow("with the family filter") << "10.77.1.2" << int(DevQvCamera) << QStringList{gate};
    QTest::newRow("family filter alone") << "" << int(DevKryx) << QStringList{recorder};
}

void TestDeviceWindow::filterNarrows()
{
    QFETCH(QString, text);
    QFETCH(int, category);
    QFETCH(QStringList, shown);
    addDevice("QV", "00:1C:27:00:00:01", "10.77.1.1", "Lobby", "QVC-1");
    addDevice("QV", "00:1C:27:AB:00:02", "10.77.1.2", "Gate", "QVC-2");
    addDevice("RORAR", "00:1C:27:00:00:03", "10.77.1.20", "Back office", "KRX16");
    m_page->updateTable(&m_devices);
    m_page->proxyModel()->setCategoryFilter(category);
    // keyClicks types one character at a time, as a user would, so the filter updates per
    // keystroke.
    QTest::keyClicks(filter(), text);
    QCOMPARE(macsInView(), shown);
    QCOMPARE(m_page->devicesInView().size(), shown.size());
    auto* count = m_page->findChild<QLabel*>("ulabelTotalCameraCount");
    // The count shows the total alone when every row is visible and "N of 3" otherwise.
    QCOMPARE(count->text(), shown.size() == 3 ? QStringLiteral("3") : QStringLiteral("%1 of 3").arg(shown.size()));

    // "All" checks the rows in view, and the commands get those.
    auto* all = m_page->findChild<QCheckBox*>("uckBoxAll");
    // Clicked at x = 5, halfway down, to hit the box itself. Clearing both filters afterwards must
    // leave checked exactly the rows that were in view.
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(5, all->height() / 2));
    QCOMPARE(m_page->checkedMacs(), shown);
    filter()->clear();
    m_page->proxyModel()->setCategoryFilter(0);
    QCOMPARE(m_page->checkedMacs(), shown);
}

void TestDeviceWindow::returnOpensSettings_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("opens");
    // Return, and keypad Enter, open settings for the current row from any column, the IP Conf.
    // cell included; Ctrl+Return must not.
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << int(ColumnName) << true;
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << int(ColumnMac) << true;
    QTest::newRow("Return on the IP Conf. cell")
        << int(Qt::Key_Return) << int(Qt::NoModifier) << int(ColumnIpConf) << true;
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << int(ColumnName) << false;
}

void TestDeviceWindow::returnOpensSettings()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, column);
    QFETCH(bool, opens);
    QStringList opened;
    // The registered openers stand in for the real dialogs and record the MAC of the record each
    // is given.
    m_page->registerSettingsDialog("QV", [&opened](UDiscoverForm&, const camInfo& r) { opened << r.mac; });
    m_page->registerSettingsDialog("RORAR", [&opened](UDiscoverForm&, const camInfo& r) { opened << r.mac; });
    addDevice("QV", "00:1C:27:00:00:01", "10.77.1.1", "Lobby", "QVC-1");
    const camInfo recorder = addDevice("RORAR", "00:1C:27:00:00:02", "10.77.1.2", "Office", "KRX16");
    m_page->updateTable(&m_devices);
    showPage();
    view()->setFocus();
    view()->setCurrentIndex(view()->model()->index(viewRowOf(recorder.mac), column));
    QTest::keyClick(view(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(opened, opens ? QStringList{recorder.mac} : QStringList{});
    // Opening settings must not raise any message box.
    QVERIFY(m_boxes.isEmpty());
}

void TestDeviceWindow::findShortcutAndKeyboardFlow()
{
    QStringList opened;
    m_page->registerSettingsDialog("QV", [&opened](UDiscoverForm&, const camInfo& r) { opened << r.mac; });
    addDevice("QV", "00:1C:27:00:00:01", "10.77.1.1", "Lobby", "QVC-1");
    const camInfo gate = addDevice("QV", "00:1C:27:00:00:02", "10.77.1.2", "Gate", "QVC-1");
    m_page->updateTable(&m_devices);
    showPage();
    // The Find shortcut needs an active window, so the page is activated and the test waits until
    // it is.
    QApplication::setActiveWindow(m_page.get());
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    filter()->setText("old");
    view()->setFocus();
    QVERIFY(view()->hasFocus());

    QTest::keySequence(view(), QKeySequence::Find);
    QTRY_VERIFY(filter()->hasFocus());
    QCOMPARE(filter()->selectedText(), QStringLiteral("old")); // typing replaces it
    QTest::keyClicks(filter(), "gate");
    QCOMPARE(macsInView(), QStringList{gate.mac});
    // Return in the filter moves focus back to the table with the first row current.
    QTest::keyClick(filter(), Qt::Key_Return);
    QVERIFY(view()->hasFocus());
    QCOMPARE(view()->currentIndex().row(), 0);
    QTest::keyClick(view(), Qt::Key_Return);
    QCOMPARE(opened, QStringList{gate.mac});
}

void TestDeviceWindow::portShownWhole_data()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("orange") << "ORANGE_STYLE";
    QTest::newRow("blue") << "BLUE_STYLE";
    QTest::newRow("black") << "BLACK_STYLE";
    QTest::newRow("none") << "";
}

void TestDeviceWindow::portShownWhole()
{
    QFETCH(QString, theme);
    // As the program starts: the theme and a font one point larger.
    applyTheme(theme);
    QFont font = QApplication::font();
    font.setPointSize(font.pointSize() + 1);
    QApplication::setFont(font);
    // The page is rebuilt after the theme and font change, since the one made in init was built
    // under the defaults.
    m_page = std::make_unique<UDiscoverForm>();
    showPage();
    addDevice("QV", "00:1C:27:00:00:01", "10.77.1.1", "Lobby", "QVC-1");
    m_devices["00:1C:27:00:00:01"].httpPort = QStringLiteral("8080");
    addDevice("QV", "00:1C:27:00:00:02", "10.77.1.2", "Gate", "QVC-1");
    m_devices["00:1C:27:00:00:02"].httpPort = QStringLiteral("65535");
    m_page->updateTable(&m_devices);

    QTableView* table = view();
    const int width = table->columnWidth(ColumnPort);
    // The text loses the focus frame margin plus one on each side and a pixel for the grid: with a
    // margin of 2 and a 60-pixel column, 60 - 1 - 2 * 3 = 53 pixels remain.
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    const int room = width - (table->showGrid() ? 1 : 0) - 2 * margin; // what the cell's text is given
    for (const QString& port : {QStringLiteral("8080"), QStringLiteral("65535")})
        QVERIFY2(room >= table->fontMetrics().horizontalAdvance(port),
                 qPrintable(QStringLiteral("%1 in %2 px").arg(port).arg(room)));
    // Called through the QAbstractItemView base, where sizeHintForColumn is public; the call still
    // dispatches to the table's version.
    QVERIFY(width >= static_cast<QAbstractItemView*>(table)->sizeHintForColumn(ColumnPort));
    QVERIFY(width >= table->horizontalHeader()->sectionSizeHint(ColumnPort));
}

void TestDeviceWindow::thumbnailsShownWhole_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("snapshot");
    QTest::newRow("4:3 snapshot") << "QV"
                                  << "QVC-1" << true;
    QTest::newRow("recorder logo") << "RORAR"
                                   << "KRX16" << false;
    QTest::newRow("NAS logo") << "DEVE"
                              << "" << false;
}

void TestDeviceWindow::thumbnailsShownWhole()
{
    QFETCH(QString, type);
    QFETCH(QString, model);
    QFETCH(bool, snapshot);
    applyTheme("ORANGE_STYLE");
    m_page = std::make_unique<UDiscoverForm>();
    showPage();
    LoopbackHttpServer server;
    QVERIFY(server.isListening());
    // The loopback server answers that path with the PNG, and the record's HTTP port points at the
    // server.
    server.answers.insert("/image2/jpeg", {200, snapshotPng(), false, false});
    networkContext().loginUser = QStringLiteral("admin");
    const camInfo device = addDevice(type, "00:1C:27:00:00:01", "127.0.0.1", "Lobby", model);
    m_devices[device.mac].httpPort = server.port();
    m_page->updateTable(&m_devices);

    QStandardItem* cell = m_page->sourceModel()->item(0, ColumnThumbnail);
    // The thumbnail arrives asynchronously; QTRY waits until the cell has a decoration.
    QTRY_VERIFY(!cell->data(Qt::DecorationRole).isNull());
    const QImage picture =
        cell->data(Qt::DecorationRole).value<QPixmap>().toImage().convertToFormat(QImage::Format_ARGB32);
    if (snapshot) {
        QCOMPARE(server.targets(), QList<QByteArray>{"/image2/jpeg"});
        // Width times 3 against height times 4 within 4: a 160 by 120 picture gives 480 against
        // 480.
        QVERIFY(qAbs(picture.width() * 3 - picture.height() * 4) <= 4); // its aspect kept
    }
    // On the current row as well, which the table highlights.
    view()->setCurrentIndex(view()->model()->index(0, ColumnName));
    QVERIFY(view()->selectionModel()->isRowSelected(0, QModelIndex()));
    // Lets the highlighted selection repaint before the viewport is grabbed.
    QCoreApplication::processEvents();
    const QRect shown = view()->visualRect(view()->model()->index(0, ColumnThumbnail));
    const QImage shot = view()->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(showsWhole(shot, shown, picture), qPrintable(QStringLiteral("%1x%2 picture in a %3x%4 cell")
                                                              .arg(picture.width())
                                                              .arg(picture.height())
                                                              .arg(shown.width())
                                                              .arg(shown.height())));
}

void TestDeviceWindow::statusTextContrast_data()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("orange") << "ORANGE_STYLE";
    QTest::newRow("blue") << "BLUE_STYLE";
    QTest::newRow("black") << "BLACK_STYLE";
}

void TestDeviceWindow::statusTextContrast()
{
    QFETCH(QString, theme);
    // The page goes first, so the main window is the only one on screen.
    m_page.reset();
    applyTheme(theme);
    MainWindow window;
    auto* label = new QLabel;
    window.statusBar()->addPermanentWidget(label);
    window.resize(1024, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStatusBar* bar = window.statusBar();

    // The bare bar is the ground for both measurements: the message is drawn and measured,
    // cleared, and the label text is then measured against the same empty image.
    const QImage empty = bar->grab().toImage();
    bar->showMessage(QStringLiteral("Completed scan!"));
    const double message = drawnContrast(empty, bar->grab().toImage());
    bar->clearMessage();
    label->setText(QStringLiteral("12 devices"));
    const double labelText = drawnContrast(empty, bar->grab().toImage());
    // Both texts must reach a contrast ratio of at least 4.5 to 1 against the bar.
    QVERIFY2(message >= 4.5, qPrintable(QStringLiteral("message contrast %1").arg(message)));
    QVERIFY2(labelText >= 4.5, qPrintable(QStringLiteral("label contrast %1").arg(labelText)));
}

QTEST_MAIN(TestDeviceWindow)
#include "tst_devicewindow.moc"
