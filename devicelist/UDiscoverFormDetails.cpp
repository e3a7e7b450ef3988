// The device list's thumbnails, uptimes and Cellinx details: requests after a rebuild, replies matched by address.
#include "devicelist/CDiscoverFilterModel.h"
#include "devicelist/DeviceDetailRequests.h"
#include "devicelist/DeviceTableRoles.h"
#include "devicelist/UDiscoverForm.h"
#include "discovery/HttpRequests.h"
#include "discovery/NetworkContext.h"
#include "record/FamilyRules.h"
#include "ui_UDiscoverForm.h"

#include <QHeaderView>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QStandardItemModel>

namespace {

// Text written into detail cells (Login Fail, uptime, Cellinx values) is centred both ways with
// this alignment.
constexpr Qt::Alignment kCentred = Qt::AlignHCenter | Qt::AlignVCenter;

// The box every snapshot and logo is fitted into; it is built from the page's thumbnail constants,
// so pictures match the column width and row height derived from them.
const QSize kThumbnailBox(UDiscoverForm::kThumbnailWidth, UDiscoverForm::kThumbnailHeight);

// Fits an image into kThumbnailBox, keeping its aspect and scaling up as well as down: a 640x480
// snapshot becomes 162x122, because height is the tighter bound (122*640/480 = 162). An image
// already at its fitted size is used as it is.
QPixmap thumbnailOf(const QImage& image)
{
    const QSize fitted = image.size().scaled(kThumbnailBox, Qt::KeepAspectRatio);
    return QPixmap::fromImage(
        image.size() == fitted ? image : image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// Logos are scaled once; a large site shows the same few many times.
QPixmap logoPixmap(const QString& resource)
{
    // The cache lives as long as the program and is shared by every page, keyed by resource path.
    static QHash<QString, QPixmap> scaled;
    auto it = scaled.find(resource);
    if (it == scaled.end())
        it = scaled.insert(resource, thumbnailOf(QImage(resource)));
    return *it;
}

// Clearing the decoration matters: a cell that showed a snapshot or logo would otherwise keep the
// picture beside the text.
void showLoginFail(QStandardItem* cell)
{
    cell->setData(int(kCentred), Qt::TextAlignmentRole);
    cell->setText(QStringLiteral("Login Fail"));
    cell->setData(QVariant(), Qt::DecorationRole);
}

} // namespace

void UDiscoverForm::setThumbnailVisible(bool on)
{
    m_ui->utableDiscover->setColumnHidden(ColumnThumbnail, !on);
    // Every row takes the default height; setting it row by row costs a header layout per row.
    m_ui->utableDiscover->verticalHeader()->setDefaultSectionSize(on ? kRowHeightWithThumbnails
                                                                     : kRowHeightWithoutThumbnails);
    // Snapshots are requested on every toggle, so turning the column on fills it without another
    // scan.
    refreshThumbnails();
}

void UDiscoverForm::refreshThumbnails()
{
    const NetworkContext& context = networkContext();
    // Nothing is requested before a scan has filled the table, while the thumbnail checkbox is
    // disabled, or before a login, because snapshot URLs carry the login user and password.
    if (!m_foundDevices || !m_ui->uckBoxThumbnail->isEnabled() || context.loginUser.isEmpty())
        return;
    for (const camInfo& record : qAsConst(*m_foundDevices)) {
        // Devices that snapshotUrl gives no URL for are skipped. limitBody caps each body at
        // kMaxSnapshotBytes, and each reply later finds its row by the address in its URL.
        if (const auto url = detailrequests::snapshotUrl(record, context.loginUser, context.loginPassword))
            httprequests::limitBody(m_imageManager->get(httprequests::request(*url)),
                                    detailrequests::kMaxSnapshotBytes);
    }
}

QStandardItem* UDiscoverForm::thumbnailItemForReply(QNetworkReply* reply)
{
    // An address that cannot be read from the URL gives no cell, rather than a lookup of an empty
    // key.
    const QString address = detailrequests::replyAddress(reply->url());
    return address.isEmpty() ? nullptr : columnItemWithIp(address, ColumnThumbnail);
}

void UDiscoverForm::imagemanagerFinished(QNetworkReply* reply)
{
    // The reply is scheduled for deletion before any early return, so every finished reply is
    // freed whichever path is taken.
    reply->deleteLater();
    // An empty model means the table was cleared after the request went out, so the reply has no
    // row to fill.
    if (m_model->rowCount() == 0)
        return;
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray(); // aborted replies are closed
    QStandardItem* cell = thumbnailItemForReply(reply);
    if (!cell)
        return;
    // A body that contains "Unauthorized" counts as a rejected login whatever the status. An empty
    // body, as from an aborted reply, leaves the cell as it is.
    if (body.contains("Unauthorized")) {
        showLoginFail(cell);
    } else if (!body.isEmpty()) {
        const auto image = detailrequests::thumbnailImage(body, kThumbnailBox);
        cell->setText(QString());
        // The text is cleared so that an earlier Login Fail does not stay beside the picture. A
        // body that cannot be decoded clears the picture instead.
        cell->setData(image ? QVariant(thumbnailOf(*image)) : QVariant(), Qt::DecorationRole);
    }
    m_ui->utableDiscover->resizeColumnToContents(ColumnThumbnail);
}

void UDiscoverForm::provideAuthentication(QNetworkReply* reply, QAuthenticator* /*authenticator*/)
{
    // Snapshots are not retried with other credentials. The cell is marked, and the abort leaves
    // the reply closed, so imagemanagerFinished then reads an empty body and keeps the mark.
    setLoginFail(reply);
    reply->abort();
}

void UDiscoverForm::provideAuthentication_uptime(QNetworkReply* reply, QAuthenticator* /*authenticator*/)
{
    // Uptime has no cell to mark; aborting stops the request from waiting for credentials.
    reply->abort();
}

void UDiscoverForm::setLoginFail(QNetworkReply* reply)
{
    if (QStandardItem* cell = thumbnailItemForReply(reply)) {
        showLoginFail(cell);
        m_ui->utableDiscover->resizeColumnToContents(ColumnThumbnail);
    }
}

void UDiscoverForm::setThumbnailMalgn()
{
    // Logos need rows to put them in and the device table they are chosen from.
    if (m_model->rowCount() == 0 || !m_foundDevices)
        return;
    for (const camInfo& record : qAsConst(*m_foundDevices)) {
        // A device gets a logo only when logoFor returns one. A logo without a resource is shown
        // as its text rather than as a picture.
        const auto logo = detailrequests::logoFor(record);
        if (!logo)
            continue;
        QStandardItem* cell = cellOfMac(record.mac, ColumnThumbnail);
        if (!cell)
            continue;
        if (logo->resource.isEmpty())
            cell->setText(logo->text);
        else
            cell->setData(logoPixmap(logo->resource), Qt::DecorationRole);
    }
    m_ui->utableDiscover->resizeColumnToContents(ColumnThumbnail);
}

void UDiscoverForm::requestUptime()
{
    const NetworkContext& context = networkContext();
    // Uptime URLs carry the login, so nothing is asked before one.
    if (!m_foundDevices || context.loginUser.isEmpty())
        return;
    for (const camInfo& record : qAsConst(*m_foundDevices)) {
        if (const auto url = detailrequests::uptimeUrl(record, context.loginUser, context.loginPassword))
            httprequests::limitBody(m_uptimeManager->get(httprequests::request(*url)), detailrequests::kMaxDetailBytes);
    }
}

void UDiscoverForm::managerFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    const QString address = detailrequests::replyAddress(reply->url());
    if (address.isEmpty())
        return;
    // A closed reply, such as one aborted for credentials, is parsed as an empty body.
    const auto uptime = detailrequests::uptimeFromBody(reply->isOpen() ? reply->readAll() : QByteArray());
    if (!uptime)
        return;
    if (QStandardItem* cell = columnItemWithIp(address, ColumnUptime)) {
        cell->setText(*uptime);
        cell->setData(int(kCentred), Qt::TextAlignmentRole);
    }
}

void UDiscoverForm::getCellinxInfo()
{
    if (!m_foundDevices)
        return;
    using detailrequests::CellinxQuery;
    // Each Cellinx device is sent all four queries, and each query is paired with the slot that
    // shows its answer.
    const QList<QPair<CellinxQuery, void (UDiscoverForm::*)(QNetworkReply*)>> queries = {
        {CellinxQuery::FirmwareVersion, &UDiscoverForm::replyCellinxFw},
        {CellinxQuery::Netmask, &UDiscoverForm::replyCellinxMask},
        {CellinxQuery::Gateway, &UDiscoverForm::replyCellinxGateway},
        {CellinxQuery::Dns, &UDiscoverForm::replyCellinxDns},
    };
    for (const camInfo& record : qAsConst(*m_foundDevices)) {
        const auto url = detailrequests::cellinxQueryUrl(record);
        // Only records with a Cellinx MAC and a query URL are asked.
        if (!isCellinxMac(record.mac) || !url)
            continue;
        for (const auto& query : queries) {
            // One manager per request; it goes with its reply.
            auto* manager = new QNetworkAccessManager(this);
            // Because each manager's finished signal reaches exactly one slot, that slot knows
            // which value the body holds without looking at the request.
            connect(manager, &QNetworkAccessManager::finished, this, query.second);
            // Once its only reply has finished, the manager deletes itself.
            connect(manager, &QNetworkAccessManager::finished, manager, &QObject::deleteLater);
            QNetworkRequest request = httprequests::request(*url);
            request.setRawHeader("Content-Type", "application/json");
            request.setRawHeader("Accept", "application/json");
            httprequests::limitBody(manager->post(request, detailrequests::cellinxQueryBody(query.first)),
                                    detailrequests::kMaxDetailBytes);
        }
    }
}

void UDiscoverForm::showCellinxValue(QNetworkReply* reply, int column)
{
    reply->deleteLater();
    // Failed requests leave the cell's earlier value in place.
    if (reply->error() != QNetworkReply::NoError)
        return;
    const QString value = detailrequests::cleanedCellinxValue(reply->readAll());
    if (column < 0)
        return; // the DNS answer is read but shown nowhere
    if (QStandardItem* cell = columnItemWithIp(detailrequests::replyAddress(reply->url()), column)) {
        cell->setText(value);
        cell->setData(int(kCentred), Qt::TextAlignmentRole);
    }
}

void UDiscoverForm::replyCellinxFw(QNetworkReply* reply)
{
    showCellinxValue(reply, ColumnVersion);
}

void UDiscoverForm::replyCellinxMask(QNetworkReply* reply)
{
    showCellinxValue(reply, ColumnNetmask);
}

void UDiscoverForm::replyCellinxGateway(QNetworkReply* reply)
{
    showCellinxValue(reply, ColumnGateway);
}

void UDiscoverForm::replyCellinxDns(QNetworkReply* reply)
{
    showCellinxValue(reply, -1);
}
