#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <memory>

class QThread;

// Where the maker's firmware files are listed. The one place that names the server.
struct FirmwareServer
{
    QUrl url = QUrl(QStringLiteral("ftp://firmware.scoutrix.example/"));
    QString user = QStringLiteral("qvlumx");
    QString password = QStringLiteral("zorvel");
};

// The server the device list reads; tests point it at a server of their own.
FirmwareServer& firmwareServer();

// The names of a name listing (NLST) as the server sent it: its lines as UTF-8, empty lines left out.
QStringList firmwareNamesInListing(const QByteArray& listing);

// Lists the names in an FTP directory in the background and reports each one; the window never waits on it.
class FirmwareFtpListing final : public QObject
{
    Q_OBJECT

public:
    static constexpr long kConnectTimeoutSeconds = 10;
    static constexpr long kTransferTimeoutSeconds = 30;

    explicit FirmwareFtpListing(QObject* parent = nullptr);
    ~FirmwareFtpListing() override;

    void start(const FirmwareServer& server);

signals:
    void entryListed(const QString& name);
    // Emitted once when the listing ends; errorText is empty on success.
    void finished(const QString& errorText);

private:
    QThread* m_thread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};
