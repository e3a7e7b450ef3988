/*
 * Runs a nested event loop so a dialog can wait on a network reply for a bounded time while it
 * stays painted but disabled.
 */
#include "settings/DialogRequests.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>
#include <QWidget>

namespace dialogrequests {

bool awaitReply(QWidget* dialog, QNetworkReply* reply, int minimumMs, int timeoutMs)
{
    dialog->setEnabled(false);
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    // Both the finished signal and the minimumMs timer call this, so the later of the two quits.
    // With a 500 ms minimum and a reply at 200 ms, the loop ends at 500 ms.
    auto quitWhenDone = [&] {
        if (reply->isFinished() && elapsed.elapsed() >= minimumMs)
            loop.quit();
    };
    QObject::connect(reply, &QNetworkReply::finished, &loop, quitWhenDone);
    QTimer::singleShot(minimumMs, &loop, quitWhenDone);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    dialog->setEnabled(true);
    return reply->isFinished();
}

} // namespace dialogrequests
