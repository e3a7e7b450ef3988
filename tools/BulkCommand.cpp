/*
 * Carries out a bulk command from the parsed options. It rejects bad input before anything reaches
 * the network, then selects the interface in the shared network context and scans once for the
 * given MACs. It runs one job over the devices found, waits for it in a local event loop and
 * prints one result row per given MAC. Input problems go to stderr with exit status 2. Otherwise
 * the status is 0 when every device succeeded and 1 when any was not found, failed or, with
 * --verify, did not answer at its new address.
 */
#include "tools/BulkCommand.h"

#include "discovery/CDiscoverDevices.h"
#include "discovery/NetworkContext.h"
#include "operations/AddressRange.h"
#include "operations/AddressVerifier.h"
#include "operations/AssignmentPlan.h"
#include "operations/BulkStatus.h"
#include "operations/FirmwareFile.h"
#include "operations/FirmwareUpgradeJob.h"
#include "operations/IpAssignmentJob.h"
#include "operations/PasswordChangeJob.h"
#include "operations/PasswordRules.h"
#include "platform/HostCommands.h"
#include "protocols/Ipv4Text.h"
#include "tools/BulkOptions.h"
#include "tools/BulkOutput.h"
#include "tools/ScanCommand.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTextStream>
#include <cstdio>
#include <functional>

namespace {

// Exit statuses returned by runBulkCommand.
constexpr int kAllSucceeded = 0;
constexpr int kSomeFailed = 1;
constexpr int kInputError = 2;
const QString kNotFound = QStringLiteral("Not found");

// Prints each problem on its own stderr line, prefixed with the application name, and returns the
// input-error status so callers can return it directly.
int fail(const QStringList& lines)
{
    QTextStream err(stderr);
    for (const QString& line : lines)
        err << QCoreApplication::applicationName() << ": " << line << '\n';
    return kInputError;
}

// Writes the raw bytes and flushes at once, so the rows reach stdout before the process returns
// its status.
void write(const QByteArray& bytes)
{
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    fflush(stdout);
}

// Table is used for any format other than JSON and CSV.
void writeRows(const BulkOptions& options, const QList<BulkResultRow>& rows)
{
    write(options.format == BulkOptions::Format::Json  ? bulkRowsAsJson(rows)
          : options.format == BulkOptions::Format::Csv ? bulkRowsAsCsv(rows)
                                                       : bulkRowsAsTable(rows));
}

// The records of the MACs, in the order given, as a scan of the chosen interface finds them; a MAC not found has none.
QList<std::optional<camInfo>> scanFor(const QStringList& macs)
{
    // The engine fills found during discoverDevices. Matches compare upper-case record MACs with
    // the given text, so a given MAC only matches in that upper-case form.
    DeviceTable found;
    CDiscoverDevices engine;
    engine.setDeviceTable(&found);
    engine.discoverDevices(0);
    // True as soon as one given MAC has no record in found; it reads found afresh, so it sees what
    // the first search added.
    const auto missing = [&found, &macs] {
        for (const QString& mac : macs) {
            bool seen = false;
            for (const camInfo& record : qAsConst(found))
                seen = seen || record.mac.toUpper() == mac;
            if (!seen)
                return true;
        }
        return false;
    };
    // ONVIF-only devices answer only the ONVIF search: look for them too, so that they are named, not lost.
    if (missing())
        engine.discoverDevices(5);
    engine.closeDiscover();
    // If a MAC appears in more than one record, the last one found wins, since insert replaces.
    QHash<QString, camInfo> byMac;
    for (const camInfo& record : qAsConst(found))
        byMac.insert(record.mac.toUpper(), record);
    QList<std::optional<camInfo>> records;
    for (const QString& mac : macs)
        records << (byMac.contains(mac) ? std::optional<camInfo>(byMac.value(mac)) : std::nullopt);
    return records;
}

// Returns at once when the job is not running, so no loop is started waiting for a finished signal
// that has already come. The connection is made before exec, so the signal cannot slip past.
template <typename Job> void waitUntilFinished(Job& job)
{
    if (!job.isRunning())
        return;
    QEventLoop loop;
    QObject::connect(&job, &Job::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

// New addresses by MAC for the devices found, from the plan or the range; problems as plain lines.
QStringList planAddresses(const BulkOptions& options, const QStringList& macs, QHash<QString, QString>* newIpByMac)
{
    // The neighbour table is read once and handed to whichever kind of check runs.
    const QString neighbours = addressrange::neighbourTableOfChosenInterface();
    if (!options.planFile.isEmpty()) {
        QFile file(options.planFile);
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("cannot read the plan %1: %2").arg(options.planFile, file.errorString())};
        // value() gives an empty address for a MAC the plan lacks; assignmentplan::problems
        // receives the same MACs to check against the plan.
        const assignmentplan::Plan plan = assignmentplan::read(file.readAll());
        const QStringList problems = assignmentplan::problems(plan, macs, options.netmask, options.gateway, neighbours);
        for (const QString& mac : macs)
            newIpByMac->insert(mac, plan.addressByMac.value(mac));
        return problems;
    }
    // Without --end, the range is checked as ending at the last consecutive address. If none can
    // be formed, the text "(past .255)" is used as the end so that the range check reports it.
    QString end = options.end;
    if (end.isEmpty()) {
        const QStringList range = addressrange::consecutive(options.start, int(macs.size()));
        end = range.isEmpty() ? QStringLiteral("(past .255)") : range.last();
    }
    const QStringList problems =
        addressrange::problems({options.start, end, options.netmask, options.gateway, int(macs.size()), neighbours});
    const QStringList addresses = addressrange::consecutive(options.start, int(macs.size()));
    for (int i = 0; i < macs.size() && i < addresses.size(); ++i)
        newIpByMac->insert(macs.at(i), addresses.at(i));
    return problems;
}

// Shared by assign-ip and factory-reset: the same job runs in either mode, with new addresses only
// when assigning. Device support, the address plan and the job's own problem checks all run before
// the job starts, so on any problem nothing is sent and the status is 2.
int assignOrReset(const BulkOptions& options, const QList<std::optional<camInfo>>& records)
{
    const bool assign = options.command == BulkOptions::Command::AssignIp;
    QStringList foundMacs;
    QStringList unsupported;
    for (const auto& record : records) {
        if (!record)
            continue;
        foundMacs << record->mac.toUpper();
        if (assign && !IpAssignmentJob::supportsAddressing(*record))
            unsupported
                << QStringLiteral("not supported for bulk IP assignment: %1 (%2)").arg(record->name, record->mac);
    }
    // A single unsupported device stops the whole run; every such device is listed.
    if (!unsupported.isEmpty())
        return fail(unsupported);

    QHash<QString, QString> newIpByMac;
    IpAssignmentJob::Settings settings;
    settings.mode = assign ? IpAssignmentJob::Mode::StaticAddresses : IpAssignmentJob::Mode::FactoryReset;
    settings.user = options.user;
    settings.password = options.password;
    if (assign) {
        const QStringList problems = planAddresses(options, foundMacs, &newIpByMac);
        if (!problems.isEmpty())
            return fail(problems);
        // The dereference relies on the problem checks above having accepted both values.
        settings.netmask = *canonicalIpv4(options.netmask);
        settings.gateway = *canonicalIpv4(options.gateway);
    }
    QList<IpAssignmentJob::Device> devices;
    for (const auto& record : records) {
        // Devices not found get no entry; found ones carry their planned address, which is empty
        // when factory resetting.
        if (record)
            devices << IpAssignmentJob::Device{*record, newIpByMac.value(record->mac.toUpper())};
    }
    const QStringList problems = IpAssignmentJob::problems(devices, settings);
    if (!problems.isEmpty())
        return fail(problems);

    IpAssignmentJob job;
    job.start(devices, settings);
    waitUntilFinished(job);

    QHash<QString, bool> verified;
    // Only devices the job reports as successful are verified; the rest are absent from verified
    // and read as false below.
    if (options.verify) {
        QHash<QString, QString> succeeded;
        for (const QString& mac : foundMacs) {
            if (bulkstatus::isSuccess(job.status(mac)))
                succeeded.insert(mac, newIpByMac.value(mac));
        }
        verified = AddressVerifier().verify(succeeded);
    }

    QList<BulkResultRow> rows;
    bool allSucceeded = true;
    for (int i = 0; i < records.size(); ++i) {
        // records lines up index for index with options.macs, so the row shows the MAC as given.
        const QString mac = options.macs.at(i);
        BulkResultRow row;
        row.mac = mac;
        row.ip = records.at(i) ? records.at(i)->ip : QString();
        row.status = records.at(i) ? bulkstatus::text(job.status(mac)) : kNotFound;
        if (assign)
            row.newIp = newIpByMac.value(mac);
        if (options.verify)
            row.verified = verified.value(mac, false);
        // A device counts only if found, reported successful and, with --verify, answering at its
        // new address.
        allSucceeded = allSucceeded && records.at(i) && bulkstatus::isSuccess(job.status(mac)) &&
                       (!options.verify || *row.verified);
        rows << row;
    }
    writeRows(options, rows);
    return allSucceeded ? kAllSucceeded : kSomeFailed;
}

// Drops the MACs the scan missed and keeps the rest in order, so the jobs only receive devices
// that answered.
QList<camInfo> foundOnly(const QList<std::optional<camInfo>>& records)
{
    QList<camInfo> found;
    for (const auto& record : records) {
        if (record)
            found << *record;
    }
    return found;
}

// One row per MAC in the order given; fill completes the row of a device the scan found and says whether it
// succeeded. The exit status says whether every device did.
int report(const BulkOptions& options, const QList<std::optional<camInfo>>& records,
           const std::function<bool(BulkResultRow&, const camInfo&)>& fill, bool versionColumn = false)
{
    QList<BulkResultRow> rows;
    bool allSucceeded = true;
    for (int i = 0; i < records.size(); ++i) {
        BulkResultRow row;
        row.mac = options.macs.at(i);
        row.ip = records.at(i) ? records.at(i)->ip : QString();
        // Not found stays as the status when the scan missed the device, because fill is then
        // never called.
        row.status = kNotFound;
        // Only the firmware report sets versionColumn; it gives even not-found rows an empty
        // version.
        if (versionColumn)
            row.version = QString();
        const bool succeeded = records.at(i) && fill(row, *records.at(i));
        allSucceeded = allSucceeded && succeeded;
        rows << row;
    }
    writeRows(options, rows);
    return allSucceeded ? kAllSucceeded : kSomeFailed;
}

int changePasswords(const BulkOptions& options, const QList<std::optional<camInfo>>& records)
{
    PasswordChangeJob job;
    job.start(foundOnly(records), {options.user, options.password, options.newPassword, options.hint});
    waitUntilFinished(job);
    return report(options, records, [&job](BulkResultRow& row, const camInfo& record) {
        // A device the job cannot handle is reported as not supported instead of by the job's
        // note. Success means the note equals kSuccess exactly.
        row.status = PasswordChangeJob::supports(record) ? job.note(row.mac) : PasswordChangeJob::kNotSupported;
        return row.status == PasswordChangeJob::kSuccess;
    });
}

int upgradeFirmware(const BulkOptions& options, const QList<std::optional<camInfo>>& records)
{
    FirmwareUpgradeJob job;
    job.start(foundOnly(records), options.firmwareFile, options.user, options.password);
    waitUntilFinished(job);
    return report(
        options, records,
        [&job](BulkResultRow& row, const camInfo&) {
            // The status text combines the state with the progress percent, and only the Completed
            // state counts as success.
            const int state = job.state(row.mac);
            row.status = FirmwareUpgradeJob::stateText(state, job.percent(row.mac));
            row.version = job.foundVersion(row.mac);
            return state == FirmwareUpgradeJob::Completed;
        },
        true);
}

// The file must first be a readable regular file, then pass both the validity check and
// classification.
QStringList firmwareFileProblems(const QString& path)
{
    if (!QFileInfo(path).isFile() || !QFile(path).open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read the firmware file %1").arg(path)};
    if (!firmware::validFile(path) || !firmware::classify(path))
        return {QStringLiteral("%1 is no firmware file of a known kind (.qv, .rom with kernel or server, .img, .tar)")
                    .arg(path)};
    return {};
}

} // namespace

int runBulkCommand(const QStringList& arguments)
{
    QString error;
    const auto options = parseBulkOptions(arguments, &error);
    if (!options)
        return fail({error});
    // Without --verbose, debug lines are filtered out for the whole process.
    if (!options->verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // The firmware-file and new-password checks run before an interface is chosen or any scan, so
    // bad input fails with status 2 and sends nothing.
    if (options->command == BulkOptions::Command::Upgrade) {
        const QStringList problems = firmwareFileProblems(options->firmwareFile);
        if (!problems.isEmpty())
            return fail(problems);
    }
    if (options->command == BulkOptions::Command::SetPassword) {
        // The new password is passed as both entry and confirmation, so only its own rules apply.
        // Newlines in the problem are turned into spaces to keep it on one stderr line.
        if (const auto problem = passwordrules::formProblem(options->user, options->newPassword, options->newPassword))
            return fail({QString(*problem).replace(QLatin1Char('\n'), QLatin1Char(' '))});
    }

    // The chosen interface and login are stored in the shared network context before the scan of
    // the chosen interface.
    NetworkContext& context = networkContext();
    ensureUsableInterfaces();
    const int chosen = chooseInterface(options->interfaceName, &error);
    if (chosen < 0)
        return fail({error});
    context.selectedNic = chosen;
    context.loginUser = options->user;
    context.loginPassword = options->password;

    const QList<std::optional<camInfo>> records = scanFor(options->macs);
    if (options->command == BulkOptions::Command::SetPassword)
        return changePasswords(*options, records);
    if (options->command == BulkOptions::Command::Upgrade)
        return upgradeFirmware(*options, records);
    // Any command not handled above is assign-ip or factory-reset.
    return assignOrReset(*options, records);
}
