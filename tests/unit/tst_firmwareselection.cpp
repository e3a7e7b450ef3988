/*
 * Tests two pure functions that pick firmware for devices. firmwarePlatformKey maps a file name to
 * a platform key, or to none. firmwareSelectionProblem turns a list of selected devices into the
 * warning shown before an upgrade, empty when the selection may proceed. No QApplication is
 * created, since neither function needs one.
 */
#include "devicelist/FirmwareEligibility.h"
#include "devicelist/FirmwareFileKeys.h"

#include <QtTest>

// Which firmware file serves which platform, and which selections may be upgraded together.
class TestFirmwareSelection : public QObject
{
    Q_OBJECT

private slots:
    void fileKeys_data();
    void fileKeys();
    void selectionProblems_data();
    void selectionProblems();
};

void TestFirmwareSelection::fileKeys_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("key");
    // Keys follow upper-case prefixes on names ending in lower-case .img. EN names need 1M or 2M,
    // and EN_1M_2M resolves to en1M.
    QTest::newRow("A1") << "A1_v2.3.img"
                        << "amba2M";
    QTest::newRow("A2") << "A2_v1.img"
                        << "amba4M";
    QTest::newRow("A4") << "A4x.img"
                        << "ambaCaas";
    QTest::newRow("EN 1M") << "QV_EN_1M.img"
                           << "en1M";
    QTest::newRow("EN 2M") << "QV_EN_2M.img"
                           << "en2M";
    QTest::newRow("EN with both takes 1M") << "EN_1M_2M.img"
                                           << "en1M";
    QTest::newRow("EN3M is ignored") << "EN3M.img"
                                     << "";
    QTest::newRow("S") << "S_flex.img"
                       << "surround";
    QTest::newRow("P") << "P_harrow.img"
                       << "harrow";
    // Any other case or suffix, or a second suffix, drops the file. Lower-case a1 matches nothing,
    // and an S name containing EN is judged as EN, which without 1M or 2M gives no key.
    QTest::newRow("upper-case suffix is ignored") << "A1x.IMG"
                                                  << "";
    QTest::newRow("other suffix") << "A1x.bin"
                                  << "";
    QTest::newRow("double suffix") << "A1x.img.bak"
                                   << "";
    QTest::newRow("lower-case a1") << "a1x.img"
                                   << "";
    QTest::newRow("S with EN is EN's") << "SEN.img"
                                       << "";
    QTest::newRow("no rule") << "readme.img"
                             << "";
}

void TestFirmwareSelection::fileKeys()
{
    QFETCH(QString, file);
    QTEST(firmwarePlatformKey(file).value_or(QString()), "key");
}

namespace {
// Fills only type, model, platform and MAC. All records share the default MAC unless one is
// passed, as for the refused-camera rows with the other prefix.
camInfo device(const QString& type, const QString& model, const QString& platform,
               const QString& mac = QStringLiteral("00:1C:27:00:00:01"))
{
    camInfo record;
    record.type = type;
    record.model = model;
    record.platform = platform;
    record.mac = mac;
    return record;
}
} // namespace

void TestFirmwareSelection::selectionProblems_data()
{
    QTest::addColumn<QList<camInfo>>("selected");
    QTest::addColumn<QString>("message");

    // Message layout: one header line per kind of problem, then for each group its title, each
    // model followed by two spaces, and three newlines.
    QTest::newRow("same platform") << QList<camInfo>{device("SB", "C1", "amba2M"), device("SB", "C2", "amba2M")} << "";
    // A single supported group plus an unsupported device still brings the different-type header,
    // with C1 and C2 listed under their platform.
    QTest::newRow("two of a platform and one unsupported")
        << QList<camInfo>{device("SB", "C1", "amba2M"), device("SB", "C2", "amba2M"), device("RORAR", "KRX16", "")}
        << "Selected devices are not supported for firmware upgarde\nSelected differernt firmware type\n\n\n"
           "2nd Gen Lumiqa 1080p Firmware\nC1  C2  \n\n\nNot supported Firmware upgrade\nKRX16  \n\n\n";
    // QVC-T218 is refused by model even on a supported platform, while C1 alone raises nothing, so
    // only the unsupported header appears.
    QTest::newRow("unsupported only")
        << QList<camInfo>{device("SB", "QVC-T218", "en2M"), device("SB", "C1", "en2M")}
        << "Selected devices are not supported for firmware upgarde\n\n\nNot supported Firmware upgrade\n"
           "QVC-T218  \n\n\n";
    // Both cameras share one model name, and it is listed only once.
    QTest::newRow("Cellinx camera is unsupported")
        << QList<camInfo>{device("SB", "CLX", "", "00:0A:61:00:00:01"), device("SB", "CLX", "", "00:0A:61:00:00:02")}
        << "Selected devices are not supported for firmware upgarde\n\n\nNot supported Firmware upgrade\nCLX  \n\n\n";
    // Groups appear as amba2M, harrow, ksr, then QV's empty platform. A QV device with no platform
    // counts as its own firmware type, unlike the RORAR row above.
    QTest::newRow("mixed only")
        << QList<camInfo>{device("SB", "C1", "amba2M"), device("KSR", "K1", "ksr"), device("QV", "Q1", ""),
                          device("SB", "C3", "harrow")}
        << "Selected differernt firmware type\n\n\n2nd Gen Lumiqa 1080p Firmware\nC1  \n\n\nHarrow Firmware\nC3  "
           "\n\n\nLumiqa 48MP Pano Firmware\nK1  \n\n\n1st Gen Lumiqa Firmware\nQ1  \n\n\n";
}

void TestFirmwareSelection::selectionProblems()
{
    QFETCH(QList<camInfo>, selected);
    QTEST(firmwareSelectionProblem(selected), "message");
}

QTEST_APPLESS_MAIN(TestFirmwareSelection)
#include "tst_firmwareselection.moc"
