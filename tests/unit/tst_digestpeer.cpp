/*
 * Checks that the Digest Authorization header built by sbupgrade's parseChallenge and
 * digestAuthorization is accepted by real HTTP servers. initTestCase writes a protected page and
 * an htdigest file into a temporary directory, then starts whichever of lighttpd and apache2 it
 * finds, each listening on loopback, and records them in m_servers. Each data row first posts
 * without credentials to get the 401 challenge, builds the answer from it with a fresh client
 * nonce, and posts again. cleanupTestCase stops the server processes.
 */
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
#include <unistd.h>

// The Digest answer the program writes for the SB cameras' code update, against an independent server: lighttpd's
// mod_auth and Apache's mod_auth_digest, each with an htdigest file, on loopback. A server that is not installed
// is left out.
class TestDigestPeer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void serverTakesTheAnswer_data();
    void serverTakesTheAnswer();

private:
    // One started server: the name used in row titles, its process (parented to the test object)
    // and the loopback port written into its config.
    struct Server
    {
        QString name;
        QProcess* process = nullptr;
        quint16 port = 0;
    };
    void startLighttpd(const QString& program);
    void startApache(const QString& program);
    void waitForPort(quint16 port);
    int post(quint16 port, const QByteArray& authorization, QByteArray* challenge);

    // Holds the web root, the htdigest file, both configs and the server logs, and is removed with
    // the test object.
    QTemporaryDir m_root;
    QList<Server> m_servers;
    QNetworkAccessManager m_manager;
};

// The same protected page for both servers: a realm "IP Camera" user admin with a password holding "@", ":" and "/".
void TestDigestPeer::initTestCase()
{
    // Keeps a proxy configured for the application or system out of the loopback requests.
    m_manager.setProxy(QNetworkProxy::NoProxy);
    QDir(m_root.path()).mkpath("www/cgi-bin/admin");
    QFile page(m_root.filePath("www/cgi-bin/admin/code_update"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("success\n");
    page.close();
    QFile users(m_root.filePath("htdigest"));
    QVERIFY(users.open(QIODevice::WriteOnly));
    // An htdigest line is user:realm followed by the hex MD5 of user:realm:password, so this
    // stores the hash of the right password p@ss:/w for realm IP Camera.
    users.write("admin:IP Camera:" +
                QCryptographicHash::hash("admin:IP Camera:p@ss:/w", QCryptographicHash::Md5).toHex() + "\n");
    users.close();
    // Apache serves as its own unprivileged user: everything must be readable to others.
    for (const QString& path : {m_root.path(), m_root.filePath("www"), m_root.filePath("www/cgi-bin"),
                                m_root.filePath("www/cgi-bin/admin"), page.fileName(), users.fileName()})
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                        QFile::ExeGroup);
    // With a path list, findExecutable searches only these directories and not PATH, so server
    // binaries in sbin are found.
    const QStringList sbin{"/usr/sbin", "/usr/bin"};
    const QString lighttpd = QStandardPaths::findExecutable(QStringLiteral("lighttpd"), sbin);
    const QString apache = QStandardPaths::findExecutable(QStringLiteral("apache2"), sbin);
    if (!lighttpd.isEmpty())
        startLighttpd(lighttpd);
    // Apache is started only when the digest module exists in the directory its LoadModule lines
    // point at.
    if (!apache.isEmpty() && QFileInfo::exists("/usr/lib/apache2/modules/mod_auth_digest.so"))
        startApache(apache);
    if (m_servers.isEmpty())
        QSKIP("neither lighttpd nor apache2 is installed");
}

void TestDigestPeer::waitForPort(quint16 port)
{
    // Retries a connection, each attempt waiting up to 100 ms, until one succeeds or 10 seconds
    // pass, so no request goes out before the server accepts connections.
    QTRY_VERIFY_WITH_TIMEOUT(
        [port] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            return socket.waitForConnected(100);
        }(),
        10000);
}

void TestDigestPeer::startLighttpd(const QString& program)
{
    // Deriving the port from the process id keeps runs in different processes apart in most cases:
    // pid 4321 gives 18321. lighttpd uses 18000–18999 and Apache 19000–19999, so the two servers
    // never share a port.
    const quint16 port = 18000 + quint16(QCoreApplication::applicationPid() % 1000);
    QFile conf(m_root.filePath("lighttpd.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // mod_authn_file supplies the htdigest backend that mod_auth reads. Only /cgi-bin/admin/ asks
    // for Digest, in the realm that the htdigest line was hashed with.
    conf.write(QStringLiteral("server.document-root = \"%1/www\"\n"
                              "server.bind = \"127.0.0.1\"\n"
                              "server.port = %2\n"
                              "server.errorlog = \"%1/lighttpd-error.log\"\n"
                              "server.modules = (\"mod_auth\", \"mod_authn_file\")\n"
                              "auth.backend = \"htdigest\"\n"
                              "auth.backend.htdigest.userfile = \"%1/htdigest\"\n"
                              "auth.require = (\"/cgi-bin/admin/\" => (\"method\" => \"digest\", \"realm\" => "
                              "\"IP Camera\", \"require\" => \"valid-user\"))\n")
                   .arg(m_root.path())
                   .arg(port)
                   .toUtf8());
    conf.close();
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // -D keeps lighttpd in the foreground, so the QProcess tracks the server itself and terminate
    // reaches it.
    process->start(program, {"-D", "-f", conf.fileName()});
    QVERIFY(process->waitForStarted());
    waitForPort(port);
    m_servers << Server{QStringLiteral("lighttpd"), process, port};
}

void TestDigestPeer::startApache(const QString& program)
{
    const quint16 port = 19000 + quint16(QCoreApplication::applicationPid() % 1000);
    const QString modules = QStringLiteral("/usr/lib/apache2/modules");
    QFile conf(m_root.filePath("apache.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    QString text;
    // mpm_prefork gives Apache the processing module it needs to start; the rest supply the file
    // provider, the valid-user check and Digest auth.
    for (const char* module : {"mpm_prefork", "authn_core", "authn_file", "authz_core", "authz_user", "auth_digest"})
        text += QStringLiteral("LoadModule %1_module %2/mod_%1.so\n").arg(QLatin1String(module), modules);
    text += QStringLiteral("Listen 127.0.0.1:%2\nServerName localhost\nPidFile %1/apache.pid\n"
                           "ErrorLog %1/apache-error.log\nDocumentRoot %1/www\n"
                           "<Directory %1/www>\n  Require all granted\n</Directory>\n"
                           "<Location /cgi-bin/admin/>\n  AuthType Digest\n  AuthName \"IP Camera\"\n"
                           "  AuthDigestProvider file\n  AuthUserFile %1/htdigest\n  Require valid-user\n"
                           "</Location>\n")
                .arg(m_root.path())
                .arg(port);
    // Only when the test runs as root is Apache told to switch to www-data, which is the user the
    // read permissions set in initTestCase are for.
    if (getuid() == 0)
        text += QStringLiteral("User www-data\nGroup www-data\n");
    conf.write(text.toUtf8());
    conf.close();
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // In the foreground, one process: it ends with the test.
    process->start(program, {"-X", "-f", conf.fileName()});
    QVERIFY(process->waitForStarted());
    waitForPort(port);
    m_servers << Server{QStringLiteral("apache"), process, port};
}

void TestDigestPeer::cleanupTestCase()
{
    for (const Server& server : qAsConst(m_servers)) {
        // terminate asks each server to stop; a server still running after 3 seconds is killed.
        server.process->terminate();
        if (!server.process->waitForFinished(3000))
            server.process->kill();
    }
}

// Blocks for up to 5 seconds on the finished signal. A status of 0 means no HTTP status arrived,
// for example on a timeout, and the stored challenge is then empty.
int TestDigestPeer::post(quint16 port, const QByteArray& authorization, QByteArray* challenge)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(sbupgrade::kCodeUpdatePath)));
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

void TestDigestPeer::serverTakesTheAnswer_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    // Each started server gets two rows, so a server left out in initTestCase adds none. The wrong
    // password is a prefix of the right one.
    for (int i = 0; i < m_servers.size(); ++i) {
        const QByteArray name = m_servers.at(i).name.toUtf8();
        QTest::newRow(name + ", right password with @ : /") << i << "p@ss:/w" << true;
        QTest::newRow(name + ", wrong password") << i << "p@ss" << false;
    }
}

void TestDigestPeer::serverTakesTheAnswer()
{
    QFETCH(int, server);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    const quint16 port = m_servers.at(server).port;
    QByteArray challenge;
    // The bare post must be refused with 401 and a Digest challenge. Its realm and nonce are what
    // the answer is computed from.
    QCOMPARE(post(port, QByteArray(), &challenge), 401);
    QVERIFY(challenge.startsWith("Digest"));
    const sbupgrade::DigestChallenge parsed = sbupgrade::parseChallenge(QString::fromUtf8(challenge));
    QCOMPARE(parsed.realm, QStringLiteral("IP Camera"));
    const QByteArray authorization =
        sbupgrade::digestAuthorization("admin", password, parsed, sbupgrade::newClientNonce());
    // Any status other than 401 counts as accepted, since only authentication is under test: with
    // the right password a server may still answer this POST with a non-success code.
    QCOMPARE(post(port, authorization, nullptr) != 401, accepted);
}

QTEST_MAIN(TestDigestPeer)
#include "tst_digestpeer.moc"
