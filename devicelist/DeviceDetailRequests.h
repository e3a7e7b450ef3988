#pragma once

#include <QImage>
#include <QSize>

#include "record/camInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// The HTTP requests the device list makes for thumbnails, uptimes and Cellinx details. Credentials go into a URL's
// user information percent-encoded, so any user name or password reaches the right host.
namespace detailrequests {

// No URL is given for a record whose address is not a usable IP address.
// The snapshot URL of a record's family, or nothing for families without snapshots.
std::optional<QUrl> snapshotUrl(const camInfo& record, const QString& user, const QString& password);

// The about page that carries a NAS or camera's uptime, or nothing for other families.
std::optional<QUrl> uptimeUrl(const camInfo& record, const QString& user, const QString& password);

// The four Cellinx JSON queries: firmware version, netmask, gateway, DNS.
enum class CellinxQuery { FirmwareVersion, Netmask, Gateway, Dns };
std::optional<QUrl> cellinxQueryUrl(const camInfo& record);
QByteArray cellinxQueryBody(CellinxQuery query);

// The device address of a reply: the URL's host.
QString replyAddress(const QUrl& url);

// The uptime text of an about page body, or nothing when it has no "uptime=".
std::optional<QString> uptimeFromBody(const QByteArray& body);

// A Cellinx JSON answer as shown in the table: without double quotes, CR LF pairs and commas.
QString cleanedCellinxValue(const QByteArray& body);

// Snapshot and detail answers larger than these are given up while they arrive.
constexpr qint64 kMaxSnapshotBytes = 8 * 1024 * 1024;
constexpr qint64 kMaxDetailBytes = 64 * 1024;
// The largest snapshot decoded, by the size its header states: a small file can state a huge image.
constexpr int kMaxSnapshotSide = 10000;
constexpr qint64 kMaxSnapshotPixels = 24 * 1000 * 1000;

// A snapshot body decoded straight to fit within box, keeping its aspect; nothing when it is not an image, or its
// header states a size beyond the limits above.
std::optional<QImage> thumbnailImage(const QByteArray& body, const QSize& box);

// The logo resource shown for a record's family, "Unsupported" for ONVIF, or nothing.
struct ThumbnailLogo
{
    QString resource;
    QString text;
};
std::optional<ThumbnailLogo> logoFor(const camInfo& record);

} // namespace detailrequests
