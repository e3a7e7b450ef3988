/*
 * Checks that COnvifSearcher::search, when it has nothing to listen on, emits finished exactly
 * once before it returns and reports no camera. When a bind fails it must not wait anywhere near
 * kCollectMs.
 */
#include "discovery/COnvifSearcher.h"

#include <QElapsedTimer>
#include <QUdpSocket>
#include <QtTest>

// The searcher's handling of its addresses. Its network path runs in the lab (tests/engine).
class TestOnvifSearcher : public QObject
{
    Q_OBJECT

private slots:
    void failedBindSendsNothingAndDoesNotWait();
    void emptyAddressListStillFinishes();
};

void TestOnvifSearcher::failedBindSendsNothingAndDoesNotWait()
{
    QUdpSocket holder;
    // Holding 3702 without sharing makes the searcher's own bind there fail. If the port is
    // already taken, that condition cannot be set up, so the slot is skipped.
    if (!holder.bind(QHostAddress::LocalHost, 3702, QAbstractSocket::DontShareAddress))
        QSKIP("port 3702 on loopback is in use");

    COnvifSearcher searcher({QHostAddress::LocalHost});
    QSignalSpy found(&searcher, &COnvifSearcher::sendCameraDiscovery);
    QSignalSpy finished(&searcher, &COnvifSearcher::finished);
    QElapsedTimer clock;
    clock.start();
    searcher.search();
    QVERIFY2(clock.elapsed() < COnvifSearcher::kCollectMs / 2, "the search waited on an address it could not bind");
    QCOMPARE(finished.count(), 1);
    QCOMPARE(found.count(), 0);
    QVERIFY(!holder.hasPendingDatagrams());
}

void TestOnvifSearcher::emptyAddressListStillFinishes()
{
    COnvifSearcher searcher({});
    QSignalSpy finished(&searcher, &COnvifSearcher::finished);
    searcher.search();
    QCOMPARE(finished.count(), 1);
}

QTEST_GUILESS_MAIN(TestOnvifSearcher)
#include "tst_onvifsearcher.moc"
