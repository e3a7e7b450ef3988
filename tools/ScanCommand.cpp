/*
 * Runs the scan subcommand: parses options, prepares the shared network context, discovers devices
 * on one interface and prints them sorted by MAC in the chosen format. Usage and interface errors
 * print one line, prefixed by the application name, to stderr and exit with 2; an incomplete
 * listening summary also goes to stderr. The exit status is 0 when discovery listened somewhere
 * and 3 when it listened nowhere, even though the records were still written.
 */
#include "tools/ScanCommand.h"

#include "discovery/CDiscoverDevices.h"
#include "discovery/NetworkContext.h"
#include "tools/ScanOptions.h"
#include "tools/ScanOutput.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {

// Exit statuses: 2 for a bad command line or an unusable interface, 3 when the engine listened
// nowhere.
constexpr int kUsageError = 2;
constexpr int kNothingListened = 3;

int fail(const QString& message)
{
    QTextStream(stderr) << QCoreApplication::applicationName() << ": " << message << '\n';
    return kUsageError;
}

// Writes the bytes unchanged, with no text encoding, and flushes so the output is out before the
// process returns.
void write(const QByteArray& bytes)
{
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    fflush(stdout);
}

} // namespace

// A name found among the usable interfaces returns its index; otherwise the name is looked up
// among all interfaces only to word the error. With an empty name the error is set only when the
// usable list is empty.
int chooseInterface(const QString& name, QString* error)
{
    const QList<QNetworkInterface>& usable = networkContext().usableInterfaces;
    if (name.isEmpty()) {
        if (usable.isEmpty())
            *error = QStringLiteral("no usable network interface (up, broadcast-capable, with an IPv4 address)");
        return usable.isEmpty() ? -1 : 0;
    }
    for (int i = 0; i < usable.size(); ++i) {
        if (usable.at(i).name() == name)
            return i;
    }
    const QNetworkInterface named = QNetworkInterface::interfaceFromName(name);
    if (!named.isValid())
        *error = QStringLiteral("unknown interface \"%1\"").arg(name);
    else if (ipv4AddressesOf(named).isEmpty())
        *error = QStringLiteral("interface \"%1\" has no IPv4 address").arg(name);
    else
        *error = QStringLiteral("interface \"%1\" cannot be scanned (it must be up, running and broadcast-capable)")
                     .arg(name);
    return -1;
}

int runScanCommand(const QStringList& arguments)
{
    QString error;
    const auto options = parseScanOptions(arguments, &error);
    if (!options)
        return fail(error);

    // Quiet by default: this rule hides debug lines unless --verbose is given.
    if (!options->verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    NetworkContext& context = networkContext();
    // Must run before listing or choosing, since both read context.usableInterfaces.
    ensureUsableInterfaces();
    if (options->listInterfaces) {
        for (const QNetworkInterface& nic : context.usableInterfaces)
            write(nic.name().toUtf8() + '\n');
        return 0;
    }

    const int chosen = chooseInterface(options->interfaceName, &error);
    if (chosen < 0)
        return fail(error);
    // The chosen index and the credentials go into the shared context rather than to the engine,
    // and are set before discovery starts.
    context.selectedNic = chosen;
    context.loginUser = options->user;
    context.loginPassword = options->password;

    DeviceTable table;
    CDiscoverDevices engine;
    engine.setDeviceTable(&table);
    // deviceIndex is the position in ScanOptions' category list, 0 meaning all.
    engine.discoverDevices(options->deviceIndex);
    engine.closeDiscover();
    const ScanListening& listening = engine.listening();
    if (!listening.complete())
        QTextStream(stderr) << QCoreApplication::applicationName() << ": " << listening.summary() << '\n';

    QList<camInfo> records = table.values();
    // Sorting by MAC gives the same order on each run whatever order the table hands its values
    // back in.
    std::sort(records.begin(), records.end(), [](const camInfo& a, const camInfo& b) { return a.mac < b.mac; });
    switch (options->format) {
    case ScanOptions::Format::Json:
        write(recordsAsJson(records));
        break;
    case ScanOptions::Format::Csv:
        write(recordsAsCsv(records));
        break;
    case ScanOptions::Format::Table:
        write(recordsAsTable(records));
        break;
    }
    return listening.listenedAnywhere() ? 0 : kNothingListened;
}
