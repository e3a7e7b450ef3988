/*
 * Edits a network-attached storage appliance from a form. Apply builds a set message on the raw
 * discovery reply kept in m_found, so fillData must run first. The auto-connect button runs a host
 * script for the address in the form. The reserve-space button posts a JSON request whose reply
 * comes back through the manager's finished signal to responseStorageSpaceLimit. The user and
 * password pointers come from the opener and are handed on to the apply step.
 */
#include "settings/iSCSINetworkSetup.h"

#include "discovery/NetworkContext.h"
#include "platform/HostCommands.h"
#include "protocols/NasApplianceMessages.h"
#include "settings/ApplianceSettings.h"
#include "settings/DialogRequests.h"
#include "settings/DialogSupport.h"
#include "settings/NasSendAndCheck.h"
#include "ui/MessageBoxes.h"
#include "ui/Resources.h"
#include "ui_iSCSINetworkSetup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace dialogsupport;

namespace {

const QString kAdjustFail = QStringLiteral("Adjust fail");

void showAdjustFail(const QString& text)
{
    MessageBoxContent box;
    box.icon = QMessageBox::Warning;
    box.title = kAdjustFail;
    box.text = text;
    box.styleSheet = MessageBoxes::kCentredParagraphs;
    MessageBoxes::exec(box);
}

// Maps the "code" member of the reply's error object to a message. Any code outside 5001–5005 gets
// the generic text. So does an error that is not an object or has no numeric code: toObject() is
// then empty and toInt() gives 0, so the text reads "The NAS answered with error code 0."
QString reserveSpaceErrorText(int code)
{
    switch (code) {
    case 5001:
        return QStringLiteral("No Target");
    case 5002:
        return QStringLiteral("Target is not connected to the meridio server");
    case 5003:
        return QStringLiteral("Authentication failed on the meridio server");
    case 5004:
        return QStringLiteral("Failed to set the reserve space for NAS");
    case 5005:
        return QStringLiteral("No NAS to set the reserve space");
    default:
        return QStringLiteral("The NAS answered with error code %1.").arg(code);
    }
}

} // namespace

// The login edits start from the shared network context. fillData later passes the opener's
// credentials to appliance::fill, which may replace them.
iSCSINetworkSetup::iSCSINetworkSetup(QWidget* parent)
    : QDialog(parent), m_ui(new Ui::iSCSINetworkSetup), m_manager(new QNetworkAccessManager(this)),
      m_answerWaitMs(NasSendAndCheck::kAnswerWaitMs)
{
    loadScoutrixResources();
    m_ui->setupUi(this);
    setWindowIcon(QIcon(kWindowIcon));
    connect(m_ui->gotoSite_iSCSI, &QPushButton::clicked, this, &iSCSINetworkSetup::gotoSite);
    connect(m_ui->RadioDHCP_iSCSI, &QRadioButton::clicked, this, &iSCSINetworkSetup::setIPconfig);
    connect(m_ui->RadioStaticIp_iSCSI, &QRadioButton::clicked, this, &iSCSINetworkSetup::setIPconfig);
    connect(m_ui->autoConnectISCSI, &QPushButton::clicked, this, &iSCSINetworkSetup::clickedAutoConnectISCSI);
    connect(m_ui->storageSpaceLimitSend, &QPushButton::clicked, this, &iSCSINetworkSetup::clickedSendStorageSpaceLimit);
    // Every reply of m_manager lands in responseStorageSpaceLimit, so any other request sent
    // through this manager would be read as a reserve-space answer.
    connect(m_manager, &QNetworkAccessManager::finished, this, &iSCSINetworkSetup::responseStorageSpaceLimit);
    setAddressMask({m_ui->IP_iSCSI, m_ui->NetMask_iSCSI, m_ui->Gateway_iSCSI});
    makeApplyTheDefault(this, m_ui->applyChanges_iSCSI);
    m_ui->Username_iSCSI->setText(networkContext().loginUser);
    m_ui->Password_iSCSI->setText(networkContext().loginPassword);
}

iSCSINetworkSetup::~iSCSINetworkSetup()
{
    // Replies still running are aborted with their manager, after the form is gone: they must not reach it.
    disconnect(m_manager, nullptr, this, nullptr);
    delete m_ui;
}

ApplianceFields iSCSINetworkSetup::fields() const
{
    return {m_ui->CamName_iSCSI, m_ui->MAC_iSCSI,     m_ui->RadioDHCP_iSCSI, m_ui->RadioStaticIp_iSCSI, m_ui->IP_iSCSI,
            m_ui->NetMask_iSCSI, m_ui->Gateway_iSCSI, m_ui->Username_iSCSI,  m_ui->Password_iSCSI};
}

// The pointers are kept, not the strings, and go to appliance::apply on Apply. What they point at
// must outlive that click. A null pointer fills the form with empty text.
void iSCSINetworkSetup::fillData(const camInfo& record, QString* user, QString* password)
{
    m_found = record;
    m_user = user;
    m_password = password;
    appliance::fill(fields(), record, user ? *user : QString(), password ? *password : QString());
    m_ui->meridioID->setEnabled(false);
    // Runs after the fill so the enabled state of the address edits follows the DHCP or static
    // radio that was just loaded.
    setIPconfig();
}

void iSCSINetworkSetup::setIPconfig()
{
    appliance::setIpConfig(fields());
}

void iSCSINetworkSetup::gotoSite()
{
    openWebsite(this, m_ui->IP_iSCSI->text(), m_found.webPort);
}

void iSCSINetworkSetup::on_Cancel_iSCSI_clicked()
{
    close();
}

void iSCSINetworkSetup::on_applyChanges_iSCSI_clicked()
{
    // Called by appliance::apply with the form's values. Returning nullopt, after warnTooLong
    // reports a field too long, stops before anything is sent. The message reuses
    // m_found.rawReply, so it depends on fillData having stored a record.
    const auto build = [&](const appliance::ApplyRequest& request) -> std::optional<QByteArray> {
        const nasproto::ApplianceAddress address{request.dhcp, request.ip, request.netmask, request.gateway};
        if (warnTooLong(nasproto::applianceAddressTooLong(address)))
            return std::nullopt;
        return nasproto::buildApplianceSetMessage(m_found.rawReply, {request.user, request.password}, address);
    };
    // The dialog closes only when apply reports success. The wait for an answer is m_answerWaitMs,
    // which tests can shorten.
    if (appliance::apply(this, fields(), m_user, m_password, build, m_answerWaitMs))
        close();
}

void iSCSINetworkSetup::clickedAutoConnectISCSI()
{
    using ScriptStart = IHostCommands::ScriptStart;
    // A started script needs no message. A missing script and a script that failed to start get
    // different texts, and both name the script path.
    const ScriptStart started = hostCommands().startNasConnectScript(plainAddress(m_ui->IP_iSCSI->text()));
    if (started == ScriptStart::Started)
        return;
    MessageBoxContent box;
    box.icon = QMessageBox::Warning;
    box.title = QStringLiteral("Add NAS to the Windows");
    box.text = started == ScriptStart::Missing
                   ? QStringLiteral("The NAS connection script is missing. It belongs beside the program: %1")
                         .arg(IHostCommands::nasConnectScriptPath())
                   : QStringLiteral("The NAS connection script could not be started: %1")
                         .arg(IHostCommands::nasConnectScriptPath());
    // Plain text keeps the script path from being read as markup.
    box.textFormat = Qt::PlainText;
    box.windowIcon = QIcon(kBoxWindowIcon);
    MessageBoxes::exec(box);
}

// QJsonObject keeps its keys sorted, so for the password "abc" the compact body is
// {"method":"setAdminPassword","params":[{"encryption":false,"password":"abc"}],"service":…}. The
// params member is an array holding one object.
QByteArray iSCSINetworkSetup::storageSpaceLimitBody(const QString& serverPassword)
{
    const QJsonObject params{{QStringLiteral("password"), serverPassword}, {QStringLiteral("encryption"), false}};
    const QJsonObject body{{QStringLiteral("service"), QStringLiteral("Meridio")},
                           {QStringLiteral("method"), QStringLiteral("setAdminPassword")},
                           {QStringLiteral("params"), QJsonArray{params}}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

void iSCSINetworkSetup::clickedSendStorageSpaceLimit()
{
    // The form's user and password go into the URL. The address is taken from the IP edit through
    // plainAddress, not from m_found.
    const QUrl url =
        dialogrequests::withCredentials(QUrl(QStringLiteral("http://%1/rpc").arg(plainAddress(m_ui->IP_iSCSI->text()))),
                                        m_ui->Username_iSCSI->text(), m_ui->Password_iSCSI->text());
    QNetworkRequest request = dialogrequests::request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("X-Requested-With", "XMLHttpRequest");
    m_manager->post(request, storageSpaceLimitBody(m_ui->meridioPW->text()));
    // The button stays disabled until the reply slot runs, so the button can start only one
    // request at a time.
    m_ui->storageSpaceLimitSend->setEnabled(false);
}

void iSCSINetworkSetup::responseStorageSpaceLimit(QNetworkReply* reply)
{
    // Scheduled first so that the reply is freed on every return path below.
    reply->deleteLater();
    // Re-enabled before any early return, so a failed request does not leave the button dead.
    m_ui->storageSpaceLimitSend->setEnabled(true);
    const QString failure = dialogrequests::failureOf(reply);
    if (!failure.isEmpty()) {
        showAdjustFail(QStringLiteral("The request failed: %1.").arg(failure));
        return;
    }
    QByteArray body = reply->readAll();
    // The body is cut at its first NUL byte, so a reply padded with NULs still parses as JSON.
    const int zero = body.indexOf('\0');
    if (zero >= 0)
        body.truncate(zero);
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        showAdjustFail(QStringLiteral("The NAS's answer could not be read."));
        return;
    }
    const QJsonObject answer = document.object();
    // A reply without an "error" member counts as a failure, whatever else it holds.
    if (!answer.contains(QStringLiteral("error"))) {
        showAdjustFail(QStringLiteral("The NAS's answer carried no result."));
        return;
    }
    const QJsonValue error = answer.value(QStringLiteral("error"));
    // A null error means success. Any other value is taken as an error object and its code is
    // shown.
    if (error.isNull()) {
        MessageBoxContent box;
        box.text = QStringLiteral("Adjust complete");
        box.styleSheet = MessageBoxes::kCentredParagraphs;
        MessageBoxes::exec(box);
        return;
    }
    showAdjustFail(reserveSpaceErrorText(error.toObject().value(QStringLiteral("code")).toInt()));
}
