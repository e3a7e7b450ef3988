/*
 * Runs a loopback TCP server on its own thread that, once a client connects, misbehaves in one of
 * three ways, and checks that logging in to it returns the login-failed code. The test starts the
 * thread, waits until a port has been chosen, then logs in. Afterwards, stop() and wait() end the
 * send loop and join the thread before the SDK is cleaned up. The port and the stop flag are
 * atomics because the test thread and the server thread both touch them.
 */
#include "sdk/LabRecorderSdk.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>
#include <atomic>

// A recorder that misbehaves on its data port, on loopback: the stand-in's session must give up on it after its
// deadline or its line cap, never wait or buffer for ever.
namespace {

class MisbehavingRecorder final : public QThread
{
public:
    enum class Kind { EndlessBytes, SlowDrip, OverlongLine };

    explicit MisbehavingRecorder(Kind kind) : m_kind(kind) {}
    quint16 port() const { return m_port; }
    void waitUntilListening()
    {
        // Polls in 5 ms steps until run() has stored the bound port on the server thread.
        while (m_port == 0)
            QThread::msleep(5);
    }
    void stop() { m_stop = true; }

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        // With no connection after 10 s the thread simply ends, so a login that never connects
        // cannot keep it alive.
        if (!server.waitForNewConnection(10000))
            return;
        QTcpSocket* client = server.nextPendingConnection();
        const QByteArray block(64 * 1024, 'x');
        int sent = 0;
        // Each kind ends at stop(), when the peer closes, or at 64 MiB sent; for EndlessBytes that
        // is 1024 blocks of 64 KiB with no line feed.
        while (!m_stop && client->state() == QAbstractSocket::ConnectedState && sent < 64 * 1024 * 1024) {
            switch (m_kind) {
            case Kind::EndlessBytes:
                client->write(block);
                sent += block.size();
                break;
            // Sends one byte about every 100 ms, so a reader waiting for a line feed never gets
            // one.
            case Kind::SlowDrip:
                client->write("x");
                ++sent;
                QThread::msleep(100);
                break;
            case Kind::OverlongLine:
                // Sends 32 blocks of 64 KiB (2 MiB) before the single line feed, then stops.
                if (sent < 2 * 1024 * 1024) {
                    client->write(block);
                    sent += block.size();
                } else {
                    client->write("\n");
                    m_stop = true;
                }
                break;
            }
            // run() has no event loop, so this wait is what pushes the written bytes out, for up
            // to 100 ms per step.
            client->waitForBytesWritten(100);
        }
        // Gives the client up to 1 s to close its end before the socket and server go out of
        // scope.
        client->waitForDisconnected(1000);
    }

private:
    Kind m_kind;
    std::atomic<quint16> m_port{0};
    std::atomic_bool m_stop{false};
};

} // namespace

class TestRecorderSession : public QObject
{
    Q_OBJECT

private slots:
    void misbehavingRecorderIsGivenUp_data();
    void misbehavingRecorderIsGivenUp();
};

void TestRecorderSession::misbehavingRecorderIsGivenUp_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("bytes without end, no line feed") << int(MisbehavingRecorder::Kind::EndlessBytes);
    QTest::newRow("a byte at a time") << int(MisbehavingRecorder::Kind::SlowDrip);
    QTest::newRow("a line longer than any answer") << int(MisbehavingRecorder::Kind::OverlongLine);
}

void TestRecorderSession::misbehavingRecorderIsGivenUp()
{
    QFETCH(int, kind);
    MisbehavingRecorder recorder(static_cast<MisbehavingRecorder::Kind>(kind));
    recorder.start();
    recorder.waitUntilListening();
    LabRecorderSdk sdk;
    sdk.init();
    RecorderDeviceInfo info;
    // Every kind must end in kLoginFailed; a session that waited or buffered without limit would
    // hang here instead.
    QCOMPARE(sdk.login("127.0.0.1", recorder.port(), "admin", "admin123", &info), int(IRecorderSdk::kLoginFailed));
    recorder.stop();
    recorder.wait();
    sdk.cleanup();
}

QTEST_MAIN(TestRecorderSession)
#include "tst_recordersession.moc"
