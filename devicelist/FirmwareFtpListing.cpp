/*
 * Lists an FTP directory's file names on a worker thread with libcurl, then delivers the names and
 * the error text to the listing object's thread. A shared atomic flag, set by the destructor,
 * aborts a transfer in progress through the progress callback. It also keeps a late result from
 * being delivered. The server settings live in one function-local object, which callers may change
 * before starting a listing.
 */
#include "devicelist/FirmwareFtpListing.h"

#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <curl/curl.h>

namespace {

// Shared by the write and progress callbacks of one transfer. The flag is shared with the object,
// so it outlives the object if the thread is still running.
struct Transfer
{
    QByteArray body;
    std::shared_ptr<std::atomic<bool>> cancelled;
};

// Returning the full byte count tells libcurl the data was taken; a smaller value would end the
// transfer with an error.
size_t collect(char* data, size_t size, size_t count, void* userData)
{
    static_cast<Transfer*>(userData)->body.append(data, int(size * count));
    return size * count;
}

// A non-zero return makes libcurl abort the transfer, so cancellation takes effect at the next
// progress call.
int abortWhenCancelled(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(userData)->cancelled->load() ? 1 : 0;
}

// Names only (NLST); an empty error text on success.
QString listNames(const FirmwareServer& server, Transfer& transfer)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return QStringLiteral("cannot start a transfer");
    const QByteArray url = server.url.toEncoded();
    const QByteArray user = server.user.toUtf8();
    const QByteArray password = server.password.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    // Names only, one per line, which firmwareNamesInListing splits.
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, FirmwareFtpListing::kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, FirmwareFtpListing::kTransferTimeoutSeconds);
    // Without signals, libcurl's timeouts do not rely on process signals, which matters off the
    // main thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Progress reporting must be on, or the cancellation callback is never called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortWhenCancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return result == CURLE_OK ? QString() : QString::fromUtf8(curl_easy_strerror(result));
}

} // namespace

QStringList firmwareNamesInListing(const QByteArray& listing)
{
    // CR becomes LF, and empty parts are skipped. "a.img\r\nb.img\r\n" gives a.img and b.img.
    QString text = QString::fromUtf8(listing);
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

FirmwareServer& firmwareServer()
{
    static FirmwareServer server;
    return server;
}

FirmwareFtpListing::FirmwareFtpListing(QObject* parent) : QObject(parent)
{
    // The function-local static runs curl_global_init once per process, before the first listing
    // object exists; its result is not checked further.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(initialised)
}

// Setting the flag makes a running transfer abort at its next progress call, so the wait ends
// soon. The thread has no parent and is deleted here.
FirmwareFtpListing::~FirmwareFtpListing()
{
    *m_cancelled = true;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void FirmwareFtpListing::start(const FirmwareServer& server)
{
    // A second start on the same object is ignored, because m_thread is never reset; each object
    // lists once.
    if (m_thread)
        return;
    // QPointer turns null if the object is deleted, which the queued call checks before emitting.
    QPointer<FirmwareFtpListing> self(this);
    auto cancelled = m_cancelled;
    m_thread = QThread::create([self, server, cancelled] {
        Transfer transfer{{}, cancelled};
        const QString error = listNames(server, transfer);
        const QStringList names = firmwareNamesInListing(transfer.body);
        // After cancellation nothing is delivered, not even finished.
        if (cancelled->load())
            return;
        // Delivered in the listing object's thread; dropped if it is gone by then.
        QMetaObject::invokeMethod(
            self.data(),
            [self, names, error] {
                // The object can be deleted between posting and running, so it is checked again in
                // its own thread.
                if (!self)
                    return;
                for (const QString& name : names)
                    emit self->entryListed(name);
                emit self->finished(error);
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
}
