/*
 * Runs the firmware-upgrade window. updateTable fills one row per supported device from a
 * caller-owned hash of found devices. selectFile checks and classifies the chosen file into
 * m_firmwareKind. clickedFwUpgrade gathers each row's record and starts m_job. The job's signals
 * find rows by MAC through the status cell's MacRole and update them. m_busy pairs each pushed
 * busy cursor with exactly one restore, across the start, finished and destructor paths.
 */
#include "firmware/FwUpgradeDialog.h"

#include "discovery/NetworkContext.h"
#include "platform/HostCommands.h"
#include "protocols/DeviceAddress.h"
#include "ui/ItemRoles.h"
#include "ui/MessageBoxes.h"
#include "ui/Resources.h"
#include "ui_FwUpgradeDialog.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>

namespace {

constexpr int kRowHeight = 50;
constexpr int kHeaderHeight = 32;
constexpr int kUptimeWidth = 50;

// Items built here are owned by the model once appendRow takes them.
QStandardItem* centred(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

// The model is parented to the dialog. The FTP and close buttons are hidden, and the login fields
// start with the network context's stored credentials.
FwUpgradeDialog::FwUpgradeDialog(QWidget* parent)
    : QDialog(parent), m_ui(new Ui::FwUpgradeDialog), m_model(new QStandardItemModel(this))
{
    loadScoutrixResources();
    m_ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":img/qv-window-logo.png")));
    m_ui->upushBtnFtp->hide();
    m_ui->upushBtnFtp->setEnabled(false);
    m_ui->upushBtnClose->hide();
    m_ui->utableFwUpgrade->setModel(m_model);
    setHorizontalHeaderLabel();
    QHeaderView* header = m_ui->utableFwUpgrade->horizontalHeader();
    header->setFixedHeight(kHeaderHeight);
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    header->setSortIndicatorShown(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    m_ui->utableFwUpgrade->setSortingEnabled(true);
    m_ui->utableFwUpgrade->setContextMenuPolicy(Qt::CustomContextMenu);
    m_ui->u_username->setText(networkContext().loginUser);
    m_ui->u_password->setText(networkContext().loginPassword);

    connect(m_ui->upushBtnFileSelect, &QPushButton::clicked, this, &FwUpgradeDialog::clickedFileSelect);
    connect(m_ui->upushBtnFwUpdate, &QPushButton::clicked, this, &FwUpgradeDialog::clickedFwUpgrade);
    connect(m_ui->upushBtnClose, &QPushButton::clicked, this, &FwUpgradeDialog::closeFwUpgrade);
    connect(m_ui->utableFwUpgrade, &QWidget::customContextMenuRequested, this, &FwUpgradeDialog::tableContextMenu);
    connect(&m_job, &FirmwareUpgradeJob::stateChanged, this, &FwUpgradeDialog::showState);
    connect(&m_job, &FirmwareUpgradeJob::deviceFound, this, &FwUpgradeDialog::showFoundDevice);
    // Restores the cursor only if one was pushed, so repeated finished signals never pop the
    // override stack twice. It then re-enables the upgrade button.
    connect(&m_job, &FirmwareUpgradeJob::finished, this, [this] {
        if (m_busy)
            QApplication::restoreOverrideCursor();
        m_busy = false;
        m_ui->upushBtnFwUpdate->setEnabled(true);
    });
}

// Pops a cursor still pushed when the dialog is destroyed mid-job. The search signal is emitted
// only if an upgrade was started at some point.
FwUpgradeDialog::~FwUpgradeDialog()
{
    if (m_busy)
        QApplication::restoreOverrideCursor();
    if (m_upgradeStarted)
        emit search();
    delete m_ui;
}

void FwUpgradeDialog::setHorizontalHeaderLabel()
{
    m_model->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("MAC Address"),
                                        QStringLiteral("IP Address"), QStringLiteral("Model"),
                                        QStringLiteral("Version"), QStringLiteral("Uptime"), QStringLiteral("Status")});
}

// Keeps the pointer, not a copy, so the hash must stay alive while the dialog can still start an
// upgrade. MACs missing from the hash are skipped. Each unsupported device name is listed once,
// HTML-escaped, in a single rich-text box.
void FwUpgradeDialog::updateTable(QHash<QString, camInfo>* aphashFoundCameras, const QStringList& aslMac,
                                  const QHash<QString, QString>& ahashFw)
{
    m_foundDevices = aphashFoundCameras;
    m_fwFileTable = ahashFw;
    m_model->removeRows(0, m_model->rowCount());
    QString refused = QStringLiteral("<p>Below devices are not supported for F/W upgrade \n\n</p>");
    QStringList refusedNames;
    for (const QString& mac : aslMac) {
        if (!m_foundDevices || !m_foundDevices->contains(mac)) {
            qDebug() << "Not fonund camInfo from mac:" << mac;
            continue;
        }
        const camInfo record = m_foundDevices->value(mac);
        if (firmware::hasFwUpgrade(record.type, record.mac)) {
            appendCamInfo(record);
        } else if (!refusedNames.contains(record.name)) {
            refusedNames << record.name;
            refused += QStringLiteral("<p>") + record.name.toHtmlEscaped() + QStringLiteral("\n</p>");
        }
    }
    if (!refusedNames.isEmpty()) {
        MessageBoxContent box;
        box.text = refused;
        box.textFormat = Qt::RichText;
        MessageBoxes::exec(box);
    }
    m_ui->utableFwUpgrade->resizeColumnsToContents();
    m_ui->utableFwUpgrade->verticalHeader()->setDefaultSectionSize(kRowHeight);
    setHorizontalHeaderLabel();
    // At least the narrow uptime column, and never narrower than its own header.
    QHeaderView* header = m_ui->utableFwUpgrade->horizontalHeader();
    // For example, a header hint of 70 gives a width of 70; a hint of 40 gives the 50-pixel
    // minimum.
    m_ui->utableFwUpgrade->setColumnWidth(ColumnUptime, qMax(kUptimeWidth, header->sectionSizeHint(ColumnUptime)));
    m_ui->utableFwUpgrade->sortByColumn(ColumnName, Qt::AscendingOrder);
}

// Cells must be appended in Column order. The status cell carries the MAC and IP, because the
// job's signals and clickedFwUpgrade find rows through that cell's MacRole.
void FwUpgradeDialog::appendCamInfo(const camInfo& aCamInfo)
{
    auto* name = new QStandardItem(aCamInfo.name);
    name->setData(aCamInfo.type, TypeRole);
    name->setData(aCamInfo.mac, MacRole);
    auto* version = centred(aCamInfo.version);
    version->setData(aCamInfo.platform, PlatformRole);
    auto* status = centred(QString());
    status->setData(aCamInfo.mac, MacRole);
    status->setData(aCamInfo.ip, IpRole);
    m_model->appendRow({name, centred(aCamInfo.mac), new QStandardItem(aCamInfo.ip), new QStandardItem(aCamInfo.model),
                        version, centred(aCamInfo.uptime), status});
}

void FwUpgradeDialog::information(const QString& text)
{
    MessageBoxContent box;
    box.icon = QMessageBox::Information;
    box.title = QStringLiteral("Firmware Upgrade");
    box.text = text;
    box.textFormat = Qt::PlainText;
    MessageBoxes::exec(box);
}

void FwUpgradeDialog::clickedFileSelect()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Select A Firmware File"), QDir::homePath(),
        QStringLiteral("All Files (*.*);;SB Firmware (*.img);;QV Firmware (*.qv);;ROM Firmware (*.rom);;ETC (*.tar)"));
    // An empty path means the dialog was cancelled, and the current file stays.
    if (path.isEmpty())
        return;
    setFocus();
    selectFile(path);
}

void FwUpgradeDialog::selectFile(const QString& path)
{
    if (!firmware::validFile(path)) {
        information(QStringLiteral("Invalid firmware file.\n\"%1\"").arg(path));
        return;
    }
    m_ui->ueditFwFileEdit->setText(path);
    const auto classification = firmware::classify(path);
    // When the file cannot be classified, the path is cleared and the kind reset. This stops an
    // upgrade from starting with a kind from an earlier file.
    if (!classification) {
        information(QStringLiteral("Not found camera type for \"%1\"").arg(path));
        m_ui->ueditFwFileEdit->clear();
        m_firmwareKind = firmware::NoKind;
        return;
    }
    m_firmwareKind = classification->kind;
    m_ui->ulabelFwVersion->setText(classification->version);
}

// When both fields are empty, focus ends on the password field because it is set last. One warning
// covers either case.
bool FwUpgradeDialog::checkAccount()
{
    const bool noUser = m_ui->u_username->text().isEmpty();
    const bool noPassword = m_ui->u_password->text().isEmpty();
    if (noUser)
        m_ui->u_username->setFocus();
    if (noPassword)
        m_ui->u_password->setFocus();
    if (!noUser && !noPassword)
        return true;
    MessageBoxContent box;
    box.icon = QMessageBox::Warning;
    box.title = QStringLiteral("Firmware Upgrade");
    box.text = QStringLiteral("Not found account information.");
    MessageBoxes::exec(box);
    return false;
}

void FwUpgradeDialog::clickedFwUpgrade()
{
    if (m_ui->ueditFwFileEdit->text().isEmpty()) {
        MessageBoxContent box;
        box.icon = QMessageBox::Warning;
        box.title = QStringLiteral("Firmware Upgrade");
        box.text = QStringLiteral("Empty firmware file.\nPlease click browse and select file.");
        MessageBoxes::exec(box);
        return;
    }
    if (!checkAccount())
        return;
    QList<camInfo> devices;
    // Each row is reset to Cleared with stage and percent 0 before starting. Its record is looked
    // up by MAC, and a default camInfo is used if no hash was given.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* status = m_model->item(row, ColumnStatus);
        changedStatus(status, FirmwareUpgradeJob::Cleared, 0, 0);
        const QString mac = status->data(MacRole).toString();
        devices << (m_foundDevices ? m_foundDevices->value(mac) : camInfo());
    }
    // m_upgradeStarted makes the destructor emit search. The button stays disabled until the job's
    // finished signal.
    m_upgradeStarted = true;
    m_ui->upushBtnFwUpdate->setEnabled(false);
    if (!m_busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    m_busy = true;
    m_job.start(devices, m_ui->ueditFwFileEdit->text(), m_ui->u_username->text(), m_ui->u_password->text());
}

// Compares MACs case-insensitively and returns the first matching row, or nullptr, which every
// caller treats as "ignore".
QStandardItem* FwUpgradeDialog::statusItemWithMAC(const QString& mac) const
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* status = m_model->item(row, ColumnStatus);
        if (status->data(MacRole).toString().compare(mac, Qt::CaseInsensitive) == 0)
            return status;
    }
    return nullptr;
}

// A null item does nothing. Failed, FailedLogin and BadPassword show white on red, Completed shows
// green, and everything else shows black on white. A negative stage or percent leaves the earlier
// role value in place.
void FwUpgradeDialog::changedStatus(QStandardItem* apItemStatus, int anUpdateState, int anStageTime, int anPercent)
{
    if (!apItemStatus)
        return;
    apItemStatus->setData(anUpdateState, StateRole);
    apItemStatus->setText(FirmwareUpgradeJob::stateText(anUpdateState, anPercent));
    const bool failed = anUpdateState == FirmwareUpgradeJob::Failed ||
                        anUpdateState == FirmwareUpgradeJob::FailedLogin ||
                        anUpdateState == FirmwareUpgradeJob::BadPassword;
    apItemStatus->setBackground(failed                                           ? QBrush(Qt::red)
                                : anUpdateState == FirmwareUpgradeJob::Completed ? QBrush(Qt::green)
                                                                                 : QBrush(Qt::white));
    apItemStatus->setForeground(failed ? QBrush(Qt::white) : QBrush(Qt::black));
    if (anStageTime >= 0)
        apItemStatus->setData(anStageTime, StageRole);
    if (anPercent >= 0)
        apItemStatus->setData(anPercent, PercentRole);
}

void FwUpgradeDialog::showState(const QString& mac, int state, int percent)
{
    QStandardItem* status = statusItemWithMAC(mac);
    if (!status)
        return;
    const int previous = status->data(StateRole).toInt();
    // The percent is passed only for InProgress; otherwise -1 keeps the last stored percent. The
    // stage is always reset to 0.
    changedStatus(status, state, 0, state == FirmwareUpgradeJob::InProgress ? percent : -1);
    // The Version cell is rewritten only when the state actually changes, so repeated reports of
    // the same state leave it alone.
    if (state == previous)
        return;
    // The Version cell shows the file's version as soon as the device has taken it.
    QStandardItem* version = m_model->item(status->row(), ColumnVersion);
    const QString label = m_ui->ulabelFwVersion->text();
    if (state == FirmwareUpgradeJob::Rebooting &&
        (m_firmwareKind == firmware::QvKernel || m_firmwareKind == firmware::QvServer)) {
        // A binary-protocol camera shows its kernel version on the first line and its server version on the second.
        const QStringList lines = version->text().split(QLatin1Char('\n'));
        // Only the line matching the file kind is replaced. For example, a kernel file labelled
        // "1.1" turns "Kernel: 1.0\nServer: 2.0" into "Kernel: 1.1\nServer: 2.0". A missing second
        // line becomes empty.
        version->setText(m_firmwareKind == firmware::QvKernel
                             ? QStringLiteral("Kernel: ") + label + QLatin1Char('\n') + lines.value(1)
                             : lines.value(0) + QLatin1Char('\n') + QStringLiteral("Server: ") + label);
    } else if (state == FirmwareUpgradeJob::Completed &&
               (m_firmwareKind == firmware::SbApplication || m_firmwareKind == firmware::SbCode)) {
        version->setText(label);
    }
}

// Copies the device's record into its row once the job reports it. The IpRole of the status cell
// is updated alongside the visible IP.
void FwUpgradeDialog::showFoundDevice(const QString& mac, const camInfo& record)
{
    QStandardItem* status = statusItemWithMAC(mac);
    if (!status)
        return;
    const int row = status->row();
    m_model->item(row, ColumnName)->setText(record.name);
    m_model->item(row, ColumnName)->setData(record.type, TypeRole);
    m_model->item(row, ColumnIp)->setText(record.ip);
    m_model->item(row, ColumnModel)->setText(record.model);
    m_model->item(row, ColumnVersion)->setText(record.version);
    m_model->item(row, ColumnUptime)->setText(record.uptime);
    status->setData(record.ip, IpRole);
}

void FwUpgradeDialog::tableContextMenu(const QPoint& aPos)
{
    QMenu menu(this);
    menu.setStyleSheet(QStringLiteral("QMenu::item:selected{background-color: rgb(246, 133, 57);\ncolor: rgb(255, "
                                      "255, 255);\n}"));
    QAction* webpage = menu.addAction(QStringLiteral("Camera webpage"));
    // Returns when the menu is dismissed or anything but the single action is chosen. The row
    // comes from the table's current index.
    if (menu.exec(m_ui->utableFwUpgrade->viewport()->mapToGlobal(aPos)) != webpage)
        return;
    const QModelIndex current = m_ui->utableFwUpgrade->currentIndex();
    if (!current.isValid())
        return;
    const QString ip = m_model->item(current.row(), ColumnIp)->text();
    // httpUrl gives no value for an IP it cannot use, and the user is then warned with its
    // explanation.
    if (const auto url = deviceaddress::httpUrl(ip, QString(), QString()))
        hostCommands().openUrl(*url);
    else
        MessageBoxes::warning(QStringLiteral("Address not usable"), deviceaddress::notUsableText(ip));
}

void FwUpgradeDialog::closeFwUpgrade()
{
    close();
}
