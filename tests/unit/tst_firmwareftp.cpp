/*
 * Runs FirmwareFtpListing and UDiscoverForm against a live pyftpdlib server on a free loopback
 * port, serving a temporary folder of eleven files. initTestCase writes the files, starts the
 * server with a fixed user and password, waits until it accepts connections and installs
 * FakeHostCommands; cleanupTestCase undoes both. The listing tests read the entryListed and
 * finished signals. The page test points firmwareServer() at the server and waits for the form's
 * file table.
 */
#include "devicelist/FirmwareFtpListing.h"
#include "devicelist/UDiscoverForm.h"
#include "platform/FakeHostCommands.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// The firmware list read from a real FTP server (pyftpdlib) on loopback.
class TestFirmwareFtp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void listsNames();
    void wrongPasswordListsNothing();
    void pageKeysImgFiles();

private:
    QTemporaryDir m_root;
    QTemporaryDir m_workDir;
    QProcess m_server;
    quint16 m_port = 0;
    FakeHostCommands m_host;
};

void TestFirmwareFtp::initTestCase()
{
    // Mixes names that map to a platform key with names that must not: an upper-case suffix, EN3M,
    // a .txt file, and two A1 files that share one key.
    for (const char* name : {"A1_v2.img", "A2_v1.img", "QV_EN_1M.img", "QV_EN_2M.img", "EN3M.img", "A1x.IMG",
                             "S_flex.img", "P_harrow.img", "readme.txt", "A4_edge.img", "A1_v3.img"}) {
        QFile file(m_root.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("firmware");
    }
    QTcpServer probe;
    // Listening without a port lets the system choose a free one; the probe is closed so that the
    // server can take that port.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    m_port = probe.serverPort();
    probe.close();

    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start("/usr/bin/python3", {"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(m_port), "-u",
                                        "qvlumx", "-P", "zorvel", "-d", m_root.path()});
    // Skips the whole case when the process cannot be started.
    if (!m_server.waitForStarted())
        QSKIP("python3-pyftpdlib is not installed");
    // Tries a connection for up to 10 s, because the server only listens some time after its
    // process starts.
    QTRY_VERIFY_WITH_TIMEOUT(
        [this] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            return socket.waitForConnected(200);
        }(),
        10000);
    setHostCommandsForTesting(&m_host);
    QDir::setCurrent(m_workDir.path());
}

void TestFirmwareFtp::cleanupTestCase()
{
    setHostCommandsForTesting(nullptr);
    m_server.kill();
    m_server.waitForFinished();
}

void TestFirmwareFtp::listsNames()
{
    FirmwareFtpListing listing;
    QSignalSpy entries(&listing, &FirmwareFtpListing::entryListed);
    QSignalSpy finished(&listing, &FirmwareFtpListing::finished);
    listing.start({QUrl(QStringLiteral("ftp://127.0.0.1:%1/").arg(m_port)), "qvlumx", "zorvel"});
    QVERIFY(finished.wait(15000));
    // An empty string in finished means the listing succeeded.
    QCOMPARE(finished.first().first().toString(), QString());
    QStringList names;
    for (const auto& entry : entries)
        names << entry.first().toString();
    // Sorted because the server's order is not fixed. The listing filters nothing, so readme.txt
    // and the upper-case A1x.IMG appear too.
    names.sort();
    QCOMPARE(names, (QStringList{"A1_v2.img", "A1_v3.img", "A1x.IMG", "A2_v1.img", "A4_edge.img", "EN3M.img",
                                 "P_harrow.img", "QV_EN_1M.img", "QV_EN_2M.img", "S_flex.img", "readme.txt"}));
}

void TestFirmwareFtp::wrongPasswordListsNothing()
{
    FirmwareFtpListing listing;
    QSignalSpy entries(&listing, &FirmwareFtpListing::entryListed);
    QSignalSpy finished(&listing, &FirmwareFtpListing::finished);
    listing.start({QUrl(QStringLiteral("ftp://127.0.0.1:%1/").arg(m_port)), "qvlumx", "wrong"});
    QVERIFY(finished.wait(15000));
    // A login failure carries a non-empty error and lists no entries.
    QVERIFY(!finished.first().first().toString().isEmpty());
    QVERIFY(entries.isEmpty());
}

void TestFirmwareFtp::pageKeysImgFiles()
{
    firmwareServer().url = QUrl(QStringLiteral("ftp://127.0.0.1:%1/").arg(m_port));
    UDiscoverForm page;
    // Of the eleven files, readme.txt, A1x.IMG and EN3M.img get no key, and the two A1 files share
    // amba2M, so the remaining eight files give 7 keys.
    QTRY_COMPARE_WITH_TIMEOUT(page.fwFileTable().size(), 7, 15000);
    const QHash<QString, QString> table = page.fwFileTable();
    QVERIFY(table.value("amba2M").startsWith("A1_v")); // one of the two A1 files, the later listed
    QCOMPARE(table.value("amba4M"), QStringLiteral("A2_v1.img"));
    QCOMPARE(table.value("ambaCaas"), QStringLiteral("A4_edge.img"));
    QCOMPARE(table.value("en1M"), QStringLiteral("QV_EN_1M.img"));
    QCOMPARE(table.value("en2M"), QStringLiteral("QV_EN_2M.img"));
    QCOMPARE(table.value("surround"), QStringLiteral("S_flex.img"));
    QCOMPARE(table.value("harrow"), QStringLiteral("P_harrow.img"));
}

QTEST_MAIN(TestFirmwareFtp)
#include "tst_firmwareftp.moc"
