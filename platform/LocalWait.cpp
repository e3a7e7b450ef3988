/*
 * Blocks the caller while the event loop keeps running until the timer fires.
 */
#include "platform/LocalWait.h"

#include <QEventLoop>
#include <QTimer>

void waitInLocalLoop(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}
