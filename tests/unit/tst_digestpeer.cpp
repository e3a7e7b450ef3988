#include "operations/SbUpgradeProtocol.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// The Digest answer the program writes for the SB cameras' code update, against an independent server: lighttpd's
// mod_auth with an htdigest file, on loopback. Skipped when lighttpd is not installed.
class TestDigestPeer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void lighttpdTakesTheAnswer_data();
    void lighttpdTakesTheAnswer();

private:
    int post(const QByteArray& authorization, QByteArray* challenge);

    QTemporaryDir m_root;
    QProcess m_server;
    quint16 m_port = 0;
    QNetworkAccessManager m_manager;
};

void TestDigestPeer::initTestCase()
{
    const QString lighttpd = QStandardPaths::findExecutable(QStringLiteral("lighttpd"), {"/usr/sbin", "/usr/bin"});
    if (lighttpd.isEmpty())
        QSKIP("lighttpd is not installed");
    m_manager.setProxy(QNetworkProxy::NoProxy);
    m_port = 18000 + quint16(QCoreApplication::applicationPid() % 2000);
    QDir(m_root.path()).mkpath("www/cgi-bin/admin");
    QFile page(m_root.filePath("www/cgi-bin/admin/code_update"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("success\n");
    page.close();
    QFile users(m_root.filePath("htdigest"));
    QVERIFY(users.open(QIODevice::WriteOnly));
    users.write("admin:IP Camera:" +
                QCryptographicHash::hash("admin:IP Camera:p@ss:/w", QCryptographicHash::Md5).toHex() + "\n");
    users.close();
    QFile conf(m_root.filePath("lighttpd.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral("server.document-root = \"%1/www\"\n"
                              "server.bind = \"127.0.0.1\"\n"
                              "server.port = %2\n"
                              "server.errorlog = \"%1/error.log\"\n"
                              "server.modules = (\"mod_auth\", \"mod_authn_file\")\n"
                              "auth.backend = \"htdigest\"\n"
                              "auth.backend.htdigest.userfile = \"%1/htdigest\"\n"
                              "auth.require = (\"/cgi-bin/admin/\" => (\"method\" => \"digest\", \"realm\" => "
                              "\"IP Camera\", \"require\" => \"valid-user\"))\n")
                   .arg(m_root.path())
                   .arg(m_port)
                   .toUtf8());
    conf.close();
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(lighttpd, {"-D", "-f", conf.fileName()});
    QVERIFY(m_server.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        [this] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            return socket.waitForConnected(100);
        }(),
        10000);
}

void TestDigestPeer::cleanupTestCase()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        m_server.waitForFinished(3000);
    }
}

int TestDigestPeer::post(const QByteArray& authorization, QByteArray* challenge)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(sbupgrade::kCodeUpdatePath)));
    request.setRawHeader("Content-Type", "multipart/form-data");
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    QNetworkReply* reply = m_manager.post(request, QByteArray("--b\r\n\r\nfirmware\r\n--b--\r\n"));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    finished.wait(5000);
    if (challenge)
        *challenge = reply->rawHeader("WWW-Authenticate");
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

void TestDigestPeer::lighttpdTakesTheAnswer_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right password, with @ : /") << "p@ss:/w" << true;
    QTest::newRow("wrong password") << "p@ss" << false;
}

void TestDigestPeer::lighttpdTakesTheAnswer()
{
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    QByteArray challenge;
    QCOMPARE(post(QByteArray(), &challenge), 401);
    QVERIFY(challenge.startsWith("Digest"));
    const sbupgrade::DigestChallenge parsed = sbupgrade::parseChallenge(QString::fromUtf8(challenge));
    QCOMPARE(parsed.realm, QStringLiteral("IP Camera"));
    const QByteArray authorization =
        sbupgrade::digestAuthorization("admin", password, parsed, sbupgrade::newClientNonce());
    const int status = post(authorization, nullptr);
    QCOMPARE(status != 401, accepted);
}

QTEST_MAIN(TestDigestPeer)
#include "tst_digestpeer.moc"
