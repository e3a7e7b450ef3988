/*
 * Builds the per-family HTTP requests for a device's details and reads their replies. Each URL
 * builder tests the family type in order and returns nothing for families it does not serve or
 * when no URL can be formed from the address. The readers cut replies at the first NUL, decode
 * snapshots into bounded thumbnails, pull out the uptime text and strip Cellinx values. logoFor
 * picks a resource image or a text per family.
 */
#include "devicelist/DeviceDetailRequests.h"

#include "protocols/DeviceAddress.h"
#include "record/FamilyRules.h"

#include <QBuffer>
#include <QImageReader>

namespace detailrequests {

namespace {

std::optional<QUrl> build(const camInfo& record, const QString& port, const QString& pathAndQuery, const QString& user,
                          const QString& password, bool withCredentials = true)
{
    // No URL from the address leaves nothing to add credentials to; DecodedMode takes the user and
    // password literally, so a '%' in them is not read as an escape.
    auto url = deviceaddress::httpUrl(record.ip, port, pathAndQuery);
    if (url && withCredentials) {
        url->setUserName(user, QUrl::DecodedMode);
        url->setPassword(password, QUrl::DecodedMode);
    }
    return url;
}

bool isCellinx(const camInfo& record)
{
    return isCellinxMac(record.mac);
}

} // namespace

std::optional<QUrl> snapshotUrl(const camInfo& record, const QString& user, const QString& password)
{
    const QString& type = record.type;
    if (type == family::QV)
        return build(record, record.httpPort, "/image2/jpeg", user, password, false);
    // The Cellinx check must come before the plain SB case, which would otherwise catch these
    // devices; they also use the web port, not the HTTP port.
    if (type == family::SB && isCellinx(record))
        return build(record, record.webPort, "/cgi-bin/GetImage.cgi?USER=admin&PWD=pelto&InputNumber=1", user,
                     password);
    if (type == family::SB)
        return build(record, record.httpPort, "/cgi-bin/video.cgi", user, password);
    if (type == family::KSR)
        return build(record, record.httpPort, "/cgi-nopriv/bmp.cgi?type=rgb&single&size=small", user, password);
    if (type == family::ETRO)
        return build(record, QString(), "/config/jpeg.cgi", user, password);
    // The QV-RKHD16 HITRON model gets no snapshot URL here; logoFor gives it a logo instead.
    if (type == family::HITRON && !record.model.contains(QLatin1String("QV-RKHD16")))
        return build(record, record.httpPort, "/snapshot/1/snapshot.jpg", user, password);
    if (type == family::TVT)
        return build(record, record.httpPort, "/GetSnapshot", user, password);
    return std::nullopt;
}

std::optional<QUrl> uptimeUrl(const camInfo& record, const QString& user, const QString& password)
{
    const QString& type = record.type;
    // Only these four families are asked for uptime, with the port left empty.
    if (type != family::SB && type != family::DEVE && type != family::MINI && type != family::ISCSI)
        return std::nullopt;
    return build(record, QString(), "/cgi-bin/admin/about.cgi?msubmenu=about&action=view", user, password);
}

std::optional<QUrl> cellinxQueryUrl(const camInfo& record)
{
    // The URL carries no credentials; the account travels in the JSON body from cellinxQueryBody.
    return build(record, record.webPort, "/cgi-bin/GetJsonValue.cgi?TYPE=json", QString(), QString(), false);
}

QByteArray cellinxQueryBody(CellinxQuery query)
{
    static const char* const items[] = {"All.General.FirmwareVersion.VALUE", "All.Network._1.CurrentSubnetMask.VALUE",
                                        "All.Network._1.CurrentDefaultGateway.VALUE",
                                        "All.Network._1.CurrentDefaultDns.VALUE"};
    // The query's value indexes the four parameter names, so it must be 0 to 3; the body names one
    // parameter in its data field.
    return QByteArray("{\"jsonData\": {\"username\":\"admin\", \"password\":\"pelto\", \"file\":\"param\", "
                      "\"data\":\"") +
           items[int(query)] + QByteArray("\"}}");
}

std::optional<QImage> thumbnailImage(const QByteArray& body, const QSize& box)
{
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Cameras send JPEG or BMP; other decoders installed with Qt (SVG among them) are left out.
    static const QList<QByteArray> snapshotFormats = {"jpeg", "bmp", "png", "gif"};
    // The format is read from the data's header before any decoding.
    if (!snapshotFormats.contains(reader.format()))
        return std::nullopt;
    const QSize stated = reader.size();
    // Size limits are checked against the stated size before decoding, so an oversized image is
    // never decoded in full.
    if (!stated.isValid() || stated.width() > kMaxSnapshotSide || stated.height() > kMaxSnapshotSide ||
        qint64(stated.width()) * stated.height() > kMaxSnapshotPixels)
        return std::nullopt;
    // 1920x1080 into a 160x120 box becomes 160x90; 4000x1 would scale to 160x0, which expandedTo
    // lifts to 160x1.
    reader.setScaledSize(stated.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

QString replyAddress(const QUrl& url)
{
    return url.host();
}

std::optional<QString> uptimeFromBody(const QByteArray& body)
{
    const int zero = body.indexOf('\0');
    const QString text = QString::fromLatin1(zero < 0 ? body : body.left(zero));
    const QString key = QStringLiteral("uptime=");
    const int at = text.indexOf(key);
    if (at < 0)
        return std::nullopt;
    const int start = at + key.size();
    // The value runs to the next "uptime=" or the end, untrimmed: "uptime=3 days\n" gives "3
    // days\n".
    const int next = text.indexOf(key, start);
    return text.mid(start, next < 0 ? -1 : next - start);
}

QString cleanedCellinxValue(const QByteArray& body)
{
    const int zero = body.indexOf('\0');
    const QString text = QString::fromUtf8(zero < 0 ? body : body.left(zero));
    // One pass, and no CR LF pair is left behind: one can only appear where quotes or commas stood between a CR and
    // an LF, or around another pair ("\r\r\n\n").
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char(','))
            continue;
        // A CR directly followed by LF is dropped together with it, so "\"1.2\",\r\n" becomes
        // "1.2"; lone CRs and LFs stay.
        if (c == QLatin1Char('\n') && cleaned.endsWith(QLatin1Char('\r')))
            cleaned.chop(1);
        else
            cleaned += c;
    }
    return cleaned;
}

std::optional<ThumbnailLogo> logoFor(const camInfo& record)
{
    const QString& type = record.type;
    const QString& model = record.model;
    if (type == family::DEVE || type == family::ISCSI)
        return ThumbnailLogo{":img/nas-logo-black.png", {}};
    if (type == family::MINI)
        return ThumbnailLogo{":img/mini-logo-black.png", {}};
    if (type == family::RORAR) {
        // KVP is matched case-sensitively and first; kx14k is matched in any case.
        if (model.contains(QLatin1String("KVP")))
            return ThumbnailLogo{":img/kvp-logo.png", {}};
        if (model.toLower().contains(QLatin1String("kx14k")))
            return ThumbnailLogo{":img/kryx_a1_4k.png", {}};
        return ThumbnailLogo{":img/vp-logo-black.png", {}};
    }
    if (type == family::PRAVIS) {
        if (model == QLatin1String("QVC-T112"))
            return std::nullopt;
        if (model == QLatin1String("QV-RPHD16"))
            return ThumbnailLogo{":img/rphd16-logo-black.png", {}};
        return ThumbnailLogo{":img/al-logo-black.png", {}};
    }
    if (type == family::HITRON && model.contains(QLatin1String("QV-RKHD16")))
        return ThumbnailLogo{":img/rphd16-logo-black.png", {}};
    if (type == family::ONVIF)
        return ThumbnailLogo{{}, QStringLiteral("Unsupported")};
    return std::nullopt;
}

} // namespace detailrequests
