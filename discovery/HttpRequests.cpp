/*
 * Shapes every HTTP request to a device: each gets a transfer timeout, and bodies are capped
 * through download progress. Query and user-info parts are fully encoded, and a failed reply gets
 * a one-line reason.
 */
#include "discovery/HttpRequests.h"

#include <QNetworkReply>
#include <QUrlQuery>

namespace httprequests {

QNetworkRequest request(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    return request;
}

void limitBody(QNetworkReply* reply, qint64 maxBytes)
{
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        // Qt reports total as -1 when the length is unknown, so then only the bytes received can
        // trip the limit.
        if (received > maxBytes || total > maxBytes)
            reply->abort();
    });
}

QUrl withQuery(QUrl url, const QList<QPair<QString, QString>>& items)
{
    QUrlQuery query;
    for (const auto& item : items)
        query.addQueryItem(item.first, QString::fromLatin1(QUrl::toPercentEncoding(item.second)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

QString failureOf(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    switch (reply->error()) {
    case QNetworkReply::NoError:
        return {};
    case QNetworkReply::AuthenticationRequiredError:
        return QStringLiteral("the device refused the user name or password");
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return QStringLiteral("the device did not answer in time");
    default:
        break;
    }
    // Reached only for errors not named above: an HTTP error status gets its code and reason
    // phrase, anything else Qt's own text.
    if (status >= 400)
        return QStringLiteral("the device answered HTTP %1 %2")
            .arg(status)
            .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    return reply->errorString();
}

QUrl withCredentials(QUrl url, const QString& user, const QString& password)
{
    url.setUserName(user, QUrl::DecodedMode);
    url.setPassword(password, QUrl::DecodedMode);
    return url;
}

} // namespace httprequests
