#pragma once

#include "record/camInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// The HTTP requests the device list makes for thumbnails, uptimes and Cellinx details. Credentials go into a URL's
// user information percent-encoded, so any user name or password reaches the right host.
namespace detailrequests {

// The snapshot URL of a record's family, or nothing for families without snapshots.
std::optional<QUrl> snapshotUrl(const camInfo& record, const QString& user, const QString& password);

// The about page that carries a NAS or camera's uptime, or nothing for other families.
std::optional<QUrl> uptimeUrl(const camInfo& record, const QString& user, const QString& password);

// The four Cellinx JSON queries: firmware version, netmask, gateway, DNS.
enum class CellinxQuery { FirmwareVersion, Netmask, Gateway, Dns };
QUrl cellinxQueryUrl(const camInfo& record);
QByteArray cellinxQueryBody(CellinxQuery query);

// The device address of a reply: the URL's host.
QString replyAddress(const QUrl& url);

// The uptime text of an about page body, or nothing when it has no "uptime=".
std::optional<QString> uptimeFromBody(const QByteArray& body);

// A Cellinx JSON answer as shown in the table: without double quotes, CR LF pairs and commas.
QString cleanedCellinxValue(const QByteArray& body);

// The logo resource shown for a record's family, "Unsupported" for ONVIF, or nothing.
struct ThumbnailLogo
{
    QString resource;
    QString text;
};
std::optional<ThumbnailLogo> logoFor(const camInfo& record);

} // namespace detailrequests
