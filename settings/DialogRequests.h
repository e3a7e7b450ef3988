#pragma once

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

class QNetworkReply;
class QWidget;

// HTTP requests of the settings dialogs: every one has an end, and its failure is told in words.
namespace dialogrequests {

constexpr int kTransferTimeoutMs = 10000;

// A request that gives up after kTransferTimeoutMs without progress.
QNetworkRequest request(const QUrl& url);

// Waits in a local loop, with the dialog disabled, until the reply has finished and at least minimumMs have passed,
// or until timeoutMs have passed. True when the reply has finished.
bool awaitReply(QWidget* dialog, QNetworkReply* reply, int minimumMs, int timeoutMs);

// Why a finished reply failed, for the user; empty when it succeeded.
QString failureOf(QNetworkReply* reply);

// The URL with user and password in its user info, percent-encoded as a URL needs them.
QUrl withCredentials(QUrl url, const QString& user, const QString& password);

} // namespace dialogrequests
