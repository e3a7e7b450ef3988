/*
 * Checks the pure helpers in firmware and sbupgrade with data-driven rows; no device or network is
 * needed. validFile and classify judge a firmware path by its suffix and name, and eligible
 * matches a file kind against a camera type and model name. parseChallenge and digestAuthorization
 * build the Digest login for the SB upload. The two progress parsers turn a camera's status reply
 * into a step and a percent. Kinds and steps are compared as ints, with -1 standing for no
 * classification.
 */
#include "operations/FirmwareFile.h"
#include "operations/SbUpgradeProtocol.h"

#include <QtTest>

// Firmware files and the SB cameras' upgrade texts, without a device: classification and eligibility, the Digest
// answer and both kinds of progress report.
class TestFirmwareRules : public QObject
{
    Q_OBJECT

private slots:
    void validFile_data();
    void validFile();
    void classify_data();
    void classify();
    void eligible_data();
    void eligible();
    void digestChallenge_data();
    void digestChallenge();
    void digestAuthorization();
    void applicationProgress_data();
    void applicationProgress();
    void codeProgress_data();
    void codeProgress();
};

void TestFirmwareRules::validFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("valid");
    QTest::newRow("qv") << "/fw/KSR_V2.10.0012.qv" << true;
    QTest::newRow("upper-case QV passes here") << "/fw/KSR_V2.10.0012.QV" << true;
    QTest::newRow("no suffix") << "/fw/firmware" << true;
    // Only the suffix decides: a zip is refused, a name without a suffix passes, and a dot in the
    // folder name is not a suffix.
    QTest::newRow("zip") << "/fw/firmware.zip" << false;
    QTest::newRow("dot in the folder only") << "/fw.d/firmware" << true;
}

void TestFirmwareRules::validFile()
{
    QFETCH(QString, path);
    QTEST(firmware::validFile(path), "valid");
}

void TestFirmwareRules::classify_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("version");
    // Kinds by row: 0 text camera image, 1 kernel, 2 server, 3 application image, 4 code image, 5
    // tar. The version is what follows _V up to the suffix, for example 2.10.0012.
    QTest::newRow("text camera image") << "/fw/KSR_V2.10.0012.qv" << 0 << "2.10.0012";
    QTest::newRow("upper-case suffix refused") << "/fw/KSR_V2.10.0012.QV" << -1 << "";
    QTest::newRow("kernel in any case") << "/fw/QV_KeRnEl_V1.2.3.4.rom" << 1 << "1.2.3.4";
    QTest::newRow("server") << "/fw/qv_server_V2.0.1.7_b12.rom" << 2 << "2.0.1.7_b12";
    // Kernel and server are matched anywhere in the path, in any case, and kernel takes
    // precedence: the server folder does not make this a server file.
    QTest::newRow("kernel wins over server") << "/fw/server/kernel_V1.0.0.1.rom" << 1 << "1.0.0.1";
    QTest::newRow("rom of neither") << "/fw/QV_V1.2.3.4.rom" << -1 << "";
    // Without _V, the version falls back to the whole path minus .rom.
    QTest::newRow("rom without a version: the path up to .rom") << "/fw/kernel.rom" << 1 << "/fw/kernel";
    QTest::newRow("application image") << "/fw/SB_EN_3.1.22_1205.img" << 3 << "3.1.22_1205";
    // EN counts only in the file name; in the folder it leaves the image a code image.
    QTest::newRow("EN only in the folder") << "/EN/SB_3.1.22_1205.img" << 4 << "3.1.22_1205";
    // For a tar file the version is the fourth underscore-separated field, 4.1.2 here; a name with
    // only four fields, as in the next row, gives no version.
    QTest::newRow("tar with a version") << "/fw/TVT_NVR_N9000_4.1.2_x.tar" << 5 << "4.1.2";
    QTest::newRow("four parts: no version") << "/fw/TVT_NVR_4.1.2_x.tar" << 5 << "";
}

void TestFirmwareRules::classify()
{
    QFETCH(QString, path);
    QFETCH(int, kind);
    const auto result = firmware::classify(path);
    QCOMPARE(result ? int(result->kind) : -1, kind);
    if (result)
        QTEST(result->version, "version");
}

void TestFirmwareRules::eligible_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("eligible");
    // T103 models take only code images and T108 models take only application images, matched
    // inside the model name.
    QTest::newRow("T103 takes no application image") << 3 << "SB"
                                                     << "QVC-T103 Lobby" << false;
    QTest::newRow("T103 takes a code image") << 4 << "SB"
                                             << "QVC-T103 Lobby" << true;
    QTest::newRow("T108 takes no code image") << 4 << "SB"
                                              << "QVC-T108" << false;
    QTest::newRow("T108 takes an application image") << 3 << "SB"
                                                     << "QVC-T108" << true;
    QTest::newRow("QV and a kernel") << 1 << "QV"
                                     << "QVC-P1" << true;
    QTest::newRow("QV and a text camera image") << 0 << "QV"
                                                << "QVC-P1" << false;
    QTest::newRow("TVT and a tar") << 5 << "TVT"
                                   << "NVR" << true;
    // Kind -1 (no file) is never eligible, and a type outside the known families is refused even
    // for a server file.
    QTest::newRow("no file") << -1 << "KSR"
                             << "Lobby" << false;
    QTest::newRow("recorder of another family") << 2 << "RORAR"
                                                << "KRYX" << false;
}

void TestFirmwareRules::eligible()
{
    QFETCH(int, kind);
    QFETCH(QString, type);
    QFETCH(QString, name);
    QTEST(firmware::eligible(firmware::Kind(kind), type, name), "eligible");
}

void TestFirmwareRules::digestChallenge_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("realm");
    QTest::addColumn<QString>("nonce");
    QTest::addColumn<QString>("qop");
    QTest::newRow("full") << "Digest realm=\"Lab Cam\", nonce=\"abc123\", qop=\"auth\""
                          << "Lab Cam"
                          << "abc123"
                          << "auth";
    // A missing realm and a missing qop fall back to IP Camera and auth.
    QTest::newRow("no realm, no qop") << "Digest nonce=\"n1\""
                                      << "IP Camera"
                                      << "n1"
                                      << "auth";
    // The nonce is read up to its closing quote, so trailing = signs survive, and no space is
    // needed after the comma.
    QTest::newRow("nonce keeps its padding") << "Digest realm=\"r\",nonce=\"bm9uY2U==\",qop=\"auth-int\""
                                             << "r"
                                             << "bm9uY2U=="
                                             << "auth-int";
}

void TestFirmwareRules::digestChallenge()
{
    QFETCH(QString, header);
    const sbupgrade::DigestChallenge challenge = sbupgrade::parseChallenge(header);
    QTEST(challenge.realm, "realm");
    QTEST(challenge.nonce, "nonce");
    QTEST(challenge.qop, "qop");
}

void TestFirmwareRules::digestAuthorization()
{
    // The realm is left unset, yet the header carries the same IP Camera fallback. With a fixed
    // cnonce the whole header, response included, is fixed.
    sbupgrade::DigestChallenge challenge;
    challenge.nonce = QStringLiteral("abc==");
    QCOMPARE(sbupgrade::digestAuthorization("admin", "p@ss:/w", challenge, "c0ffee"),
             QByteArray("Digest username=\"admin\",realm=\"IP Camera\",nonce=\"abc==\",uri=\"/cgi-bin/admin/"
                        "code_update\",cnonce=\"c0ffee\",nc=00000001,response=\"a9c6e8186ebf0910f3ac1303b3f93f37\","
                        "qop=auth,charset=utf-8,algorithm=\"MD5\""));
    // Client nonces are 32 characters long, and two calls are expected to differ.
    const QString cnonce = sbupgrade::newClientNonce();
    QCOMPARE(cnonce.size(), 32);
    QVERIFY(cnonce != sbupgrade::newClientNonce());
}

void TestFirmwareRules::applicationProgress_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("phaseTwo");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("nowPhaseTwo");
    using P = sbupgrade::Progress;
    // Phase one's 1/57 is expected as 28, half of 57 rounded down. Phase two's 2/100 is expected
    // as 100, with phaseTwo now set.
    QTest::newRow("first half") << "1/57" << false << int(P::InProgress) << 28 << false;
    QTest::newRow("second half, all") << "2/100" << false << int(P::InProgress) << 100 << true;
    // 0/0 ends the upgrade only once phase two has been seen, and it clears the flag; before that,
    // or for an unreadable body, nothing changes.
    QTest::newRow("end after the second phase") << "0/0" << true << int(P::Complete) << -1 << false;
    QTest::newRow("0/0 before it means nothing") << "0/0" << false << int(P::NoChange) << -1 << false;
    QTest::newRow("garbage") << "busy" << true << int(P::NoChange) << -1 << false;
}

void TestFirmwareRules::applicationProgress()
{
    QFETCH(QString, body);
    QFETCH(bool, phaseTwo);
    const auto progress = sbupgrade::parseApplicationProgress(body, phaseTwo);
    QTEST(int(progress.step), "step");
    QTEST(progress.percent, "percent");
    QTEST(progress.phaseTwo, "nowPhaseTwo");
}

void TestFirmwareRules::codeProgress_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("percent");
    using P = sbupgrade::Progress;
    // Status 2 means the kernel is being written, whatever the percent; of these rows, only status
    // 50 passes its percent on.
    QTest::newRow("kernel updating whatever the percent") << "status=2&percent=77" << int(P::KernelUpdating) << -1;
    QTest::newRow("in progress") << "status=50&percent=40" << int(P::InProgress) << 40;
    QTest::newRow("done") << "status=100&percent=100" << int(P::Complete) << -1;
    QTest::newRow("waiting") << "status=0&percent=0" << int(P::Waiting) << -1;
    // A status of -1 is a failure, and a body without both words changes nothing.
    QTest::newRow("a minus is a failure") << "status=-1&percent=0" << int(P::Failed) << -1;
    QTest::newRow("too few words") << "status" << int(P::NoChange) << -1;
}

void TestFirmwareRules::codeProgress()
{
    QFETCH(QString, body);
    const auto progress = sbupgrade::parseCodeProgress(body);
    QTEST(int(progress.step), "step");
    QTEST(progress.percent, "percent");
}

QTEST_MAIN(TestFirmwareRules)
#include "tst_firmwarerules.moc"
