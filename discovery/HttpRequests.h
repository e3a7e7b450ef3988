#pragma once

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

class QNetworkReply;

// HTTP requests to devices: every one has an end, and its failure is told in words.
namespace httprequests {

constexpr int kTransferTimeoutMs = 10000;

// A request that gives up after kTransferTimeoutMs without progress.
QNetworkRequest request(const QUrl& url);

// Why a finished reply failed, for the user; empty when it succeeded.
QString failureOf(QNetworkReply* reply);

// The URL with user and password in its user info, percent-encoded as a URL needs them.
QUrl withCredentials(QUrl url, const QString& user, const QString& password);

} // namespace httprequests
