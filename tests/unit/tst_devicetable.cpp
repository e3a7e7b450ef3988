/*
 * Tests the device table's parts on their own, without the page: the category and IP-configuration
 * flag derived from family type and model, the sort order and category filter of the
 * CDiscoverFilterModel proxy, and CPushButtonDelegate's button geometry and press handling. Sort
 * and filter cases build a QStandardItemModel of ColumnCount columns, make it the proxy's source
 * and read rows back through the proxy. The delegate cases call its static hit test directly and
 * then feed editorEvent a constructed mouse event, watching both of its signals with a QSignalSpy.
 */
#include "devicelist/CDiscoverFilterModel.h"
#include "devicelist/CPushButtonDelegate.h"
#include "devicelist/DeviceCategory.h"
#include "devicelist/DeviceTableRoles.h"

#include <QMouseEvent>
#include <QStandardItemModel>
#include <QtTest>

// The device table's pieces without the page: categories, the sorting proxy and the button delegate.
class TestDeviceTable : public QObject
{
    Q_OBJECT

private slots:
    void category_data();
    void category();
    void sortOrder_data();
    void sortOrder();
    void categoryFilter();
    void buttonHitTest_data();
    void buttonHitTest();
    void pressesEmitOnlyOnTheButton_data();
    void pressesEmitOnlyOnTheButton();
};

void TestDeviceTable::category_data()
{
    // PRAVIS counts as a camera only for the exact model QVC-T112; QVC-T112B falls back to Kryx,
    // so the model is matched whole and not by prefix. An unknown type still lands in the camera
    // category but, like ONVIF, has no IP configuration.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("category");
    QTest::addColumn<bool>("ipConf");
    QTest::newRow("RORAR") << "RORAR"
                           << "" << int(DevKryx) << true;
    QTest::newRow("PRAVIS") << "PRAVIS"
                            << "QV-RPHD16" << int(DevKryx) << true;
    QTest::newRow("PRAVIS QVC-T112") << "PRAVIS"
                                     << "QVC-T112" << int(DevQvCamera) << true;
    QTest::newRow("PRAVIS QVC-T112 prefix only") << "PRAVIS"
                                                 << "QVC-T112B" << int(DevKryx) << true;
    QTest::newRow("ONVIF") << "ONVIF"
                           << "" << int(DevOnvif) << false;
    QTest::newRow("DEVE") << "DEVE"
                          << "" << int(DevTsNas) << true;
    QTest::newRow("iSCSI") << "iSCSI"
                           << "" << int(DevTsNas) << true;
    QTest::newRow("MINI") << "MINI"
                          << "" << int(DevTsMini) << true;
    QTest::newRow("HITRON") << "HITRON"
                            << "" << int(DevQvCamera) << true;
    QTest::newRow("unknown") << "XYZ"
                             << "" << int(DevQvCamera) << false;
}

void TestDeviceTable::category()
{
    QFETCH(QString, type);
    QFETCH(QString, model);
    // The model is passed first and the type second.
    QTEST(int(deviceCategoryOf(model, type)), "category");
    QTEST(hasIpConf(type), "ipConf");
}

void TestDeviceTable::sortOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("sorted");
    QTest::newRow("addresses numerically")
        << int(ColumnIp) << QStringList{"192.168.1.10", "192.168.1.2", "10.0.0.9", "10.0.0.10"}
        << QStringList{"10.0.0.9", "10.0.0.10", "192.168.1.2", "192.168.1.10"};
    QTest::newRow("netmasks numerically")
        << int(ColumnNetmask) << QStringList{"255.255.255.0", "255.255.0.0", "255.0.0.0"}
        << QStringList{"255.0.0.0", "255.255.0.0", "255.255.255.0"};
    QTest::newRow("versions as text") << int(ColumnVersion) << QStringList{"1.10.0.0", "1.9.0.0", "1.2.0.0"}
                                      << QStringList{"1.10.0.0", "1.2.0.0", "1.9.0.0"};
    QTest::newRow("names as text") << int(ColumnName) << QStringList{"b", "B", "a"} << QStringList{"B", "a", "b"};
    QTest::newRow("a dotted quad inside longer text")
        << int(ColumnName) << QStringList{"1234.5.6.7", "999.5.6.7"} << QStringList{"999.5.6.7", "1234.5.6.7"};
    QTest::newRow("three groups are text")
        << int(ColumnIp) << QStringList{"10.0.9", "10.0.10"} << QStringList{"10.0.10", "10.0.9"};
    QTest::newRow("a long last group compares numerically")
        << int(ColumnIp) << QStringList{"1.2.3.1000", "1.2.3.999"} << QStringList{"1.2.3.999", "1.2.3.1000"};
    QTest::newRow("address beside a short text")
        << int(ColumnIp) << QStringList{"10.0.0.1", "-- --", "1.2"} << QStringList{"-- --", "1.2", "10.0.0.1"};
}

void TestDeviceTable::sortOrder()
{
    QFETCH(int, column);
    QFETCH(QStringList, values);
    // One row per value; only the column under test holds text, the others stay empty.
    QStandardItemModel model(0, ColumnCount);
    for (const QString& value : values) {
        QList<QStandardItem*> row;
        for (int c = 0; c < ColumnCount; ++c)
            row << new QStandardItem(c == column ? value : QString());
        model.appendRow(row);
    }
    CDiscoverFilterModel proxy;
    proxy.setSourceModel(&model);
    // The order is read back through proxy.index, so it is the proxy's sorted order and not the
    // source's insertion order.
    proxy.sort(column, Qt::AscendingOrder);
    QStringList order;
    for (int r = 0; r < proxy.rowCount(); ++r)
        order << proxy.index(r, column).data().toString();
    QTEST(order, "sorted");
}

void TestDeviceTable::categoryFilter()
{
    QStandardItemModel model(0, ColumnCount);
    for (const int category : {DevQvCamera, DevOnvif, DevQvCamera}) {
        QList<QStandardItem*> row;
        for (int c = 0; c < ColumnCount; ++c)
            row << new QStandardItem;
        // The category rides in CategoryRole on the name column; the proxy's filter is expected to
        // look for it there.
        row[ColumnName]->setData(category, CategoryRole);
        model.appendRow(row);
    }
    CDiscoverFilterModel proxy;
    proxy.setSourceModel(&model);
    QCOMPARE(proxy.rowCount(), 3);
    proxy.setCategoryFilter(DevQvCamera);
    QCOMPARE(proxy.rowCount(), 2);
    proxy.setCategoryFilter(DevOnvif);
    QCOMPARE(proxy.rowCount(), 1);
    // 0 switches the category filter off and all three rows come back.
    proxy.setCategoryFilter(0);
    QCOMPARE(proxy.rowCount(), 3);
}

void TestDeviceTable::buttonHitTest_data()
{
    QTest::addColumn<QRect>("cell");
    QTest::addColumn<QPointF>("press");
    QTest::addColumn<bool>("hit");
    // A 70 x 50 cell at (100, 200): the button stands at (107, 210) to (163, 240).
    const QRect cell(100, 200, 70, 50);
    // The button spans 56 by 30 from its origin. Its edges count as outside: 107 and 163 across,
    // 210 at the top, while 239 is still inside. The press is rounded first, so 107.4 becomes 107,
    // on the edge, and 107.6 becomes 108, inside. The 71 by 51 cell at the origin checks odd
    // sizes.
    QTest::newRow("centre") << cell << QPointF(135, 225) << true;
    QTest::newRow("just inside the left edge") << cell << QPointF(108, 225) << true;
    QTest::newRow("on the left edge") << cell << QPointF(107, 225) << false;
    QTest::newRow("on the right edge") << cell << QPointF(163, 225) << false;
    QTest::newRow("on the top edge") << cell << QPointF(135, 210) << false;
    QTest::newRow("just inside the bottom") << cell << QPointF(135, 239) << true;
    QTest::newRow("rounds to the edge") << cell << QPointF(107.4, 225) << false;
    QTest::newRow("rounds inside") << cell << QPointF(107.6, 225) << true;
    QTest::newRow("elsewhere in the cell") << cell << QPointF(102, 202) << false;
    QTest::newRow("odd cell size") << QRect(0, 0, 71, 51) << QPointF(8, 11) << true;
}

void TestDeviceTable::buttonHitTest()
{
    QFETCH(QRect, cell);
    QFETCH(QPointF, press);
    // The origin is pinned for the reference cell in every row, whatever cell that row tests.
    QCOMPARE(CPushButtonDelegate::buttonOrigin(QRect(100, 200, 70, 50)), QPoint(107, 210));
    QTEST(CPushButtonDelegate::hitsButton(cell, press), "hit");
}

void TestDeviceTable::pressesEmitOnlyOnTheButton_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QPointF>("press");
    QTest::addColumn<int>("eventType");
    QTest::addColumn<QString>("clickSignal");
    QTest::addColumn<QString>("pingSignal");
    QTest::addColumn<bool>("handled");
    // On the button, the IP Conf. column emits clickedPushButon with the cell's MAC and the Ping
    // column emits clickedPingButton with the PingIpRole address. Beside the button or without a
    // MAC nothing is emitted, yet the press is still reported as handled; a release is not handled
    // at all.
    const int press = int(QEvent::MouseButtonPress);
    QTest::newRow("Click on the button") << int(ColumnIpConf) << "AA" << QPointF(35, 25) << press << "AA"
                                         << "" << true;
    QTest::newRow("Ping on the button") << int(ColumnPing) << "AA" << QPointF(35, 25) << press << ""
                                        << "10.0.0.5" << true;
    QTest::newRow("beside the button") << int(ColumnIpConf) << "AA" << QPointF(2, 2) << press << ""
                                       << "" << true;
    QTest::newRow("cell without MAC") << int(ColumnIpConf) << "" << QPointF(35, 25) << press << ""
                                      << "" << true;
    QTest::newRow("release is not a press")
        << int(ColumnIpConf) << "AA" << QPointF(35, 25) << int(QEvent::MouseButtonRelease) << ""
        << "" << false;
}

void TestDeviceTable::pressesEmitOnlyOnTheButton()
{
    QFETCH(int, column);
    QFETCH(QString, mac);
    QFETCH(QPointF, press);
    QFETCH(int, eventType);
    QStandardItemModel model(1, ColumnCount);
    auto* item = new QStandardItem;
    item->setData(mac, MacRole);
    item->setData(QStringLiteral("10.0.0.5"), PingIpRole);
    model.setItem(0, column, item);

    // The button label follows the column, as the page sets it.
    CPushButtonDelegate delegate(column == ColumnPing ? "Ping" : "Click");
    QSignalSpy clicked(&delegate, &CPushButtonDelegate::clickedPushButon);
    QSignalSpy pinged(&delegate, &CPushButtonDelegate::clickedPingButton);
    QStyleOptionViewItem option;
    // A 70 by 50 cell at the origin; the press at (35, 25) is its centre, and (2, 2) lies outside
    // the button.
    option.rect = QRect(0, 0, 70, 50);
    QMouseEvent event(QEvent::Type(eventType), press, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QTEST(delegate.editorEvent(&event, &model, option, model.index(0, column)), "handled");
    QFETCH(QString, clickSignal);
    QFETCH(QString, pingSignal);
    // The first argument of the first emission, or an empty string when the signal never fired.
    QCOMPARE(clicked.isEmpty() ? QString() : clicked.first().first().toString(), clickSignal);
    QCOMPARE(pinged.isEmpty() ? QString() : pinged.first().first().toString(), pingSignal);
}

// The delegate and its style option need a full application object, unlike the GUI-less record
// test.
QTEST_MAIN(TestDeviceTable)
#include "tst_devicetable.moc"
