#include "devicelist/DeviceDetailRequests.h"

#include <QtTest>

using namespace detailrequests;

// The requests for thumbnails, uptimes and Cellinx details, and how their answers are read.
class TestDetailRequests : public QObject
{
    Q_OBJECT

private slots:
    void snapshotUrls_data();
    void snapshotUrls();
    void credentialsNeverChangeTheHost_data();
    void credentialsNeverChangeTheHost();
    void uptime_data();
    void uptime();
    void cellinxQueries();
    void cellinxValues_data();
    void cellinxValues();
    void logos_data();
    void logos();
};

namespace {
camInfo device(const QString& type, const QString& mac = QStringLiteral("00:1C:27:00:00:01"),
               const QString& model = QString())
{
    camInfo record;
    record.type = type;
    record.mac = mac;
    record.model = model;
    record.ip = QStringLiteral("10.0.0.5");
    record.httpPort = QStringLiteral("8080");
    record.webPort = QStringLiteral("8081");
    return record;
}
} // namespace

void TestDetailRequests::snapshotUrls_data()
{
    QTest::addColumn<camInfo>("record");
    QTest::addColumn<QString>("url");
    QTest::newRow("QV has no credentials") << device("QV") << "http://10.0.0.5:8080/image2/jpeg";
    QTest::newRow("Cellinx on the web port")
        << device("SB", "00:0a:61:00:00:01")
        << "http://admin:secret@10.0.0.5:8081/cgi-bin/GetImage.cgi?USER=admin&PWD=pelto&InputNumber=1";
    QTest::newRow("SB") << device("SB") << "http://admin:secret@10.0.0.5:8080/cgi-bin/video.cgi";
    QTest::newRow("KSR") << device("KSR")
                         << "http://admin:secret@10.0.0.5:8080/cgi-nopriv/bmp.cgi?type=rgb&single&size=small";
    QTest::newRow("ETRO has no port") << device("ETRO") << "http://admin:secret@10.0.0.5/config/jpeg.cgi";
    QTest::newRow("HITRON") << device("HITRON") << "http://admin:secret@10.0.0.5:8080/snapshot/1/snapshot.jpg";
    QTest::newRow("HITRON encoder has none") << device("HITRON", "00:1C:27:00:00:01", "QV-RKHD16") << "";
    QTest::newRow("TVT") << device("TVT") << "http://admin:secret@10.0.0.5:8080/GetSnapshot";
    QTest::newRow("NAS has none") << device("DEVE") << "";
    QTest::newRow("ONVIF has none") << device("ONVIF") << "";
}

void TestDetailRequests::snapshotUrls()
{
    QFETCH(camInfo, record);
    const auto url = snapshotUrl(record, "admin", "secret");
    QTEST(url ? url->toString(QUrl::FullyEncoded) : QString(), "url");
}

void TestDetailRequests::credentialsNeverChangeTheHost_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("at sign") << "ad@min"
                             << "p@ss";
    QTest::newRow("colon and slash") << "a:b"
                                     << "c/d:e";
    QTest::newRow("question mark and hash") << "u?x"
                                            << "p#w%20";
    QTest::newRow("non-ASCII") << QString::fromUtf8("üser") << QString::fromUtf8("пароль");
}

void TestDetailRequests::credentialsNeverChangeTheHost()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    for (const char* type : {"SB", "KSR", "ETRO", "TVT"}) {
        const QUrl url = *snapshotUrl(device(type), user, password);
        QVERIFY(url.isValid());
        // Read back from its text form, as a reply carries it.
        const QUrl reparsed(url.toString(QUrl::FullyEncoded));
        QCOMPARE(reparsed.host(), QStringLiteral("10.0.0.5"));
        QCOMPARE(replyAddress(reparsed), QStringLiteral("10.0.0.5"));
        QCOMPARE(reparsed.userName(), user);
        QCOMPARE(reparsed.password(), password);
    }
    const QUrl about = *uptimeUrl(device("SB"), user, password);
    QCOMPARE(QUrl(about.toString(QUrl::FullyEncoded)).host(), QStringLiteral("10.0.0.5"));
}

void TestDetailRequests::uptime_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("uptime");
    QTest::addColumn<bool>("found");
    QTest::newRow("single key") << QByteArray("model=X\r\nuptime=3 days, 04:05:06") << "3 days, 04:05:06" << true;
    QTest::newRow("second key ends it") << QByteArray("uptime=1duptime=2d") << "1d" << true;
    QTest::newRow("no key") << QByteArray("model=X") << "" << false;
    QTest::newRow("stops at a zero byte") << QByteArray("uptime=5h\0uptime=6h", 19) << "5h" << true;
}

void TestDetailRequests::uptime()
{
    QFETCH(QByteArray, body);
    const auto uptime = uptimeFromBody(body);
    QTEST(bool(uptime), "found");
    QTEST(uptime.value_or(QString()), "uptime");
    for (const char* type : {"SB", "DEVE", "MINI", "iSCSI"})
        QCOMPARE(uptimeUrl(device(type), "u", "p")->path(), QStringLiteral("/cgi-bin/admin/about.cgi"));
    QVERIFY(!uptimeUrl(device("QV"), "u", "p"));
}

void TestDetailRequests::cellinxQueries()
{
    QCOMPARE(cellinxQueryUrl(device("SB", "00:0A:61:00:00:01"))->toString(),
             QStringLiteral("http://10.0.0.5:8081/cgi-bin/GetJsonValue.cgi?TYPE=json"));
    QCOMPARE(cellinxQueryBody(CellinxQuery::FirmwareVersion),
             QByteArray("{\"jsonData\": {\"username\":\"admin\", \"password\":\"pelto\", \"file\":\"param\", "
                        "\"data\":\"All.General.FirmwareVersion.VALUE\"}}"));
    QVERIFY(cellinxQueryBody(CellinxQuery::Netmask).contains("All.Network._1.CurrentSubnetMask.VALUE"));
    QVERIFY(cellinxQueryBody(CellinxQuery::Gateway).contains("All.Network._1.CurrentDefaultGateway.VALUE"));
    QVERIFY(cellinxQueryBody(CellinxQuery::Dns).contains("All.Network._1.CurrentDefaultDns.VALUE"));
}

void TestDetailRequests::cellinxValues_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    QTest::newRow("quoted version, comma, line break") << QByteArray("\"2.1.0.4\",\r\n") << "2.1.0.4";
    QTest::newRow("lone line feed stays") << QByteArray("\"a\"\n") << "a\n";
    QTest::newRow("zero byte ends it") << QByteArray("\"1.2\"\0junk", 10) << "1.2";
    // Found by fuzzing: removals that brought a CR and an LF together left a pair behind.
    QTest::newRow("comma between CR and LF") << QByteArray("\r,\n") << "";
    QTest::newRow("pair around a pair") << QByteArray("\r\r\n\n") << "";
    QTest::newRow("quote between CR and LF") << QByteArray("v\r\"\nw") << "vw";
}

void TestDetailRequests::cellinxValues()
{
    QFETCH(QByteArray, body);
    QTEST(cleanedCellinxValue(body), "shown");
}

void TestDetailRequests::logos_data()
{
    QTest::addColumn<camInfo>("record");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("text");
    QTest::newRow("NAS") << device("DEVE") << ":img/nas-logo-black.png"
                         << "";
    QTest::newRow("rack") << device("iSCSI") << ":img/nas-logo-black.png"
                          << "";
    QTest::newRow("MINI") << device("MINI") << ":img/mini-logo-black.png"
                          << "";
    QTest::newRow("KVP recorder") << device("RORAR", "m", "NVR-KVP08") << ":img/kvp-logo.png"
                                  << "";
    QTest::newRow("4K recorder") << device("RORAR", "m", "KX14K-A1") << ":img/kryx_a1_4k.png"
                                 << "";
    QTest::newRow("recorder") << device("RORAR", "m", "KRYX IP PLUS 16CH") << ":img/vp-logo-black.png"
                              << "";
    QTest::newRow("QVC-T112 gets nothing") << device("PRAVIS", "m", "QVC-T112") << ""
                                           << "";
    QTest::newRow("RPHD16") << device("PRAVIS", "m", "QV-RPHD16") << ":img/rphd16-logo-black.png"
                            << "";
    QTest::newRow("Pravis") << device("PRAVIS", "m", "PRV-4") << ":img/al-logo-black.png"
                            << "";
    QTest::newRow("Hitron encoder") << device("HITRON", "m", "QV-RKHD16 E") << ":img/rphd16-logo-black.png"
                                    << "";
    QTest::newRow("ONVIF") << device("ONVIF") << ""
                           << "Unsupported";
    QTest::newRow("camera") << device("QV") << ""
                            << "";
}

void TestDetailRequests::logos()
{
    QFETCH(camInfo, record);
    const auto logo = logoFor(record);
    QTEST(logo ? logo->resource : QString(), "resource");
    QTEST(logo ? logo->text : QString(), "text");
}

QTEST_APPLESS_MAIN(TestDetailRequests)
#include "tst_detailrequests.moc"
