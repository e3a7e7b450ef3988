/*
 * Runs a bulk password change from a table of devices. fillData lists the chosen devices and maps
 * each supported MAC to its note cell. A click on Change disables the button and shows the
 * progress bar, then checks the form after a short delay. A valid form clears the notes and hands
 * every listed record, with the four form fields, to the PasswordChangeJob, whose per-device notes
 * reach the table through showNote. endRun, called on the job's finished signal or on an early
 * stop, restores the button and hides the progress bar.
 */
#include "bulk/MultiPasswordSetting.h"

#include "discovery/NetworkContext.h"
#include "operations/PasswordRules.h"
#include "ui/ItemRoles.h"
#include "ui/Resources.h"
#include "ui_MultiPasswordSetting.h"

#include <QDebug>
#include <QStandardItemModel>
#include <QTimer>

namespace {
constexpr int kCheckDelayMs = 300;
}

MultiPasswordSetting::MultiPasswordSetting(QWidget* parent)
    : QDialog(parent), m_ui(new Ui::MultiPasswordSetting), m_model(new QStandardItemModel(this))
{
    loadScoutrixResources();
    m_ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":img/qv-window-logo.png")));
    setWindowTitle(QStringLiteral("Bulk Password Assignment"));
    m_ui->uProgressBar->hide();
    m_ui->uLogin->setText(networkContext().loginUser);
    m_ui->uPassword->setText(networkContext().loginPassword);
    m_ui->uTableView->setModel(m_model);
    connect(m_ui->uBtnChange, &QPushButton::clicked, this, &MultiPasswordSetting::clickedPasswordSet);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(&m_job, &PasswordChangeJob::noteChanged, this, &MultiPasswordSetting::showNote);
    connect(&m_job, &PasswordChangeJob::finished, this, &MultiPasswordSetting::endRun);
}

MultiPasswordSetting::~MultiPasswordSetting()
{
    delete m_ui;
}

void MultiPasswordSetting::fillData(const QStringList& macs, const QHash<QString, camInfo>* foundDevices)
{
    // The note map is cleared together with the model, since its cells are deleted with the
    // model's rows and must not be looked up afterwards.
    m_model->clear();
    m_noteCells.clear();
    m_records.clear();
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("MAC Address"), QStringLiteral("IP Address"), QStringLiteral("Note")});
    for (const QString& mac : macs) {
        // MACs with no found record are only logged; they get no row and are not sent to the job.
        if (!foundDevices || !foundDevices->contains(mac)) {
            qDebug() << "Not fonund camInfo from mac:" << mac;
            continue;
        }
        const camInfo record = foundDevices->value(mac);
        const bool supported = PasswordChangeJob::supports(record);
        QList<QStandardItem*> row{new QStandardItem(record.name), new QStandardItem(record.mac),
                                  new QStandardItem(record.ip),
                                  new QStandardItem(supported ? QString() : PasswordChangeJob::kNotSupported)};
        row.first()->setData(record.mac, MacRole);
        for (QStandardItem* item : row)
            item->setEnabled(supported);
        m_model->appendRow(row);
        // Unsupported records are still kept and passed to the job; only their row is greyed out,
        // and no note cell is registered for them.
        m_records << record;
        if (supported)
            m_noteCells.insert(record.mac.toUpper(), row.at(ColumnNote));
    }
    m_ui->uTableView->resizeColumnsToContents();
    m_ui->uTableView->horizontalHeader()->setStretchLastSection(true);
}

void MultiPasswordSetting::stopBusyIndicator()
{
    m_ui->uProgressBar->hide();
}

void MultiPasswordSetting::clickedPasswordSet()
{
    m_ui->uLabelDescription->clear();
    m_ui->uBtnChange->setEnabled(false);
    m_ui->uProgressBar->show();
    // The check runs kCheckDelayMs later from the event loop; the button stays disabled until
    // endRun, so repeated clicks cannot queue a second check.
    QTimer::singleShot(kCheckDelayMs, this, &MultiPasswordSetting::checkPasswordSet);
}

void MultiPasswordSetting::checkPasswordSet()
{
    const auto problem =
        passwordrules::formProblem(m_ui->uLogin->text(), m_ui->uNewPassword->text(), m_ui->uConfirmPassword->text());
    if (problem) {
        m_ui->uLabelDescription->setText(*problem);
        // Focus moves to the new password only for the policy message; other problems leave focus
        // where it is.
        if (*problem == passwordrules::kPolicyText)
            m_ui->uNewPassword->setFocus();
        endRun();
        return;
    }
    for (QStandardItem* cell : qAsConst(m_noteCells))
        cell->setText(QString());
    QTimer::singleShot(0, this, &MultiPasswordSetting::requestUserManagement);
}

void MultiPasswordSetting::requestUserManagement()
{
    m_job.start(m_records, {m_ui->uLogin->text(), m_ui->uPassword->text(), m_ui->uNewPassword->text(),
                            m_ui->uHintEdit->toPlainText()});
    // A job that is not running right after start is not waited on: the run ends here, so the
    // button comes back.
    if (!m_job.isRunning())
        endRun();
}

void MultiPasswordSetting::showNote(const QString& mac, const QString& note)
{
    // Notes for MACs without a registered cell, whether unsupported or unknown, are dropped.
    if (QStandardItem* cell = m_noteCells.value(mac.toUpper()))
        cell->setText(note);
}

void MultiPasswordSetting::endRun()
{
    m_ui->uBtnChange->setEnabled(true);
    stopBusyIndicator();
}
