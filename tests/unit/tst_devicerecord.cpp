/*
 * Checks the camInfo device record and the rules built on it: the field list and JSON form,
 * sending a record through a queued signal, the family rules for a settings dialog and own brand,
 * how a found-devices table stores a newly seen record, and which reply kinds and filter indexes
 * admit a record. Each *_data method feeds rows to the slot of the same name, which reads its
 * columns through QFETCH and QTEST. Every slot builds its own records and DeviceTable, so no state
 * passes from one case to the next.
 */
#include "discovery/DeviceFilter.h"
#include "discovery/DeviceTable.h"
#include "record/CamInfoJson.h"
#include "record/FamilyRules.h"

#include <QJsonObject>
#include <QtTest>

// The record, its family rules, the merge rule of the found-devices table and the category filter.
class TestDeviceRecord : public QObject
{
    Q_OBJECT

signals:
    // Emitted only by travelsThroughQueuedConnections, which connects it back to this object with
    // a queued connection.
    void carry(camInfo record);

private slots:
    void defaultsAndJson();
    void travelsThroughQueuedConnections();
    void familyRules_data();
    void familyRules();
    void mergeRule_data();
    void mergeRule();
    void storeIfAbsentKeepsVendorRecord();
    void recordsWithoutMacAreNotStored();
    void categoryFilter_data();
    void categoryFilter();
};

void TestDeviceRecord::defaultsAndJson()
{
    // The field list is expected to hold 60 names in a fixed order; first, last and three inner
    // positions are pinned so that moving a field fails here.
    const QStringList names = camInfoFieldNames();
    QCOMPARE(names.size(), 60);
    QCOMPARE(names.first(), QStringLiteral("type"));
    QCOMPARE(names.at(18), QStringLiteral("httpPort"));
    QCOMPARE(names.at(44), QStringLiteral("ipVersion"));
    QCOMPARE(names.at(58), QStringLiteral("macBytes"));
    QCOMPARE(names.last(), QStringLiteral("sdkPort"));
    // removeDuplicates on a copy returns how many entries it dropped, so 0 means every name is
    // distinct.
    QCOMPARE(QStringList(names).removeDuplicates(), 0);

    camInfo record;
    // Even a default record must give all 60 keys. The fallback "x" passed to toString is returned
    // when a value is missing or not a string, so comparing with an empty QString proves the value
    // is present, is a string and is empty.
    QJsonObject json = camInfoToJson(record);
    QCOMPARE(json.keys().size(), 60);
    QCOMPARE(json.value("status").toInt(-1), 0);
    QVERIFY(json.value("hasNonce").isBool());
    QCOMPARE(json.value("macBytes").toString("x"), QString());
    QCOMPARE(json.value("hostAddress").toString("x"), QString());

    // Edge values: macBytes is expected as lowercase hex with no separators; the all-ones flags
    // (4294967295) lie beyond int range and are compared as a double, the type JSON numbers take;
    // 200 and -1 check that small fields keep their value and sign.
    record.macBytes = QByteArray::fromHex("000A61ABCDEF");
    record.cellinxFlags = 0xFFFFFFFFu;
    record.cellinxMode = 200;
    record.linkSpeedState = -1;
    json = camInfoToJson(record);
    QCOMPARE(json.value("macBytes").toString(), QStringLiteral("000a61abcdef"));
    QCOMPARE(json.value("cellinxFlags").toDouble(), 4294967295.0);
    QCOMPARE(json.value("cellinxMode").toInt(), 200);
    QCOMPARE(json.value("linkSpeedState").toInt(), -1);
}

void TestDeviceRecord::travelsThroughQueuedConnections()
{
    // A queued connection copies its arguments through the meta-type system, so the type must be
    // registered, and the check confirms it is known by the name "camInfo" too.
    registerCamInfoMetaType();
    QCOMPARE(QMetaType::type("camInfo"), qMetaTypeId<camInfo>());
    camInfo received;
    connect(
        this, &TestDeviceRecord::carry, this, [&received](camInfo record) { received = record; }, Qt::QueuedConnection);
    camInfo sent;
    sent.mac = QStringLiteral("00:11:22:33:44:55");
    sent.rawReply = QByteArray(371, 'x');
    emit carry(sent);
    // QTRY_COMPARE spins the event loop until the queued call arrives or the wait times out; the
    // 371-byte rawReply checks that a longer byte array survives the copy intact.
    QTRY_COMPARE(received.mac, sent.mac);
    QCOMPARE(received.rawReply, sent.rawReply);
}

// Family keys match exactly: "ISCSI" and "qv" get neither a dialog nor own brand. SB is the one
// family whose brand depends on the MAC, own with 00:1C:27 and not with 00:0A:61; RORAR and iSCSI
// have a dialog without being own brand.
void TestDeviceRecord::familyRules_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<bool>("ownBrand");
    QTest::newRow("QV") << "QV"
                        << "00:1C:27:00:00:01" << true << true;
    QTest::newRow("KSR") << "KSR"
                         << "00:1C:27:00:00:01" << true << true;
    QTest::newRow("TVT") << "TVT"
                         << "00:18:AE:00:00:01" << true << true;
    QTest::newRow("SB own") << "SB"
                            << "00:1C:27:00:00:01" << true << true;
    QTest::newRow("SB Cellinx") << "SB"
                                << "00:0A:61:00:00:01" << true << false;
    QTest::newRow("RORAR") << "RORAR"
                           << "00:1C:27:00:00:01" << true << false;
    QTest::newRow("iSCSI") << "iSCSI"
                           << "00:1C:27:00:00:01" << true << false;
    QTest::newRow("ISCSI is not a key") << "ISCSI"
                                        << "00:1C:27:00:00:01" << false << false;
    QTest::newRow("ONVIF") << "ONVIF"
                           << "00:1C:27:00:00:01" << false << false;
    QTest::newRow("qv lower case") << "qv"
                                   << "00:1C:27:00:00:01" << false << false;
}

void TestDeviceRecord::familyRules()
{
    camInfo record;
    QFETCH(QString, type);
    QFETCH(QString, mac);
    record.type = type;
    record.mac = mac;
    QTEST(hasSettingsDialog(record), "dialog");
    QTEST(isOwnBrand(record), "ownBrand");
}

void TestDeviceRecord::mergeRule_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<quint32>("storedStatus");
    QTest::addColumn<quint32>("incomingStatus");
    QTest::addColumn<quint32>("expectedStatus");
    // Expected status rule: a first sighting is stored with 0 whatever it carried (5 here); a
    // repeat keeps the stored status and ignores the incoming one, except that a stored 7 becomes
    // 3.
    QTest::newRow("first sighting is 0") << false << 0u << 5u << 0u;
    QTest::newRow("repeat keeps the stored status") << true << 4u << 0u << 4u;
    QTest::newRow("7 becomes 3") << true << 7u << 0u << 3u;
}

void TestDeviceRecord::mergeRule()
{
    QFETCH(bool, stored);
    QFETCH(quint32, storedStatus);
    QFETCH(quint32, incomingStatus);
    DeviceTable table;
    if (stored) {
        camInfo old;
        old.mac = QStringLiteral("AA");
        old.name = QStringLiteral("old");
        old.platform = QStringLiteral("cpro");
        old.status = storedStatus;
        table.insert(old.mac, old);
    }
    camInfo fresh;
    fresh.mac = QStringLiteral("AA");
    fresh.name = QStringLiteral("new");
    fresh.status = incomingStatus;
    // The stored record is swapped for the fresh one, so name becomes "new" while platform, set
    // only on the old record, comes back empty.
    storeDiscovered(table, fresh);
    QCOMPARE(table.size(), 1);
    QTEST(table.value("AA").status, "expectedStatus");
    QCOMPARE(table.value("AA").name, QStringLiteral("new"));
    QCOMPARE(table.value("AA").platform, QString()); // replaced whole, not merged field by field
}

void TestDeviceRecord::storeIfAbsentKeepsVendorRecord()
{
    DeviceTable table;
    camInfo vendor;
    vendor.mac = QStringLiteral("00:11:22:AA:BB:CC");
    vendor.type = family::SB;
    storeDiscovered(table, vendor);
    camInfo onvif;
    onvif.mac = vendor.mac;
    onvif.type = family::ONVIF;
    // storeIfAbsent must leave the SB record already held under this MAC untouched, yet add the
    // ONVIF record when its MAC is new.
    storeIfAbsent(table, onvif);
    QCOMPARE(table.value(vendor.mac).type, family::SB);

    onvif.mac = QStringLiteral("00:11:22:AA:BB:CD");
    storeIfAbsent(table, onvif);
    QCOMPARE(table.value(onvif.mac).type, family::ONVIF);
}

void TestDeviceRecord::recordsWithoutMacAreNotStored()
{
    DeviceTable table;
    camInfo record;
    // Neither a default record, whose MAC is empty, nor one with the "-- --" placeholder may be
    // stored by either function.
    storeDiscovered(table, record);
    storeIfAbsent(table, record);
    record.mac = QStringLiteral("-- --");
    storeDiscovered(table, record);
    QVERIFY(table.isEmpty());
}

void TestDeviceRecord::categoryFilter_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("admittedBy");

    // Index 0 admits every row. Beyond it: binary QV 1, binary RORAR 2; NAS SB 1, DEVE and iSCSI
    // 3, MINI 4; Hitron goes by name, QVC-H1 at 1, QV-RKHD16 at 2 and HT-100 at none; the other
    // kinds at 1, Pravis at 2.
    const int binary = int(ReplyKind::Binary);
    const int nas = int(ReplyKind::Nas);
    const int hit = int(ReplyKind::Hitron);
    QTest::newRow("binary QV") << binary << "QV"
                               << "" << QList<int>{0, 1};
    QTest::newRow("binary RORAR") << binary << "RORAR"
                                  << "" << QList<int>{0, 2};
    QTest::newRow("NAS SB") << nas << "SB"
                            << "" << QList<int>{0, 1};
    QTest::newRow("NAS DEVE") << nas << "DEVE"
                              << "" << QList<int>{0, 3};
    QTest::newRow("NAS iSCSI") << nas << "iSCSI"
                               << "" << QList<int>{0, 3};
    QTest::newRow("NAS MINI") << nas << "MINI"
                              << "" << QList<int>{0, 4};
    QTest::newRow("Hitron QVC") << hit << "HITRON"
                                << "QVC-H1" << QList<int>{0, 1};
    QTest::newRow("Hitron encoder") << hit << "HITRON"
                                    << "QV-RKHD16" << QList<int>{0, 2};
    QTest::newRow("Hitron other") << hit << "HITRON"
                                  << "HT-100" << QList<int>{0};
    QTest::newRow("text") << int(ReplyKind::Text) << "KSR"
                          << "" << QList<int>{0, 1};
    QTest::newRow("ENCP") << int(ReplyKind::Encp) << "ETRO"
                          << "" << QList<int>{0, 1};
    QTest::newRow("Cellinx") << int(ReplyKind::CellinxLibrary) << "SB"
                             << "" << QList<int>{0, 1};
    QTest::newRow("recorder SDK") << int(ReplyKind::RecorderSdk) << "TVT"
                                  << "" << QList<int>{0, 1};
    QTest::newRow("Pravis") << int(ReplyKind::Pravis) << "PRAVIS"
                            << "" << QList<int>{0, 2};
}

void TestDeviceRecord::categoryFilter()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, admittedBy);
    camInfo record;
    QFETCH(QString, type);
    QFETCH(QString, name);
    record.type = type;
    record.name = name;
    QList<int> admitted;
    // Every index from 0 to 4 is tried and the admitting ones collected, so comparing whole lists
    // fails on an extra admission as well as a missing one.
    for (int index = 0; index <= 4; ++index) {
        if (deviceFilterAdmits(ReplyKind(kind), index, record))
            admitted << index;
    }
    QCOMPARE(admitted, admittedBy);
}

// No widgets are needed here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestDeviceRecord)
#include "tst_devicerecord.moc"
