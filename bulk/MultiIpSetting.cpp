/*
 * A dialog that gives a chosen set of discovered devices new static IPv4 addresses, or restores
 * their factory settings, in one run, then checks that successful devices answer at their new
 * addresses. updateTable loads the supported devices, by MAC, from the page's found-device table
 * into a ten-column model; startSendData checks the inputs or confirms the reset, and clickedApply
 * builds the job's device list and starts m_job. The job's statusChanged drives setStatus, which
 * colours each row's status cell, while checkStatus, called by a two-second timer and by the job's
 * finished signal, ends a static run once no cell is in progress. m_statusCells, m_newAddresses
 * and m_plannedAddresses are all read with upper-case MAC keys.
 */
#include "bulk/MultiIpSetting.h"

#include "discovery/NetworkContext.h"
#include "operations/AddressRange.h"
#include "operations/AddressVerifier.h"
#include "operations/AssignmentPlan.h"
#include "operations/BulkStatus.h"
#include "platform/HostCommands.h"
#include "protocols/Ipv4Text.h"
#include "ui/ItemRoles.h"
#include "ui/MessageBoxes.h"
#include "ui/Resources.h"
#include "ui_MultiIpSetting.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QStandardItemModel>
#include <QTimer>

namespace {

constexpr int kRowHeight = 50;
constexpr int kCheckIntervalMs = 2000;
const QString kImproperHead = QStringLiteral("<p>Improper configurations for the following settings: \n\n</p>");

QStandardItem* centred(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// Escapes each line before wrapping it in a paragraph, so characters like < or & in a plan problem
// show literally in the rich-text box.
QString paragraphs(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += QStringLiteral("<p>") + line.toHtmlEscaped() + QStringLiteral("\n</p>");
    return text;
}

} // namespace

// Verification timing starts from AddressVerifier's own constants; setVerificationForTesting can
// replace all three before a run.
MultiIpSetting::MultiIpSetting(QWidget* parent)
    : QDialog(parent), m_ui(new Ui::MultiIpSetting), m_model(new QStandardItemModel(this)), m_timer(new QTimer(this)),
      m_verifyFirstWaitMs(AddressVerifier::kFirstWaitMs), m_verifyRetryWaitMs(AddressVerifier::kRetryWaitMs),
      m_verifyScans(AddressVerifier::kScans)
{
    loadScoutrixResources();
    m_ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":img/qv-window-logo.png")));
    // With the DHCP choice hidden, startSendData treats any mode other than static addressing as a
    // factory reset.
    m_ui->RadioDHCP_Multi->hide();
    for (QLineEdit* edit : {m_ui->IP_Multi_Start, m_ui->IP_Multi_End, m_ui->Netmask_Multi, m_ui->Gateway_Multi})
        edit->setInputMask(QStringLiteral("000.000.000.000"));
    m_ui->IP_Multi_Start->setText(QStringLiteral("192.168.0.100"));
    m_ui->Netmask_Multi->setText(QStringLiteral("255.255.255.0"));
    m_ui->Gateway_Multi->setText(QStringLiteral("192.168.0.1"));
    m_ui->Username->setText(networkContext().loginUser);
    m_ui->Password->setText(networkContext().loginPassword);
    m_ui->utableMulti->setModel(m_model);

    for (QRadioButton* mode : {m_ui->RadioDHCP_Multi, m_ui->RadioStaticIp_Multi, m_ui->RadioFactory_Multi})
        connect(mode, &QRadioButton::clicked, this, &MultiIpSetting::setIPconfig);
    connect(m_ui->applyChanges_Multi, &QPushButton::clicked, this, &MultiIpSetting::startSendData);
    connect(m_ui->arpTable, &QPushButton::clicked, this, &MultiIpSetting::showArp);
    connect(m_ui->importPlan, &QPushButton::clicked, this, &MultiIpSetting::importPlan);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_timer, &QTimer::timeout, this, &MultiIpSetting::checkStatus);
    connect(&m_job, &IpAssignmentJob::statusChanged, this, &MultiIpSetting::setStatus);
    connect(&m_job, &IpAssignmentJob::finished, this, &MultiIpSetting::checkStatus);
    // Brings the field states in line with whichever mode the form starts with.
    setIPconfig();
}

MultiIpSetting::~MultiIpSetting()
{
    m_timer->stop();
    // Pops the busy cursor that clickedApply pushed, if the dialog closes before checkStatus has
    // done so.
    if (m_busy)
        QApplication::restoreOverrideCursor();
    if (m_sent)
        emit search(); // the page rescans, so that its table shows the new addresses
    delete m_ui;
}

void MultiIpSetting::setVerificationForTesting(int firstWaitMs, int retryWaitMs, int scans)
{
    m_verifyFirstWaitMs = firstWaitMs;
    m_verifyRetryWaitMs = retryWaitMs;
    m_verifyScans = scans;
}

// Keeps the pointer, not a copy, for clickedApply's record lookups, so the table must outlive the
// dialog's run. MACs absent from the table are skipped; each unsupported device's name is listed
// once and the method returns false, though the supported devices are still in the model. A null
// table skips every MAC and returns true with an empty model.
bool MultiIpSetting::updateTable(QHash<QString, camInfo>* aphashFoundCameras, const QStringList& aslMac)
{
    m_foundDevices = aphashFoundCameras;
    m_statusCells.clear();
    m_newAddresses.clear();
    m_model->clear();
    QString unsupported = QStringLiteral("<p>Below devices are not supported for Bulk IP assignment \n\n</p>");
    QStringList unsupportedNames;
    for (const QString& mac : aslMac) {
        if (!m_foundDevices || !m_foundDevices->contains(mac)) {
            qDebug() << "Not fonund camInfo from mac:" << mac;
            continue;
        }
        const camInfo record = m_foundDevices->value(mac);
        if (!IpAssignmentJob::supportsAddressing(record)) {
            if (!unsupportedNames.contains(record.name)) {
                unsupportedNames << record.name;
                unsupported += QStringLiteral("<p>") + record.name.toHtmlEscaped() + QStringLiteral("\n</p>");
            }
            continue;
        }
        appendCamInfo(record);
    }
    refreshArp();
    // The model's clear also drops the header labels, so they are set again on each load; the ten
    // labels match the ten cells appendCamInfo adds per row.
    setHorizontalHeaderLabel();
    m_ui->utableMulti->resizeColumnsToContents();
    m_ui->utableMulti->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_ui->utableMulti->horizontalHeader()->setStretchLastSection(true);
    if (!unsupportedNames.isEmpty()) {
        MessageBoxContent box;
        box.text = unsupported;
        box.textFormat = Qt::RichText;
        MessageBoxes::exec(box);
        return false;
    }
    return true;
}

void MultiIpSetting::setHorizontalHeaderLabel()
{
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("MAC Address"), QStringLiteral("IP Address"), QStringLiteral("Netmask"),
         QStringLiteral("Gateway"), QStringLiteral("Port"), QStringLiteral("DHCP"), QStringLiteral("Status"),
         QStringLiteral("New IP Address"), QStringLiteral("Verified")});
}

// Name and status cells carry type, MAC and ping address in custom roles; the status cell's MAC is
// what rowMacs, importPlanFile and verification read back. DHCP shows Enabled only for the exact
// string "true". The model owns the items; m_statusCells holds bare pointers that stay valid until
// the next model clear, which updateTable pairs with clearing the map.
void MultiIpSetting::appendCamInfo(const camInfo& aCamInfo)
{
    auto* name = new QStandardItem(aCamInfo.name);
    name->setData(aCamInfo.type, TypeRole);
    name->setData(aCamInfo.mac, MacRole);
    name->setData(aCamInfo.ip, PingIpRole);
    auto* dhcp =
        centred(aCamInfo.dhcp == QLatin1String("true") ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
    dhcp->setData(aCamInfo.mac, MacRole);
    auto* status = centred(QString());
    status->setData(aCamInfo.type, TypeRole);
    status->setData(aCamInfo.mac, MacRole);
    status->setData(aCamInfo.ip, PingIpRole);
    m_model->appendRow({name, centred(aCamInfo.mac), new QStandardItem(aCamInfo.ip),
                        new QStandardItem(aCamInfo.netmask), new QStandardItem(aCamInfo.gateway),
                        centred(aCamInfo.webPort), dhcp, status, centred(QString()), centred(QString())});
    m_statusCells.insert(aCamInfo.mac.toUpper(), status);
}

// Returns MACs in row order and in their stored case, which clickedApply needs for lookups in the
// found-device table; other callers upper-case them for the key maps.
QStringList MultiIpSetting::rowMacs() const
{
    QStringList macs;
    for (int row = 0; row < m_model->rowCount(); ++row)
        macs << m_model->item(row, ColumnStatus)->data(MacRole).toString();
    return macs;
}

// Only static addressing enables the range, netmask, gateway and plan import.
void MultiIpSetting::setIPconfig()
{
    const bool addressing = m_ui->RadioStaticIp_Multi->isChecked();
    for (QWidget* widget : {static_cast<QWidget*>(m_ui->IP_Multi_Start), static_cast<QWidget*>(m_ui->IP_Multi_End),
                            static_cast<QWidget*>(m_ui->Netmask_Multi), static_cast<QWidget*>(m_ui->Gateway_Multi),
                            static_cast<QWidget*>(m_ui->importPlan)})
        widget->setEnabled(addressing);
}

void MultiIpSetting::refreshArp()
{
    m_arpText = addressrange::neighbourTableOfChosenInterface();
}

void MultiIpSetting::showArp()
{
    refreshArp();
    MessageBoxContent box;
    box.title = QStringLiteral("Arp Table");
    box.text = m_arpText;
    box.textFormat = Qt::PlainText;
    MessageBoxes::show(box);
}

void MultiIpSetting::importPlan()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Import plan"), QString(),
                                                      QStringLiteral("Address plans (*.csv);;All files (*)"));
    if (!path.isEmpty())
        importPlanFile(path);
}

// A read error or any problem in the plan shows a warning and keeps the earlier plan. On success
// the plan replaces it and fills the New IP column; a row the plan does not name gets an empty
// cell.
void MultiIpSetting::importPlanFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        warn({QStringLiteral("Cannot read the plan %1: %2").arg(path, file.errorString())});
        return;
    }
    const assignmentplan::Plan plan = assignmentplan::read(file.readAll());
    if (!plan.problems.isEmpty()) {
        warn(plan.problems);
        return;
    }
    m_plannedAddresses = plan.addressByMac;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QString mac = m_model->item(row, ColumnStatus)->data(MacRole).toString().toUpper();
        m_model->item(row, ColumnNewIp)->setText(m_plannedAddresses.value(mac));
    }
}

void MultiIpSetting::warn(const QStringList& lines)
{
    MessageBoxContent box;
    box.icon = QMessageBox::Warning;
    box.text = kImproperHead + paragraphs(lines);
    box.textFormat = Qt::RichText;
    box.styleSheet = MessageBoxes::kCentredParagraphs;
    MessageBoxes::exec(box);
}

// Refreshes the neighbour table first so the checks see current neighbours. A non-empty plan takes
// the place of the range fields; otherwise the range is checked against the row count.
bool MultiIpSetting::inputsAccepted()
{
    const QStringList macs = rowMacs();
    QStringList upperMacs;
    for (const QString& mac : macs)
        upperMacs << mac.toUpper();
    refreshArp();
    QStringList problems;
    if (!m_plannedAddresses.isEmpty()) {
        assignmentplan::Plan plan;
        plan.addressByMac = m_plannedAddresses;
        problems = assignmentplan::problems(plan, upperMacs, m_ui->Netmask_Multi->text(), m_ui->Gateway_Multi->text(),
                                            m_arpText);
    } else {
        problems = addressrange::problems({m_ui->IP_Multi_Start->text(), m_ui->IP_Multi_End->text(),
                                           m_ui->Netmask_Multi->text(), m_ui->Gateway_Multi->text(), int(macs.size()),
                                           m_arpText});
    }
    if (!problems.isEmpty()) {
        warn(problems);
        return false;
    }
    // Row i takes the i-th address from consecutive, which is computed even when a plan supplies
    // the addresses; value(i) gives an empty string past the list's end.
    const QStringList addresses = addressrange::consecutive(m_ui->IP_Multi_Start->text(), int(macs.size()));
    m_newAddresses.clear();
    for (int i = 0; i < upperMacs.size(); ++i)
        m_newAddresses.insert(upperMacs.at(i), m_plannedAddresses.isEmpty()
                                                   ? addresses.value(i)
                                                   : m_plannedAddresses.value(upperMacs.at(i)));
    return true;
}

void MultiIpSetting::setControlsEnabled(bool enabled)
{
    for (QWidget* widget : {static_cast<QWidget*>(m_ui->applyChanges_Multi),
                            static_cast<QWidget*>(m_ui->groupBox_action), static_cast<QWidget*>(m_ui->groupBox_ip),
                            static_cast<QWidget*>(m_ui->Username), static_cast<QWidget*>(m_ui->Password)})
        widget->setEnabled(enabled);
}

void MultiIpSetting::startSendData()
{
    // A second click while the job runs does nothing.
    if (m_job.isRunning())
        return;
    // The mode is fixed here for the whole run; checkStatus reads it again at the end.
    m_staticRun = m_ui->RadioStaticIp_Multi->isChecked();
    if (m_staticRun) {
        if (!inputsAccepted())
            return;
    } else {
        MessageBoxContent question;
        question.icon = QMessageBox::Question;
        question.title = QStringLiteral("Factory reset");
        question.text = QStringLiteral("Restore the default configuration of the %1 devices listed?\n\nEvery "
                                       "setting of each device, its address included, is lost.")
                            .arg(m_model->rowCount());
        question.textFormat = Qt::PlainText;
        question.buttons = QMessageBox::Yes | QMessageBox::No;
        // The reset question defaults to No, and any answer but Yes ends the click without
        // changes.
        question.defaultButton = QMessageBox::No;
        if (MessageBoxes::exec(question) != QMessageBox::Yes)
            return;
    }
    // Set before clickedApply's own checks, so closing the dialog asks for a rescan even if those
    // checks stop the run.
    m_sent = true;
    clickedApply();
}

void MultiIpSetting::clickedApply()
{
    IpAssignmentJob::Settings settings;
    settings.mode = m_staticRun ? IpAssignmentJob::Mode::StaticAddresses : IpAssignmentJob::Mode::FactoryReset;
    // An address that canonicalIpv4 rejects is passed on as an empty string to
    // IpAssignmentJob::problems.
    settings.netmask = canonicalIpv4(m_ui->Netmask_Multi->text()).value_or(QString());
    settings.gateway = canonicalIpv4(m_ui->Gateway_Multi->text()).value_or(QString());
    settings.user = m_ui->Username->text();
    settings.password = m_ui->Password->text();
    QList<IpAssignmentJob::Device> devices;
    for (const QString& mac : rowMacs())
        devices << IpAssignmentJob::Device{m_foundDevices->value(mac), m_newAddresses.value(mac.toUpper())};
    // Job-level problems are reported before any cell, cursor or control changes.
    const QStringList problems = IpAssignmentJob::problems(devices, settings);
    if (!problems.isEmpty()) {
        warn(problems);
        return;
    }
    if (m_staticRun) {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const QString mac = m_model->item(row, ColumnStatus)->data(MacRole).toString().toUpper();
            m_model->item(row, ColumnNewIp)->setText(m_newAddresses.value(mac));
            m_model->item(row, ColumnVerified)->setText(QString());
        }
        // Cursor, busy flag, disabled controls and timer are all set before m_job.start, so a
        // status or finished signal sent during start already finds the run in progress.
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_busy = true;
        setControlsEnabled(false);
        m_timer->start(kCheckIntervalMs);
    }
    m_job.start(devices, settings);
}

void MultiIpSetting::setStatus(const QString& mac, int code)
{
    // Codes for a MAC without a row are ignored.
    QStandardItem* cell = m_statusCells.value(mac.toUpper());
    if (!cell)
        return;
    cell->setText(bulkstatus::text(code));
    // The status code lives in the alignment role, where the dialog reads it back.
    cell->setData(code, Qt::TextAlignmentRole);
    // Other codes change only the text and the stored code, keeping the cell's colours.
    switch (code) {
    case bulkstatus::InProgress:
        cell->setBackground(Qt::white);
        cell->setForeground(Qt::black);
        break;
    case bulkstatus::Completed:
    case bulkstatus::CompletedWillReboot:
        cell->setBackground(Qt::green);
        cell->setForeground(Qt::black);
        break;
    case bulkstatus::Failed:
    case bulkstatus::LoginFailed:
        cell->setBackground(Qt::red);
        cell->setForeground(Qt::white);
        break;
    default:
        break;
    }
}

void MultiIpSetting::checkStatus()
{
    // Waits while any row still reports InProgress; with three rows, two Completed and one
    // InProgress, a tick returns here, and the first tick or finished signal after the third
    // reports Failed goes on.
    for (const QStandardItem* cell : qAsConst(m_statusCells)) {
        if (cell->data(Qt::TextAlignmentRole).toInt() == bulkstatus::InProgress)
            return;
    }
    // A factory reset starts neither the timer nor the busy state, so its calls stop here, as does
    // a second call after a static run has ended.
    if (!m_timer->isActive() && !m_busy)
        return;
    m_timer->stop();
    // Verification blocks here, with controls still disabled, until AddressVerifier returns.
    if (m_staticRun)
        verifyNewAddresses();
    setControlsEnabled(true);
    if (m_busy)
        QApplication::restoreOverrideCursor();
    m_busy = false;
}

void MultiIpSetting::verifyNewAddresses()
{
    QHash<QString, QString> toVerify;
    for (auto it = m_newAddresses.begin(); it != m_newAddresses.end(); ++it) {
        // Only devices whose job status counts as a success are checked; the others keep the empty
        // Verified cell clickedApply left.
        if (bulkstatus::isSuccess(m_job.status(it.key())))
            toVerify.insert(it.key(), it.value());
    }
    // Zero scans, as a test may set, skips verification and leaves the cells empty.
    if (toVerify.isEmpty() || m_verifyScans <= 0)
        return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QString mac = m_model->item(row, ColumnStatus)->data(MacRole).toString().toUpper();
        if (toVerify.contains(mac))
            m_model->item(row, ColumnVerified)->setText(QStringLiteral("Checking..."));
    }
    AddressVerifier verifier;
    verifier.setTimingForTesting(m_verifyFirstWaitMs, m_verifyRetryWaitMs, m_verifyScans);
    // verify returns per-MAC results keyed like toVerify; a MAC missing from them reads as false
    // and shows "Not found there".
    const QHash<QString, bool> verified = verifier.verify(toVerify);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QString mac = m_model->item(row, ColumnStatus)->data(MacRole).toString().toUpper();
        if (toVerify.contains(mac))
            m_model->item(row, ColumnVerified)
                ->setText(verified.value(mac) ? QStringLiteral("At new address") : QStringLiteral("Not found there"));
    }
}
