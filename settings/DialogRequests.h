#pragma once

#include "discovery/HttpRequests.h"

class QNetworkReply;
class QWidget;

// HTTP requests of the settings dialogs: every one has an end, and its failure is told in words.
namespace dialogrequests {

using httprequests::failureOf;
using httprequests::kTransferTimeoutMs;
using httprequests::request;
using httprequests::withCredentials;

// Waits in a local loop, with the dialog disabled, until the reply has finished and at least minimumMs have passed,
// or until timeoutMs have passed. True when the reply has finished.
bool awaitReply(QWidget* dialog, QNetworkReply* reply, int minimumMs, int timeoutMs);

} // namespace dialogrequests
