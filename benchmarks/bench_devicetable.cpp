// Rebuild of the device table (updateTable) and a sort by IP address, for 1,000 and 10,000 records.
#include "devicelist/DeviceTableRoles.h"
#include "devicelist/FirmwareFtpListing.h"
#include "devicelist/UDiscoverForm.h"
#include "discovery/NetworkContext.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds count records keyed by MAC, cycling through seven family types by i % 7.
QHash<QString, camInfo> makeDevices(int count)
{
    QHash<QString, camInfo> devices;
    const QStringList types = {"QV", "SB", "KSR", "RORAR", "DEVE", "HITRON", "ETRO"};
    for (int i = 0; i < count; ++i) {
        camInfo record;
        record.type = types.at(i % types.size());
        // The three low bytes of i become the last three MAC octets, in two-digit upper-case hex,
        // so keys stay distinct up to 16,777,216 records; i = 258 gives 00:1C:27:00:01:02.
        record.mac = QStringLiteral("00:1C:27:%1:%2:%3")
                         .arg((i >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                         .arg((i >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                         .arg(i & 0xFF, 2, 16, QLatin1Char('0'))
                         .toUpper();
        record.ip =
            QStringLiteral("10.%1.%2.%3").arg((i * 7919 >> 16) & 0xFF).arg((i * 7919 >> 8) & 0xFF).arg(i & 0xFF);
        record.name = QStringLiteral("Camera %1").arg(i);
        record.model = QStringLiteral("QVC-B%1").arg(i % 50);
        record.netmask = QStringLiteral("255.255.0.0");
        record.gateway = QStringLiteral("10.0.0.1");
        record.version = QStringLiteral("1.%1.0").arg(i % 9);
        record.uptime = QStringLiteral("-- --");
        record.httpPort = QStringLiteral("80");
        devices.insert(record.mac, record);
    }
    return devices;
}

void BM_UpdateTable(benchmark::State& state)
{
    // Records are built before the loop, so only the table rebuild is timed; the same page
    // rebuilds on every pass.
    QHash<QString, camInfo> devices = makeDevices(int(state.range(0)));
    UDiscoverForm page;
    for (auto _ : state)
        page.updateTable(&devices);
    state.SetComplexityN(state.range(0));
}

void BM_SortByIp(benchmark::State& state)
{
    QHash<QString, camInfo> devices = makeDevices(int(state.range(0)));
    UDiscoverForm page;
    page.updateTable(&devices);
    // Relies on the page's table view having that object name; findChild returns null otherwise.
    auto* view = page.findChild<QTableView*>(QStringLiteral("utableDiscover"));
    bool ascending = true;
    // Alternating the direction makes each pass reverse the rows rather than sort rows already in
    // order.
    for (auto _ : state) {
        view->sortByColumn(ColumnIp, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_UpdateTable)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SortByIp)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char** argv)
{
    // The offscreen platform lets widgets run without a display; the temporary directory becomes
    // the working directory, so relative file paths land there and go away at exit.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir workDir;
    QDir::setCurrent(workDir.path());
    firmwareServer().url = QUrl(QStringLiteral("ftp://127.0.0.1:1/"));
    networkContext().usableInterfaces = {QNetworkInterface()};
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
