/*
 * Drives the device list page. A scan's records, handed in by pointer through updateTable, become
 * rows of a standard item model; a filter proxy sorts and filters them for the table view. Cells
 * carry each record's MAC, which maps them back to m_foundDevices. m_macCells and m_ipCells find
 * rows by MAC or IP. Commands act on the checked rows in view order and hand them to settings
 * dialogs and actions registered from outside; with none registered they show a message or log.
 * Login state lives in the shared network context and an INI file.
 */
#include "devicelist/UDiscoverForm.h"

#include "devicelist/CDiscoverFilterModel.h"
#include "devicelist/CPushButtonDelegate.h"
#include "devicelist/DeviceRows.h"
#include "devicelist/DeviceTableRoles.h"
#include "devicelist/FirmwareEligibility.h"
#include "devicelist/FirmwareFileKeys.h"
#include "devicelist/FirmwareFtpListing.h"
#include "discovery/NetworkContext.h"
#include "platform/HostCommands.h"
#include "protocols/DeviceAddress.h"
#include "protocols/Ipv4Text.h"
#include "record/DeviceCsv.h"
#include "record/FamilyRules.h"
#include "ui/MessageBoxes.h"
#include "ui/Resources.h"
#include "ui_UDiscoverForm.h"

#include <QApplication>
#include <QAuthenticator>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QSaveFile>
#include <QSettings>
#include <QShortcut>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QStyledItemDelegate>

namespace {

// The login button's own text is the login state: clickedLogin compares it with kLogInText to
// choose between logging in and out.
const QString kLogInText = QStringLiteral("Log in");
const QString kLogOutText = QStringLiteral("Log out");

// A relative file name, so the INI file is resolved against the working directory. USERNAME and
// PASSWORD are read and written in it.
QSettings pageSettings()
{
    return QSettings(QStringLiteral("Settings"), QSettings::IniFormat);
}

// Draws a snapshot or logo whole and centred in its cell, scaled down only when the cell is smaller, and as it is on
// the current row too (the style would tint it with the highlight colour). Texts ("Login Fail") draw as usual.
class ThumbnailDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant decoration = index.data(Qt::DecorationRole);
        // Texts such as "Login Fail", and any other non-pixmap decoration, go to the base delegate
        // unchanged.
        if (decoration.userType() != QMetaType::QPixmap) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
        // The panel primitive paints the cell background and selection. The picture is then drawn
        // directly rather than through the style, so the highlight does not tint it.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, cell.widget);
        const QPixmap picture = decoration.value<QPixmap>();
        // Logical size: a 320×180 pixmap at ratio 2 is 160×90. In a 100×60 cell it becomes 100×56,
        // the largest size of that aspect that fits.
        QSize size = picture.size() / picture.devicePixelRatio();
        if (size.width() > option.rect.width() || size.height() > option.rect.height())
            size.scale(option.rect.size(), Qt::KeepAspectRatio);
        painter->drawPixmap(QStyle::alignedRect(option.direction, Qt::AlignCenter, size, option.rect), picture);
    }
};

} // namespace

// Snapshot replies and uptime replies go through two separate managers, so each manager's finished
// and authentication signals reach their own handler.
UDiscoverForm::UDiscoverForm(QWidget* parent)
    : QWidget(parent), m_ui(new Ui::UDiscoverForm), m_model(new QStandardItemModel(this)),
      m_proxy(new CDiscoverFilterModel(this)), m_clickDelegate(new CPushButtonDelegate(QStringLiteral("Click"), this)),
      m_pingDelegate(new CPushButtonDelegate(QStringLiteral("Ping"), this)),
      m_imageManager(new QNetworkAccessManager(this)), m_uptimeManager(new QNetworkAccessManager(this))
{
    // Loaded before the logo below is read from its resource path.
    loadScoutrixResources();
    m_ui->setupUi(this);
    m_ui->utableDiscover->setItemDelegateForColumn(ColumnIpConf, m_clickDelegate);
    m_ui->utableDiscover->setItemDelegateForColumn(ColumnPing, m_pingDelegate);
    m_ui->utableDiscover->setItemDelegateForColumn(ColumnThumbnail, new ThumbnailDelegate(m_ui->utableDiscover));
    m_ui->label_logo->setPixmap(
        QPixmap(QStringLiteral(":img/qv-logo-black.png")).scaledToWidth(200, Qt::SmoothTransformation));

    // The firmware listing starts here and runs in the background while the rest of the page is
    // built.
    getFwList();

    connect(m_ui->upushBtnSearch, &QPushButton::clicked, this, &UDiscoverForm::clickedSearch);
    connect(m_ui->uckBoxAll, &QCheckBox::clicked, this, &UDiscoverForm::clickedAllDevicesCheckBox);
    connect(m_ui->upushBtnFwUpgrade, &QPushButton::clicked, this, &UDiscoverForm::clickedFwUpgrade);
    connect(m_ui->upushBtnMultiSetting, &QPushButton::clicked, this, &UDiscoverForm::clickedMultiIpSetting);
    connect(m_ui->upushBtnPwSetting, &QPushButton::clicked, this, &UDiscoverForm::clickedMultiPwSetting);
    connect(m_ui->upushBtnExport, &QPushButton::clicked, this, &UDiscoverForm::clickedExport);

    m_ui->ucomboBoxDevices->addItems({"All", "QV CAMERA", "KRYX", "TSNAS", "TSMINI", "ONVIF"});
    connect(m_ui->ucomboBoxDevices, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &UDiscoverForm::changedDevicesFilter);
    // fillNetworkCombo connects its change signal only after filling, so building the list never
    // calls changedNicIndex.
    fillNetworkCombo();

    connect(m_imageManager, &QNetworkAccessManager::finished, this, &UDiscoverForm::imagemanagerFinished);
    connect(m_imageManager, &QNetworkAccessManager::authenticationRequired, this,
            &UDiscoverForm::provideAuthentication);
    connect(m_uptimeManager, &QNetworkAccessManager::finished, this, &UDiscoverForm::managerFinished);
    connect(m_uptimeManager, &QNetworkAccessManager::authenticationRequired, this,
            &UDiscoverForm::provideAuthentication_uptime);
    // The refresh button is only usable while thumbnails are shown.
    connect(m_ui->uckBoxThumbnail, &QCheckBox::clicked, this, [this](bool on) {
        m_ui->upushBtnRefreshThumbnail->setEnabled(on);
        setThumbnailVisible(on);
    });
    connect(m_ui->upushBtnRefreshThumbnail, &QPushButton::clicked, this, &UDiscoverForm::refreshThumbnails);

    setUpTableView();
    setUpKeyboard();
    m_ui->upushBtnSearch->setFocus();
    connect(m_ui->upushBtnLogIn, &QPushButton::clicked, this, &UDiscoverForm::clickedLogin);
    // Reads the saved login into the shared network context and sets the login widgets to match.
    restoreLogin();
}

UDiscoverForm::~UDiscoverForm()
{
    delete m_ui;
}

void UDiscoverForm::setUpTableView()
{
    // The view shows the proxy, never m_model. View indexes must go through mapToSource before
    // they reach model items.
    m_proxy->setSourceModel(m_model);
    QTableView* view = m_ui->utableDiscover;
    view->setModel(m_proxy);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One row at a time shows which row Return, Ctrl+C and the context menu act on; checks mark rows for the
    // commands.
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setTextElideMode(Qt::ElideMiddle);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    view->verticalHeader()->hide();
    QHeaderView* header = view->horizontalHeader();
    header->setFixedHeight(32);
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    header->setSortIndicatorShown(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    setHorizontalHeaderLabel();

    // The IP Conf button sends a MAC string to the string overload. A double-click goes to the
    // index overload, which reads MacRole from the clicked cell.
    connect(m_clickDelegate, &CPushButtonDelegate::clickedPushButon, this,
            qOverload<const QString&>(&UDiscoverForm::networkSetup));
    connect(m_pingDelegate, &CPushButtonDelegate::clickedPingButton, this, &UDiscoverForm::pingTest);
    connect(view, &QTableView::doubleClicked, this, qOverload<const QModelIndex&>(&UDiscoverForm::networkSetup));
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, &UDiscoverForm::showRowMenu);
    // tableDataChanged reads only the top-left cell of each change.
    connect(m_model, &QStandardItemModel::dataChanged, this, &UDiscoverForm::tableDataChanged);
    // A new filter changes which rows count for the all-devices box and for the shown count.
    connect(m_proxy, &CDiscoverFilterModel::filterChanged, this, [this] {
        setAllDevicesCheckBox();
        updateDeviceCount();
    });
    connect(header, &QHeaderView::sectionClicked, this, [view, header](int column) {
        // Clicking the indicated section again reverses the order.
        view->sortByColumn(column, header->sortIndicatorOrder());
    });
}

// Each usable interface is listed in context.usableInterfaces order, with its first IPv4 address
// if it has one. So a combo index and selectedNic point into the same list.
void UDiscoverForm::fillNetworkCombo()
{
    ensureUsableInterfaces();
    NetworkContext& context = networkContext();
    for (const QNetworkInterface& nic : qAsConst(context.usableInterfaces)) {
        QString text = nic.humanReadableName();
        const QList<QHostAddress> addresses = ipv4AddressesOf(nic);
        if (!addresses.isEmpty())
            text += QStringLiteral(" [%1]").arg(addresses.first().toString());
        m_ui->ucomboBoxNetwork->addItem(text + QStringLiteral("   "));
    }
    // The first interface is chosen at start, in both the context and the combo.
    context.selectedNic = 0;
    m_ui->ucomboBoxNetwork->setCurrentIndex(0);
    connect(m_ui->ucomboBoxNetwork, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &UDiscoverForm::changedNicIndex);
}

// networkSetup finds openers by family type, or by kCellinxDialogKey for SB devices whose MAC
// isCellinxMac accepts.
void UDiscoverForm::registerSettingsDialog(const QString& type, SettingsDialogOpener opener)
{
    m_settingsDialogs.insert(type, std::move(opener));
}

// Factory login pairs per family. QV, RORAR and SB share one pair; DEVE, MINI and ISCSI share
// another; any other type gets an empty pair.
QPair<QString, QString> UDiscoverForm::defaultCredentials(const QString& type)
{
    if (type == family::QV || type == family::RORAR || type == family::SB)
        return {QStringLiteral("admin"), QStringLiteral("pelto")};
    if (type == family::ETRO)
        return {QStringLiteral("root"), QStringLiteral("kivu")};
    if (type == family::DEVE || type == family::MINI || type == family::ISCSI)
        return {QStringLiteral("admin"), QStringLiteral("pelto5678")};
    if (type == family::KSR)
        return {QStringLiteral("root"), QStringLiteral("pelto")};
    return {};
}

// Families that share defaults also share one stored pair: RORAR and SB are kept under QV, MINI
// and ISCSI under DEVE. A pair is created from the defaults on first use and returned by
// reference. A caller who changes it changes what later calls for the same group get.
QPair<QString, QString>& UDiscoverForm::familyCredentials(const QString& type)
{
    QString group = type;
    if (type == family::RORAR || type == family::SB)
        group = family::QV;
    else if (type == family::MINI || type == family::ISCSI)
        group = family::DEVE;
    auto entry = m_familyCredentials.find(group);
    if (entry == m_familyCredentials.end())
        entry = m_familyCredentials.insert(group, defaultCredentials(group));
    return *entry;
}

// ---- table ----

void UDiscoverForm::updateTable(QHash<QString, camInfo>* aphashFoundCameras)
{
    // Only the pointer is kept. Every lookup by MAC, count and export reads this hash, so it must
    // outlive the table's use of it.
    m_foundDevices = aphashFoundCameras;
    // The cell indexes point at model items, which clear() deletes. They are emptied together and
    // refilled by updateModel.
    m_macCells.clear();
    m_ipCells.clear();
    m_model->clear();
    updateModel();
    setHorizontalHeaderLabel(); // before the columns are sized: the headers count too

    QTableView* view = m_ui->utableDiscover;
    // Contents set every width first. The fixed widths below then override the model, check, name,
    // thumbnail, IP Conf and Ping columns.
    view->resizeColumnsToContents();
    view->setColumnWidth(ColumnModel, 150);
    view->setColumnWidth(ColumnCheck, 20);
    view->setColumnWidth(ColumnName, 150);
    view->setColumnWidth(ColumnThumbnail, kThumbnailColumnWidth);
    // At least 42 pixels; a wider port ("8080", "65535") or header in the font in use keeps its measured width.
    view->setColumnWidth(ColumnPort, qMax(42, view->columnWidth(ColumnPort)));
    view->setColumnWidth(ColumnIpConf, 70);
    view->setColumnWidth(ColumnPing, 70);

    // These act on the rows just built; columnItemWithIp and cellOfMac find those rows again by IP
    // or MAC.
    setThumbnailVisible(m_ui->uckBoxThumbnail->isChecked());
    setThumbnailMalgn();
    requestUptime();
    getCellinxInfo();

    // Each new result starts sorted by MAC, ascending, with the header's indicator set to match.
    view->horizontalHeader()->setSortIndicator(ColumnMac, Qt::AscendingOrder);
    view->sortByColumn(ColumnMac, Qt::AscendingOrder);
    view->horizontalHeader()->setStretchLastSection(true);
    updateDeviceCount();
    // A scan disables the page, which takes the keyboard focus from it; the table takes it back.
    if (!QApplication::focusWidget() && isEnabled())
        view->setFocus(Qt::OtherFocusReason);
}

void UDiscoverForm::updateDeviceCount()
{
    // total counts every found record; shown counts the rows the filter leaves. 10 found and 4
    // shown reads "4 of 10"; all 10 shown reads "10".
    const int total = m_foundDevices ? m_foundDevices->size() : 0;
    const int shown = m_proxy->rowCount();
    m_ui->ulabelTotalCameraCount->setText(shown == total ? QString::number(total)
                                                         : QStringLiteral("%1 of %2").arg(shown).arg(total));
}

void UDiscoverForm::updateModel()
{
    if (!m_foundDevices)
        return;
    // One row per record, in the hash's iteration order. The visible order comes from the sort in
    // updateTable.
    for (const camInfo& record : qAsConst(*m_foundDevices)) {
        const QList<QStandardItem*> row = deviceRowItems(record);
        m_model->appendRow(row);
        // Keeping the cell rather than a row number lets row() give the cell's row at the time of
        // each lookup.
        m_macCells.insert(record.mac, row.at(ColumnMac));
        // Several records can share an IP, so each IP keeps a list of its IP cells.
        m_ipCells[record.ip].append(row.at(ColumnIp));
    }
}

void UDiscoverForm::setHorizontalHeaderLabel()
{
    m_model->setHorizontalHeaderLabels(deviceTableHeaders());
}

void UDiscoverForm::tableDataChanged(const QModelIndex& topLeft, const QModelIndex& /*bottomRight*/)
{
    switch (topLeft.column()) {
    case ColumnCheck:
        // A check may complete the set, which setAllDevicesCheckBox works out. An uncheck always
        // clears the all-devices box.
        if (m_model->item(topLeft.row(), ColumnCheck)->checkState() == Qt::Checked)
            setAllDevicesCheckBox();
        else
            m_ui->uckBoxAll->setChecked(false);
        break;
    case ColumnNetmask:
    case ColumnGateway:
    case ColumnVersion:
        // When netmask, gateway or version text changes, its column is refitted to the new
        // content.
        m_ui->utableDiscover->resizeColumnToContents(topLeft.column());
        break;
    default:
        break;
    }
}

void UDiscoverForm::clickedAllDevicesCheckBox(bool checked)
{
    // The rows in view: a filter hides the rows the commands are not meant for.
    QList<QStandardItem*> items;
    // Only rows in view are collected, mapped to source items because the check items live in
    // m_model.
    for (int row = 0; row < m_proxy->rowCount(); ++row)
        items << m_model->itemFromIndex(m_proxy->mapToSource(m_proxy->index(row, ColumnCheck)));
    // All items are gathered before any check changes. Each setCheckState emits dataChanged, which
    // reaches tableDataChanged.
    for (QStandardItem* item : qAsConst(items)) {
        if (item && item->isCheckable())
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

void UDiscoverForm::changedTextFilter(const QString& text)
{
    m_proxy->setTextFilter(text);
}

void UDiscoverForm::setAllDevicesCheckBox()
{
    // Rows hidden by the filter or not checkable are skipped, and the loop stops at the first
    // unchecked row. Three rows, one hidden and two checked, give skipped 1 and a checked box. All
    // rows hidden, or no rows at all, leave it unchecked.
    int skipped = 0;
    bool anyUnchecked = false;
    for (int row = 0; row < m_model->rowCount() && !anyUnchecked; ++row) {
        QStandardItem* item = m_model->item(row, ColumnCheck);
        if (!m_proxy->mapFromSource(m_model->index(row, ColumnCheck)).isValid() || !item->isCheckable()) {
            ++skipped;
            continue;
        }
        anyUnchecked = item->checkState() == Qt::Unchecked;
    }
    m_ui->uckBoxAll->setChecked(!anyUnchecked && m_model->rowCount() != skipped);
}

EDeviceCategory UDiscoverForm::getDeviceTypeFromCamType(const QString& asModel, const QString& asType,
                                                        const QString& /*asMac*/)
{
    return deviceCategoryOf(asModel, asType);
}

// Several rows can share an IP; the lowest row number in m_model wins. An unknown IP, or an empty
// list, gives null.
QStandardItem* UDiscoverForm::columnItemWithIp(const QString& asIp, int anColumn)
{
    const auto cells = m_ipCells.constFind(asIp);
    if (cells == m_ipCells.constEnd() || cells->isEmpty())
        return nullptr;
    // The first row in the model's current order.
    int firstRow = cells->first()->row();
    for (const QStandardItem* cell : *cells)
        firstRow = qMin(firstRow, cell->row());
    return m_model->item(firstRow, anColumn);
}

QStandardItem* UDiscoverForm::cellOfMac(const QString& mac, int column) const
{
    // An unknown MAC gives null, as does a column outside the model.
    const QStandardItem* macCell = m_macCells.value(mac);
    return macCell ? m_model->item(macCell->row(), column) : nullptr;
}

// A linear scan of all records. With duplicate IPs the first in the hash's iteration order wins;
// no match gives a default camInfo.
camInfo UDiscoverForm::getCameraFromIP(const QString& ip)
{
    if (!m_foundDevices)
        return {};
    // The whole address must match: 192.168.0.1 is not 192.168.0.10.
    for (const camInfo& record : qAsConst(*m_foundDevices)) {
        if (record.ip == ip)
            return record;
    }
    return {};
}

QStringList UDiscoverForm::checkedMacs() const
{
    // In the order the user sees the rows: the view's sort, through the proxy, in either direction.
    QStringList macs;
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const QModelIndex source = m_proxy->mapToSource(m_proxy->index(row, ColumnCheck));
        const QStandardItem* item = m_model->itemFromIndex(source);
        // Rows hidden by the filter are not in the proxy, so their checks are never counted.
        if (item && item->isCheckable() && item->data(Qt::CheckStateRole).toInt() == Qt::Checked)
            macs << item->data(MacRole).toString();
    }
    return macs;
}

QList<camInfo> UDiscoverForm::devicesInView() const
{
    QList<camInfo> records;
    if (!m_foundDevices)
        return records;
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        // The MAC column's MacRole is the hash key. A row whose MAC is no longer in the hash is
        // left out.
        const auto found = m_foundDevices->constFind(m_proxy->index(row, ColumnMac).data(MacRole).toString());
        if (found != m_foundDevices->constEnd())
            records << *found;
    }
    return records;
}

QString UDiscoverForm::clipboardLine(const camInfo& record)
{
    // Tab-separated fields in the spreadsheet-safe style the CSV export also uses; copyRows adds
    // one line per device.
    return csv::line(deviceFieldTexts(record), csv::Style::SpreadsheetSafe, QLatin1Char('\t'));
}

// ---- keyboard, clipboard and export ----

void UDiscoverForm::setUpKeyboard()
{
    // The event filter lets the form handle copy keys and Return before the view does.
    m_ui->utableDiscover->installEventFilter(this);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        m_ui->ueditFilter->setFocus(Qt::ShortcutFocusReason);
        m_ui->ueditFilter->selectAll();
    });
    connect(m_ui->ueditFilter, &QLineEdit::textChanged, this, &UDiscoverForm::changedTextFilter);
    // Return in the filter goes on to the first row in view, where Return again opens its settings.
    connect(m_ui->ueditFilter, &QLineEdit::returnPressed, this, [this] {
        QTableView* view = m_ui->utableDiscover;
        if (m_proxy->rowCount() == 0)
            return;
        view->setFocus(Qt::OtherFocusReason);
        // The name column of the first row in view becomes current, so Return there reaches
        // eventFilter and opens that row's settings.
        view->setCurrentIndex(m_proxy->index(0, ColumnName));
    });
}

bool UDiscoverForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_ui->utableDiscover || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Compared with the standard Copy sequence, so it matches whatever copy keys the platform
    // uses.
    if (key == QKeySequence::Copy) {
        copyRows();
        return true;
    }
    // The keypad bit is masked out, so the keypad's Enter counts as a bare Enter.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        const QModelIndex current = m_ui->utableDiscover->currentIndex();
        if (current.isValid())
            networkSetup(current.sibling(current.row(), ColumnMac)); // every family's dialog, as a double-click
        // Return is consumed even without a current row, so the view never acts on it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void UDiscoverForm::copyRows()
{
    // Checked rows in view order come first; with none checked, only the current row is copied.
    QStringList macs = checkedMacs();
    if (macs.isEmpty()) {
        const QModelIndex current = m_ui->utableDiscover->currentIndex();
        if (!current.isValid())
            return;
        macs << current.sibling(current.row(), ColumnMac).data(MacRole).toString();
    }
    QString text;
    for (const QString& mac : qAsConst(macs)) {
        // MACs missing from the found records are skipped. If none remain, the clipboard keeps its
        // old content.
        if (m_foundDevices && m_foundDevices->contains(mac))
            text += clipboardLine(m_foundDevices->value(mac)) + QLatin1Char('\n');
    }
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void UDiscoverForm::showRowMenu(const QPoint& position)
{
    QTableView* view = m_ui->utableDiscover;
    const QModelIndex index = view->indexAt(position);
    if (!index.isValid() || !m_foundDevices)
        return;
    // The record is found through the MAC column, because the clicked IP Conf cell may carry an
    // empty MacRole.
    const auto found = m_foundDevices->constFind(index.sibling(index.row(), ColumnMac).data(MacRole).toString());
    if (found == m_foundDevices->constEnd())
        return;
    // The lambdas hold their own copy of the record, so the menu's actions do not read the table
    // again.
    const camInfo record = *found;
    // The clicked row becomes current, so the menu visibly belongs to it.
    view->setCurrentIndex(index);
    QMenu menu(this);
    menu.addAction(tr("Copy IP address"), this, [record] { QGuiApplication::clipboard()->setText(record.ip); });
    menu.addAction(tr("Copy MAC address"), this, [record] { QGuiApplication::clipboard()->setText(record.mac); });
    menu.addAction(tr("Copy row"), this,
                   [record] { QGuiApplication::clipboard()->setText(clipboardLine(record) + QLatin1Char('\n')); });
    menu.exec(view->viewport()->mapToGlobal(position));
}

void UDiscoverForm::clickedExport()
{
    const QString suggested = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                  .filePath(QStringLiteral("devices.csv"));
    // m_exportPathChooser, when set, replaces the file dialog. An empty path means the export was
    // cancelled.
    const QString path = m_exportPathChooser ? m_exportPathChooser(*this)
                                             : QFileDialog::getSaveFileName(this, tr("Export Camera lists"), suggested,
                                                                            tr("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    // Only the rows the filter leaves, in view order.
    const QByteArray content = devicesAsCsv(devicesInView(), csv::Style::SpreadsheetSafe);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed or
    // short write leaves any earlier file as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit())
        return;
    MessageBoxContent box;
    box.icon = QMessageBox::Warning;
    box.title = tr("Export Camera lists");
    box.text = tr("Could not write %1:\n%2").arg(QDir::toNativeSeparators(path), file.errorString());
    // Plain text, so a path with markup characters shows as it is.
    box.textFormat = Qt::PlainText;
    MessageBoxes::exec(box);
}

// ---- commands ----

void UDiscoverForm::clickedSearch()
{
    // The combo index goes out as the scan's family filter: 0 is All, then the families in the
    // order the constructor added them.
    emit notifyDiscoverDevices(m_ui->ucomboBoxDevices->currentIndex());
}

void UDiscoverForm::changedNicIndex(int index)
{
    // The shared context tells later scans which interface to use; the index counts into
    // usableInterfaces, as the combo was filled.
    networkContext().selectedNic = index;
    m_ui->upushBtnSearch->setFocus();
}

void UDiscoverForm::changedDevicesFilter(int /*anIndex*/)
{
    m_ui->upushBtnSearch->setFocus();
}

void UDiscoverForm::restoreLogin()
{
    QSettings settings = pageSettings();
    NetworkContext& context = networkContext();
    context.loginUser = settings.value(QStringLiteral("USERNAME")).toString();
    context.loginPassword = settings.value(QStringLiteral("PASSWORD")).toString();
    // An empty saved user means logged out, whatever password is stored.
    if (!context.loginUser.isEmpty()) {
        m_ui->editUser->setText(context.loginUser);
        showLoggedIn(context.loginUser, QStringLiteral("You logged in as %1"));
    } else {
        m_ui->labelLogin->hide();
        m_ui->upushBtnLogIn->setText(kLogInText);
    }
}

void UDiscoverForm::showLoggedIn(const QString& user, const QString& labelText)
{
    m_ui->editUser->hide();
    m_ui->editPassword->hide();
    m_ui->labelLogin->setText(labelText.arg(user));
    m_ui->labelLogin->show();
    m_ui->upushBtnLogIn->setText(kLogOutText);
}

void UDiscoverForm::showLoggedOut()
{
    m_ui->editUser->clear();
    m_ui->editPassword->clear();
    m_ui->editUser->show();
    m_ui->editPassword->show();
    m_ui->labelLogin->hide();
    m_ui->upushBtnLogIn->setText(kLogInText);
}

void UDiscoverForm::clickedLogin()
{
    // An empty user field blocks both directions. Logging out still works, because the field keeps
    // the logged-in name while hidden.
    if (m_ui->editUser->text().isEmpty()) {
        m_ui->editUser->setFocus();
        return;
    }
    NetworkContext& context = networkContext();
    // Any button text other than kLogInText means someone is logged in, so this click logs out.
    if (m_ui->upushBtnLogIn->text() != kLogInText) {
        context.loginUser.clear();
        context.loginPassword.clear();
        showLoggedOut();
    } else {
        context.loginUser = m_ui->editUser->text();
        context.loginPassword = m_ui->editPassword->text();
        showLoggedIn(context.loginUser, QStringLiteral("You logged in as %1."));
    }
    // The new state, logged in or out, is saved at once, and thumbnails are then refreshed.
    QSettings settings = pageSettings();
    settings.setValue(QStringLiteral("USERNAME"), context.loginUser);
    settings.setValue(QStringLiteral("PASSWORD"), context.loginPassword);
    settings.sync();
    refreshThumbnails();
}

void UDiscoverForm::networkSetup(const QModelIndex& index)
{
    // In the IP Conf column a family without IP configuration has an empty MacRole, so such a cell
    // ends in the not-found branch.
    networkSetup(index.data(MacRole).toString());
}

void UDiscoverForm::networkSetup(const QString& mac)
{
    if (!m_foundDevices || !m_foundDevices->contains(mac)) {
        qDebug() << "Not found camInfo with mac:" << mac;
        return;
    }
    const camInfo record = m_foundDevices->value(mac);
    const QString& type = record.type;

    if (type == family::DEVE || type == family::MINI) {
        // For DEVE and MINI, linkSpeedState 2 shows the speed warning and any other non-zero value
        // ends silently. Only 0 goes on.
        if (record.linkSpeedState == 2) {
            const QString product =
                type == family::DEVE ? QStringLiteral("TessaRin NAS") : QStringLiteral("TessaRin MINI");
            MessageBoxContent box;
            box.icon = QMessageBox::Warning;
            box.styleSheet = MessageBoxes::kCentredParagraphs;
            box.text = product + QStringLiteral(" requires minimum 1Gbps network connection.\nPlease connect to 1Gbps "
                                                "network to continue the configuration.");
            MessageBoxes::exec(box);
            return;
        }
        if (record.linkSpeedState != 0)
            return;
    }
    // Checked before any page or dialog opens, so none of them receives an address that cannot be
    // used.
    if (!deviceaddress::usable(record.ip)) {
        tellAddressNotUsable(record.ip);
        return;
    }
    // PRAVIS devices have no dialog; their web page opens instead.
    if (type == family::PRAVIS) {
        openDevicePage(record);
        return;
    }
    QString dialogKey = type;
    // SB devices whose MAC isCellinxMac accepts use a separate dialog key.
    if (type == family::SB && isCellinxMac(record.mac))
        dialogKey = kCellinxDialogKey;
    const auto opener = m_settingsDialogs.constFind(dialogKey);
    if (opener == m_settingsDialogs.constEnd()) {
        qDebug() << "Cannot setup network:" << type;
        MessageBoxes::information(QStringLiteral("IP Configuration"),
                                  QStringLiteral("This Site cannot set up IP Configuration."));
        return;
    }
    (*opener)(*this, record);
}

void UDiscoverForm::openDevicePage(const camInfo& record)
{
    // Models containing this text open on the fixed port 10080 through openUrl, and only when
    // ipVersion is IPV4 or IPV6. Other models use their webPort through openDevicePage.
    const bool nasPage = record.model.contains(QLatin1String("QVC-T112"));
    if (nasPage && record.ipVersion != QLatin1String("IPV4") && record.ipVersion != QLatin1String("IPV6"))
        return;
    const auto url = nasPage ? deviceaddress::httpUrl(record.ip, QStringLiteral("10080"), QString())
                             : deviceaddress::httpUrl(record.ip, record.webPort, QString());
    if (!url) {
        tellAddressNotUsable(record.ip);
        return;
    }
    if (nasPage)
        hostCommands().openUrl(*url);
    else
        hostCommands().openDevicePage(*url);
}

void UDiscoverForm::pingTest(const QString& ip)
{
    // The text is turned into canonical IPv4 before it reaches the ping console. Text that does
    // not parse is refused with a message.
    const auto address = canonicalIpv4(ip);
    if (!address) {
        tellAddressNotUsable(ip);
        return;
    }
    if (!hostCommands().startPingConsole(*address))
        MessageBoxes::warning(QStringLiteral("Ping"), QStringLiteral("No terminal program was found to run ping in."));
}

void UDiscoverForm::tellAddressNotUsable(const QString& ip)
{
    MessageBoxes::warning(QStringLiteral("Address not usable"), deviceaddress::notUsableText(ip));
}

void UDiscoverForm::runOnSelection(const QString& title, const SelectionAction& action)
{
    // The action receives the checked MACs in view order. A null action, one not set from outside,
    // only logs.
    const QStringList macs = checkedMacs();
    if (macs.isEmpty()) {
        MessageBoxes::information(title, QStringLiteral("Not found selected checkbox."));
        return;
    }
    if (action)
        action(*this, macs);
    else
        qDebug() << title << "is not available in this build";
}

void UDiscoverForm::clickedMultiIpSetting()
{
    runOnSelection(QStringLiteral("Bulk IP assignment"), m_bulkIpAction);
}

void UDiscoverForm::clickedMultiPwSetting()
{
    runOnSelection(QStringLiteral("Bulk password assignment"), m_bulkPasswordAction);
}

void UDiscoverForm::clickedFwUpgrade()
{
    const QStringList macs = checkedMacs();
    if (macs.isEmpty()) {
        MessageBoxes::information(QStringLiteral("FW Upgrade"), QStringLiteral("Not found selected checkbox."));
        return;
    }
    QList<camInfo> selected;
    // A MAC missing from the records, or no records at all, gives a default camInfo for the check.
    for (const QString& mac : macs)
        selected << (m_foundDevices ? m_foundDevices->value(mac) : camInfo());
    // Any problem text stops the upgrade; only a selection without problems reaches
    // m_firmwareAction.
    const QString problem = firmwareSelectionProblem(selected);
    if (!problem.isEmpty()) {
        MessageBoxContent box;
        box.text = problem;
        box.textFormat = Qt::PlainText; // it lists the devices' own model texts
        MessageBoxes::exec(box);
        return;
    }
    if (m_firmwareAction)
        m_firmwareAction(*this, macs);
    else
        qDebug() << "FW Upgrade is not available in this build";
}

void UDiscoverForm::getFwList()
{
    // The listing is a child of the form, so its destructor, which cancels and waits for the
    // thread, runs with the form's. Only entryListed is connected, so the finished signal and its
    // error text go unused here.
    m_ftpListing = new FirmwareFtpListing(this);
    connect(m_ftpListing, &FirmwareFtpListing::entryListed, this, &UDiscoverForm::appendFwList);
    m_ftpListing->start(firmwareServer());
}

void UDiscoverForm::appendFwList(const QString& fileName)
{
    // Names without a platform key, such as files not ending in ".img", are dropped; the rest are
    // filed under their platform.
    if (const auto key = firmwarePlatformKey(fileName))
        m_fwFileTable.insert(*key, fileName);
}
