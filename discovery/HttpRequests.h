#pragma once

#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>

class QNetworkReply;

// HTTP requests to devices: every one has an end, and its failure is told in words.
namespace httprequests {

constexpr int kTransferTimeoutMs = 10000;

// A request that gives up after kTransferTimeoutMs without progress.
QNetworkRequest request(const QUrl& url);

// Aborts the reply as soon as its announced length or the bytes received pass maxBytes: a device decides how much
// it sends, and the whole body is held in memory until the reply finishes. An aborted reply finishes closed, with
// QNetworkReply::OperationCanceledError.
void limitBody(QNetworkReply* reply, qint64 maxBytes);

// Why a finished reply failed, for the user; empty when it succeeded.
QString failureOf(QNetworkReply* reply);

// The URL with this query; every value is percent-encoded whole, so one holding "&", "#" or "=" reaches the device as
// it stands.
QUrl withQuery(QUrl url, const QList<QPair<QString, QString>>& items);

// The URL with user and password in its user info, percent-encoded as a URL needs them.
QUrl withCredentials(QUrl url, const QString& user, const QString& password);

} // namespace httprequests
