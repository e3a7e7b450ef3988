/*
 * Drives each device family's network settings dialog offscreen and checks what it shows, asks,
 * refuses and sends. initTestCase installs the hooks once: recorded host commands, an empty list
 * of local addresses, an interface with no address, and a message box interceptor that collects
 * every box in m_boxes and answers with m_answer. init resets that state for each case, and
 * cleanup requires every window to be gone and no busy cursor to be left. filledDialog builds any
 * family from one loopback record. HTTP traffic goes to a LoopbackHttpServer, and the Cellinx
 * dialog gets FakeCellinxClient, whose calls land in m_cellinx.
 */
#include "LoopbackHttpServer.h"
#include "discovery/NetworkContext.h"
#include "platform/FakeHostCommands.h"
#include "sdk/CellinxClient.h"
#include "settings/BeesNetworkSetup.h"
#include "settings/CellinxSettingDialog.h"
#include "settings/DialogSupport.h"
#include "settings/EtroNetworkSetup.h"
#include "settings/HitronNetworkSetup.h"
#include "settings/NetworkSetup.h"
#include "settings/iSCSINetworkSetup.h"
#include "settings/qvNetworkSetup.h"
#include "settings/sbNetworkSetup.h"
#include "settings/tvtNetworkSetup.h"
#include "ui/MessageBoxes.h"

#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>
#include <vector>

namespace {

// Stands in for the Cellinx client library: records what the dialog hands it.
class FakeCellinxClient final : public ICellinxClient
{
public:
    // Kept by the test, not by the client. The dialog owns and destroys the client, so the log
    // must still be readable afterwards to show that release was called once.
    struct Log
    {
        QStringList calls;         // "init", "setNetwork", "search 1 0", "fetch", "release"
        QList<QByteArray> records; // every network record handed to setNetwork
        int setNetworkResult = 0;  // 0: the camera took the change
    };

    explicit FakeCellinxClient(Log* log) : m_log(log) {}

    bool init() override
    {
        m_log->calls << QStringLiteral("init");
        return true;
    }
    void version(CellinxVersion*) override { m_log->calls << QStringLiteral("version"); }
    // Reports one device found whatever the mode; the accepted Cellinx path then asks for it with
    // fetch, as cellinxSetNetwork checks.
    int search(int mode, int reserved) override
    {
        m_log->calls << QStringLiteral("search %1 %2").arg(mode).arg(reserved);
        return 1;
    }
    int fetch(CellinxCamera*) override
    {
        m_log->calls << QStringLiteral("fetch");
        return 0;
    }
    // Keeps each record whole so the test can check its bytes, and returns the result chosen for
    // the case; anything but 0 is treated by the dialog as refused.
    int setNetwork(const QByteArray& networkRecord) override
    {
        m_log->calls << QStringLiteral("setNetwork");
        m_log->records << networkRecord;
        return m_log->setNetworkResult;
    }
    void release() override { m_log->calls << QStringLiteral("release"); }

private:
    Log* m_log;
};

// A password whose characters a URL carries only percent-encoded; "%41" must reach the device as typed, not as "A".
const QString kAwkwardPassword = QStringLiteral("p@ss:/w%41");
// Head of the TVT validation box; tvtValidation compares the full text to this head followed by
// the expected lines.
const QString kImproperHead = QStringLiteral("<p>Improper configurations for the following settings: \n\n</p>");
// A function, not a constant: the text it builds on belongs to another translation unit.
QString notSentText()
{
    return QStringLiteral("Nothing reached the device: ") + dialogsupport::kNoAddressToSendFrom;
}

} // namespace

// The settings dialogs of every family offscreen. No datagram can leave: no local address is offered to send from
// and the chosen interface has none. What a dialog asks over HTTP goes to a server on 127.0.0.1.
class TestFamilyDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void returnPressesOnlyApply_data();
    void returnPressesOnlyApply();
    void factoryResetAsksFirst_data();
    void factoryResetAsksFirst();
    void hitronFactoryReset_data();
    void hitronFactoryReset();

    void destroyedWithRequestInFlight_data();
    void destroyedWithRequestInFlight();

    void hitronProbe_data();
    void hitronProbe();
    void hitronDhcpApply_data();
    void hitronDhcpApply();
    void hitronRebootOverCgiWithoutAnswer();
    void hitronStaticApply_data();
    void hitronStaticApply();

    void beesVolumePanel_data();
    void beesVolumePanel();
    void beesRegistrationPanel_data();
    void beesRegistrationPanel();
    void beesApply_data();
    void beesApply();

    void rackPasswordBodyIsJson();
    void rackReserveSpace_data();
    void rackReserveSpace();
    void rackConnectScript_data();
    void rackConnectScript();

    void cellinxRefusesBeforeSending_data();
    void cellinxRefusesBeforeSending();
    void cellinxSetNetwork_data();
    void cellinxSetNetwork();

    void tvtValidation_data();
    void tvtValidation();
    void tvtApplyRefuses_data();
    void tvtApplyRefuses();
    void tvtReboot_data();
    void tvtReboot();

    void etroNetworkQuery_data();
    void etroNetworkQuery();
    void etroEditedLoginStaysWithThePage();
    void etroApplyOverHttp_data();
    void etroApplyOverHttp();

    void binaryDialogKeepsWhatDiscoveryReported();

private:
    camInfo loopbackRecord() const;
    std::unique_ptr<QDialog> filledDialog(const QString& kind);
    static std::unique_ptr<LoopbackHttpServer> port80Server();
    QStringList boxTitles() const;
    static void letStrayRequestsArrive();
    // Looks the widget up by object name among all descendants; the names are those of the
    // dialogs' forms.
    template <typename T> T* child(QWidget* parent, const QString& name) { return parent->findChild<T*>(name); }

    FakeHostCommands m_host;
    // Every box the interceptor saw, in the order the boxes were shown.
    QList<MessageBoxContent> m_boxes;
    QMessageBox::StandardButton m_answer = QMessageBox::Ok; // the answer to a question box
    // Stays empty. It is handed to dialogsupport so that no local address is offered to send from.
    QList<QHostAddress> m_noAddresses;
    camInfo m_record; // the record a dialog that keeps a pointer was filled with
    QString m_user;   // the opener's credentials for the dialogs that take them by pointer
    QString m_password;
    // Filled by FakeCellinxClient through a pointer, so it outlives the dialog that owns the
    // client.
    FakeCellinxClient::Log m_cellinx;
    // Owned here so that it lives as long as the dialog it answers; cleanup drops it only after
    // every window is gone.
    std::unique_ptr<LoopbackHttpServer> m_server;
};

void TestFamilyDialogs::initTestCase()
{
    // Without these two lines, a system proxy could take the requests meant for the server on
    // 127.0.0.1.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // Opening a web page or starting the NAS script is recorded in m_host.calls instead of being
    // run.
    setHostCommandsForTesting(&m_host);
    dialogsupport::setLocalAddressesForTesting(&m_noAddresses);
    networkContext().usableInterfaces = {QNetworkInterface()}; // the chosen interface has no address
    // Returns m_answer only if the box offers that button, otherwise Ok. So a Yes meant for a
    // question does not change how an information box is closed.
    MessageBoxes::setInterceptor([this](const MessageBoxContent& box) {
        m_boxes << box;
        return box.buttons.testFlag(m_answer) ? m_answer : QMessageBox::Ok;
    });
}

void TestFamilyDialogs::init()
{
    // Each case starts with no boxes, no host calls, the script reported as started, Ok as the
    // answer, a fresh Cellinx log whose setNetwork succeeds, and the credentials admin and pelto.
    // Some dialogs write back into m_user and m_password, so these must be reset.
    m_boxes.clear();
    m_host.calls.clear();
    m_host.nasScriptResult = IHostCommands::ScriptStart::Started;
    m_answer = QMessageBox::Ok;
    m_cellinx = FakeCellinxClient::Log();
    m_user = QStringLiteral("admin");
    m_password = QStringLiteral("pelto");
}

void TestFamilyDialogs::cleanup()
{
    // Waits, processing events, until no top-level widget is left. A dialog or box that a test
    // left open then fails here instead of disturbing the next case.
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    m_server.reset();
    // A busy cursor still set here means a dialog did not restore it on some path.
    QVERIFY(!QApplication::overrideCursor());
}

void TestFamilyDialogs::cleanupTestCase()
{
    // Undoes the hooks from initTestCase so nothing points at this object once it is gone.
    MessageBoxes::clearInterceptor();
    dialogsupport::setLocalAddressesForTesting(nullptr);
    setHostCommandsForTesting(nullptr);
}

camInfo TestFamilyDialogs::loopbackRecord() const
{
    camInfo record;
    record.name = QStringLiteral("Lobby east");
    record.model = QStringLiteral("DEVE-4");
    record.mac = QStringLiteral("00:1C:27:AA:BB:CC");
    record.ip = QStringLiteral("127.0.0.1");
    record.netmask = QStringLiteral("255.0.0.0");
    record.gateway = QStringLiteral("127.0.0.1");
    record.dhcp = QStringLiteral("false");
    record.webPort = QStringLiteral("80");
    record.httpPort = QStringLiteral("80");
    return record;
}

std::unique_ptr<LoopbackHttpServer> TestFamilyDialogs::port80Server()
{
    // Binding port 80 can fail where the process lacks the right to it. Callers then skip, or, for
    // the Etro dialog, carry on without a server.
    auto server = std::make_unique<LoopbackHttpServer>(80);
    if (!server->isListening())
        return nullptr;
    return server;
}

QStringList TestFamilyDialogs::boxTitles() const
{
    QStringList titles;
    for (const MessageBoxContent& box : m_boxes)
        titles << box.title;
    return titles;
}

// Before a test says that no request reached the server: one the dialog had sent would arrive within this wait.
void TestFamilyDialogs::letStrayRequestsArrive()
{
    QTest::qWait(100);
}

// A static device on 127.0.0.1, filled as the device list page fills each dialog.
std::unique_ptr<QDialog> TestFamilyDialogs::filledDialog(const QString& kind)
{
    // Kept in the member because the Cellinx and TVT dialogs are filled with a pointer to the
    // record.
    m_record = loopbackRecord();
    if (kind == QLatin1String("NetworkSetup")) {
        auto dialog = std::make_unique<NetworkSetup>();
        dialog->fillData(m_record, m_user, m_password, QStringLiteral("2.6.0821"));
        return dialog;
    }
    if (kind == QLatin1String("qvNetworkSetup")) {
        auto dialog = std::make_unique<qvNetworkSetup>(5);
        // Sets both pauses to 1 so the test does not wait out the real timings.
        dialog->setPausesForTesting(1, 1);
        dialog->fillData(m_record, m_user, m_password);
        return dialog;
    }
    if (kind == QLatin1String("sbNetworkSetup")) {
        auto dialog = std::make_unique<sbNetworkSetup>();
        // Shortens how long the dialog waits for an answer, so a send that gets no reply ends
        // quickly.
        dialog->setAnswerWaitForTesting(1);
        dialog->fillData(m_record, m_user, m_password);
        return dialog;
    }
    if (kind == QLatin1String("EtroNetworkSetup")) {
        // Its requests always go to port 80 of the record's address; without a server there they are refused.
        m_server = port80Server();
        if (m_server)
            m_server->answers["/config/network.cgi"] = {200, "OK"};
        auto dialog = std::make_unique<EtroNetworkSetup>();
        dialog->setPausesForTesting(1, 1);
        // Pointers to the opener's credentials: edits made in the dialog reach m_user and
        // m_password, as etroEditedLoginStaysWithThePage shows.
        dialog->fillData(m_record, &m_user, &m_password);
        return dialog;
    }
    if (kind == QLatin1String("HitronNetworkSetup")) {
        m_server = std::make_unique<LoopbackHttpServer>(); // no CGI: the probe gets 404
        // The probe goes to the port in the record, here the server's own port, and meets a 404
        // there.
        m_record.webPort = m_server->port();
        auto dialog = std::make_unique<HitronNetworkSetup>();
        dialog->fillData(m_record);
        return dialog;
    }
    if (kind == QLatin1String("BeesNetworkSetup")) {
        // A reported disk class shows the volume panel instead of the registration panel.
        m_record.deviceClass = QStringLiteral("HDD-1");
        auto dialog = std::make_unique<BeesNetworkSetup>();
        dialog->setAnswerWaitForTesting(1);
        dialog->fillData(m_record, &m_user, &m_password);
        return dialog;
    }
    if (kind == QLatin1String("iSCSINetworkSetup")) {
        auto dialog = std::make_unique<iSCSINetworkSetup>();
        dialog->setAnswerWaitForTesting(1);
        dialog->fillData(m_record, &m_user, &m_password);
        return dialog;
    }
    if (kind == QLatin1String("CellinxSettingDialog")) {
        m_record.dhcp = QStringLiteral("STATIC");
        // The dialog takes ownership of the fake client; the client's calls still land in
        // m_cellinx, which outlives the dialog.
        auto dialog = std::make_unique<CellinxSettingDialog>(std::make_unique<FakeCellinxClient>(&m_cellinx));
        dialog->setCloseDelayForTesting(1);
        dialog->fillData(&m_record);
        // An ID is filled in because an empty ID is refused, as cellinxRefusesBeforeSending shows.
        child<QLineEdit>(dialog.get(), QStringLiteral("RootID"))->setText(QStringLiteral("root"));
        return dialog;
    }
    if (kind == QLatin1String("tvtNetworkSetup")) {
        auto dialog = std::make_unique<tvtNetworkSetup>();
        dialog->fillData(&m_record);
        return dialog;
    }
    // An unknown kind yields no dialog.
    return nullptr;
}

// Each case names the dialog kind, the object name of its IP edit and that of its Apply button,
// since these names differ by family.
void TestFamilyDialogs::returnPressesOnlyApply_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("ipEdit");
    QTest::addColumn<QString>("apply");
    QTest::newRow("text") << "NetworkSetup"
                          << "ipAddress"
                          << "applyButton";
    QTest::newRow("binary") << "qvNetworkSetup"
                            << "IP"
                            << "applyChanges";
    QTest::newRow("SB") << "sbNetworkSetup"
                        << "IP"
                        << "applyChanges";
    QTest::newRow("Etrovision") << "EtroNetworkSetup"
                                << "IP"
                                << "applyChanges";
    QTest::newRow("Hitron") << "HitronNetworkSetup"
                            << "IP"
                            << "applyChanges";
    QTest::newRow("NAS") << "BeesNetworkSetup"
                         << "IP_BEES"
                         << "applyChanges_BEES";
    QTest::newRow("NAS RACK") << "iSCSINetworkSetup"
                              << "IP_iSCSI"
                              << "applyChanges_iSCSI";
    QTest::newRow("Cellinx") << "CellinxSettingDialog"
                             << "IP"
                             << "pBtnApply";
    QTest::newRow("TVT") << "tvtNetworkSetup"
                         << "IP_TVT"
                         << "applyChanges_TVT";
}

// Return must press only Apply. Apply is the dialog's one default button, Return on any other
// focused button clicks nothing, and Return in the IP edit clicks Apply once. No web page may be
// opened along the way.
void TestFamilyDialogs::returnPressesOnlyApply()
{
    QFETCH(QString, kind);
    QFETCH(QString, ipEdit);
    QFETCH(QString, apply);
    const std::unique_ptr<QDialog> dialog = filledDialog(kind);
    QVERIFY(dialog);
    dialog->show();
    QTRY_VERIFY(dialog->isEnabled()); // the Hitron dialog probes its CGI first
    auto* applyButton = child<QPushButton>(dialog.get(), apply);
    QVERIFY(applyButton);
    // All push buttons of the dialog, nested ones included; each gets a spy at the same index in
    // clicks.
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    std::vector<std::unique_ptr<QSignalSpy>> clicks;
    for (QPushButton* button : buttons) {
        // The default flag must be set on Apply and on no other button; a failure names the
        // offending button.
        QVERIFY2(button->isDefault() == (button == applyButton), qPrintable(button->objectName()));
        clicks.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
    }
    // A button that has the focus does not take Return for itself either (a push button acts on the press). Apply is
    // out of sight meanwhile, so the key ends there.
    applyButton->hide();
    for (QPushButton* button : buttons) {
        // Disabled buttons take no keys, so they are skipped.
        if (button != applyButton && button->isEnabled())
            QTest::keyPress(button, Qt::Key_Return);
    }
    applyButton->show();
    // Not one click so far, whether on Apply or anywhere else.
    for (int i = 0; i < buttons.size(); ++i)
        QVERIFY2(clicks.at(size_t(i))->isEmpty(), qPrintable(buttons.at(i)->objectName()));

    auto* ip = child<QLineEdit>(dialog.get(), ipEdit);
    QVERIFY(ip);
    QVERIFY(ip->isEnabled());

    // Only the press: Return acts on it, and an accepted Cellinx change has disabled the dialog before the release.
    QTest::keyPress(ip, Qt::Key_Return);

    for (int i = 0; i < buttons.size(); ++i) {
        // Exactly one click on Apply and none anywhere else.
        const int expected = buttons.at(i) == applyButton ? 1 : 0;
        QVERIFY2(clicks.at(size_t(i))->count() == expected, qPrintable(buttons.at(i)->objectName()));
    }
    QCOMPARE(m_host.calls, QStringList()); // no web page was opened
    dialog->close();
}

// After the question, later lists the titles of the boxes that follow it: none when the user says
// No, and Not Sent after Yes.
void TestFamilyDialogs::factoryResetAsksFirst_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("later");
    // Nothing can leave here, so a reset the user wanted ends in "Not Sent".
    QTest::newRow("SB, No") << "sbNetworkSetup"
                            << "factoryDefault" << int(QMessageBox::No) << QStringList();
    QTest::newRow("SB, Yes") << "sbNetworkSetup"
                             << "factoryDefault" << int(QMessageBox::Yes) << QStringList{"Not Sent"};
    QTest::newRow("TVT, No") << "tvtNetworkSetup"
                             << "reset_TVT" << int(QMessageBox::No) << QStringList();
    QTest::newRow("TVT, Yes") << "tvtNetworkSetup"
                              << "reset_TVT" << int(QMessageBox::Yes) << QStringList{"Not Sent"};
}

// The factory reset must ask first, with a plain-text Yes/No question that defaults to No and
// names the device and its MAC. Whatever the answer, the dialog stays open.
void TestFamilyDialogs::factoryResetAsksFirst()
{
    QFETCH(QString, kind);
    QFETCH(QString, button);
    QFETCH(int, answer);
    m_answer = QMessageBox::StandardButton(answer);
    const std::unique_ptr<QDialog> dialog = filledDialog(kind);
    dialog->show();
    child<QPushButton>(dialog.get(), button)->click();
    QVERIFY(!m_boxes.isEmpty());
    // Taken out of the list so that boxTitles covers only the boxes shown after the question.
    const MessageBoxContent question = m_boxes.takeFirst();
    QCOMPARE(question.icon, QMessageBox::Question);
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(question.defaultButton, QMessageBox::No);
    QCOMPARE(question.textFormat, Qt::PlainText);
    QVERIFY2(question.text.contains(m_record.name), qPrintable(question.text));
    QVERIFY2(question.text.contains(m_record.mac), qPrintable(question.text));
    QTEST(boxTitles(), "later");
    QVERIFY(dialog->isVisible());
    dialog->close();
}

// Each case sets the answer to the question, the HTTP status and body of the reset page, the
// expected outcome text, and whether the dialog closes.
void TestFamilyDialogs::hitronFactoryReset_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("result"); // the second box's text, or what its text must contain
    QTest::addColumn<bool>("closed");
    QTest::newRow("No") << int(QMessageBox::No) << 200 << QByteArray("res=200") << QString() << false;
    QTest::newRow("Yes, confirmed") << int(QMessageBox::Yes) << 200 << QByteArray("res=200")
                                    << "<h3>Success to restore\n</h3><h3>Device will restart</h3>" << true;
    QTest::newRow("Yes, HTTP 500") << int(QMessageBox::Yes) << 500 << QByteArray("res=200") << "HTTP 500" << false;
    QTest::newRow("Yes, body res=500") << int(QMessageBox::Yes) << 200 << QByteArray("res=500")
                                       << "the device did not confirm the reset" << false;
}

void TestFamilyDialogs::hitronFactoryReset()
{
    QFETCH(int, answer);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, result);
    QFETCH(bool, closed);
    // The reset always goes to port 80 of the address in the IP edit.
    m_server = port80Server();
    if (!m_server)
        QSKIP("127.0.0.1:80 cannot be bound here");
    // A res=200 probe marks the device as CGI-capable, which enables the reset button.
    m_server->answers["/system/network.php"] = {200, "res=200"};
    // The reset page answers with this case's status and body.
    m_server->answers["/system/default.php"] = {status, body, false, true};
    m_answer = QMessageBox::StandardButton(answer);

    HitronNetworkSetup dialog;
    camInfo record = loopbackRecord();
    dialog.fillData(record);
    dialog.show();
    QTRY_VERIFY(dialog.isEnabled());
    QVERIFY(dialog.cgiCapable());
    // The reset carries these typed credentials, not the opener's; the awkward password must
    // arrive unchanged in the Basic header.
    child<QLineEdit>(&dialog, "Username")->setText("installer");
    child<QLineEdit>(&dialog, "Password")->setText(kAwkwardPassword);
    auto* reset = child<QPushButton>(&dialog, "factoryDefault");
    QVERIFY(reset->isEnabled());
    reset->click();

    QVERIFY(!m_boxes.isEmpty());
    const MessageBoxContent question = m_boxes.takeFirst();
    QCOMPARE(question.icon, QMessageBox::Question);
    QVERIFY2(question.text.contains(record.name), qPrintable(question.text));
    QVERIFY2(question.text.contains(record.mac), qPrintable(question.text));
    // On No, no further box appears and only the probe has reached the server.
    if (answer == QMessageBox::No) {
        QVERIFY(m_boxes.isEmpty());
        letStrayRequestsArrive();
        QCOMPARE(m_server->targets(), QList<QByteArray>{"/system/network.php?app=get"});
        QVERIFY(dialog.isVisible());
        dialog.close();
        return;
    }
    // On Yes, the question was already taken out above, so the one box left is the outcome.
    QCOMPARE(m_boxes.size(), 1);
    const LoopbackHttpServer::Request request = m_server->requests.last();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.target, QByteArray("/system/default.php"));
    QCOMPARE(request.authorization, LoopbackHttpServer::basic("installer", kAwkwardPassword));
    const MessageBoxContent outcome = m_boxes.first();
    // Success is an information box with the exact text, and the dialog closes. An HTTP error, or
    // a body without res=200, gives a warning naming the cause, and the dialog stays open and
    // enabled.
    if (closed) {
        QCOMPARE(outcome.icon, QMessageBox::Information);
        QCOMPARE(outcome.text, result);
        QVERIFY(!dialog.isVisible());
    } else {
        QCOMPARE(outcome.icon, QMessageBox::Warning);
        QVERIFY2(outcome.text.contains(result), qPrintable(outcome.text));
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.isEnabled());
        dialog.close();
    }
}

// Three dialogs whose requests are held unanswered: the Hitron probe, the TVT reboot and the NAS
// RACK reserve-space call.
void TestFamilyDialogs::destroyedWithRequestInFlight_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("Hitron probe") << "HitronNetworkSetup";
    QTest::newRow("TVT reboot") << "tvtNetworkSetup";
    QTest::newRow("NAS RACK reserve space") << "iSCSINetworkSetup";
}

// The page destroys a dialog whose request has not been answered: the reply ends with the dialog and reaches
// nothing of it.
void TestFamilyDialogs::destroyedWithRequestInFlight()
{
    QFETCH(QString, kind);
    // The third field keeps the server silent, as in the no-answer cases elsewhere, so the request
    // stays open until the dialog is destroyed.
    const LoopbackHttpServer::Answer never{200, QByteArray(), true};
    m_record = loopbackRecord();
    std::unique_ptr<QDialog> dialog;
    if (kind == QLatin1String("HitronNetworkSetup")) {
        m_server = std::make_unique<LoopbackHttpServer>();
        m_server->answers["/system/network.php"] = never;
        m_record.webPort = m_server->port();
        auto hitron = std::make_unique<HitronNetworkSetup>();
        hitron->fillData(m_record);
        dialog = std::move(hitron);
        // The Hitron probe starts by itself once the dialog is filled and shown; the other two
        // start from a button.
        dialog->show();
    } else if (kind == QLatin1String("tvtNetworkSetup")) {
        m_server = std::make_unique<LoopbackHttpServer>();
        m_server->answers["/Reboot"] = never;
        m_record.webPort = m_server->port();
        auto tvt = std::make_unique<tvtNetworkSetup>();
        tvt->fillData(&m_record);
        dialog = std::move(tvt);
        dialog->show();
        child<QPushButton>(dialog.get(), "reboot_TVT")->click();
    } else {
        m_server = port80Server();
        if (!m_server)
            QSKIP("127.0.0.1:80 cannot be bound here");
        m_server->answers["/rpc"] = never;
        dialog = filledDialog(kind);
        dialog->show();
        child<QPushButton>(dialog.get(), "storageSpaceLimitSend")->click();
    }
    // Waits until the server holds the request, so the dialog is destroyed while the request is
    // truly in flight.
    QTRY_VERIFY(!m_server->requests.isEmpty());
    // The Hitron and TVT dialogs show a busy cursor while they wait; the reserve-space call is not
    // required to.
    QVERIFY(QApplication::overrideCursor() || kind == QLatin1String("iSCSINetworkSetup"));
    dialog.reset();
    letStrayRequestsArrive();
    // No box and no busy cursor afterwards: nothing of the destroyed dialog was reached by the
    // abandoned request.
    QVERIFY(m_boxes.isEmpty());
    QVERIFY(!QApplication::overrideCursor());
}

void TestFamilyDialogs::hitronProbe_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("cgi");
    const QString network = QStringLiteral("/system/network.php?app=get");
    // RES=200 counts as found, and so does res=200 followed by a line feed from setup.cgi.
    // res=404, HTTP 500 and silence leave the device UDP-only.
    QTest::newRow("status in upper case") << "Dome" << network << 200 << QByteArray("RES=200") << false << true;
    // The RKHD-16 name sends the probe to setup.cgi instead of network.php.
    QTest::newRow("RKHD asks setup.cgi") << "RKHD-16"
                                         << "/setup.cgi" << 200 << QByteArray("res=200\n") << false << true;
    QTest::newRow("no status") << "Dome" << network << 200 << QByteArray("res=404") << false << false;
    QTest::newRow("HTTP error") << "Dome" << network << 500 << QByteArray("res=200") << false << false;
    QTest::newRow("no answer") << "Dome" << network << 200 << QByteArray() << true << false;
}

void TestFamilyDialogs::hitronProbe()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, silent);
    QFETCH(bool, cgi);
    m_server = std::make_unique<LoopbackHttpServer>();
    m_server->answers[path.toLatin1()] = {status, body, silent};

    HitronNetworkSetup dialog;
    dialog.setTimeScaleForTesting(silent ? 0.1 : 1.0); // an answered probe never waits for the timer
    camInfo record = loopbackRecord();
    record.name = name;
    record.dhcp = QStringLiteral("true");
    record.webPort = m_server->port();
    dialog.fillData(record);
    // The probe begins inside fillData: the dialog is in CgiProbe and disabled even before it is
    // shown.
    QCOMPARE(dialog.step(), int(HitronNetworkSetup::CgiProbe));
    QVERIFY(!dialog.isEnabled());
    dialog.show();
    // Back to Idle once the probe is answered or times out, with the dialog enabled and the cursor
    // restored.
    QTRY_COMPARE(dialog.step(), int(HitronNetworkSetup::Idle));
    QVERIFY(dialog.isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    // The first request is the probe, on the path this case expects.
    QTRY_COMPARE(m_server->targets().value(0), path.toLatin1());
    QCOMPARE(dialog.cgiCapable(), cgi);
    // The DHCP choice, the login edits, the web page button and factory reset exist only for a CGI
    // device.
    QCOMPARE(child<QRadioButton>(&dialog, "RadioDHCP")->isVisible(), cgi);
    QCOMPARE(child<QLineEdit>(&dialog, "Username")->isVisible(), cgi);
    QCOMPARE(child<QLineEdit>(&dialog, "Password")->isVisible(), cgi);
    QCOMPARE(child<QPushButton>(&dialog, "gotoSite")->isEnabled(), cgi);
    QCOMPARE(child<QPushButton>(&dialog, "factoryDefault")->isEnabled(), cgi);
    // Discovery said DHCP: a CGI device shows it, a UDP-only one can only be given a static address.
    QCOMPARE(child<QRadioButton>(&dialog, "RadioDHCP")->isChecked(), cgi);
    QCOMPARE(child<QRadioButton>(&dialog, "RadioStaticIp")->isChecked(), !cgi);
    QCOMPARE(child<QGroupBox>(&dialog, "grBoxIp")->isEnabled(), !cgi);
    QVERIFY(m_boxes.isEmpty());
    dialog.close();
}

void TestFamilyDialogs::hitronDhcpApply_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("closes");
    QTest::newRow("exact status") << 200 << QByteArray("res=200") << false << "Successful DHCP." << true;
    QTest::newRow("status in upper case") << 200 << QByteArray("RES=200") << false << "Successful DHCP." << true;
    // A trailing line feed fails here, although the setup.cgi probe accepted one: the set answer
    // must be res=200, ignoring case only.
    QTest::newRow("status and line feed") << 200 << QByteArray("res=200\n") << false << "Failed DHCP." << false;
    QTest::newRow("HTTP error") << 500 << QByteArray("res=200") << false << "Failed DHCP." << false;
    QTest::newRow("no answer") << 200 << QByteArray() << true << "Failed DHCP." << false;
}

void TestFamilyDialogs::hitronDhcpApply()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, silent);
    QFETCH(QString, text);
    QFETCH(bool, closes);
    // The request the dialog must send to turn DHCP on.
    const QByteArray change = "/system/network.php?app=set&net_dhcp=1";
    m_server = std::make_unique<LoopbackHttpServer>();
    m_server->answers["/system/network.php?app=get"] = {200, "res=200"};
    m_server->answers[change] = {status, body, silent};

    HitronNetworkSetup dialog;
    camInfo record = loopbackRecord();
    record.dhcp = QStringLiteral("true");
    record.webPort = m_server->port();
    dialog.fillData(record);
    dialog.show();
    QTRY_VERIFY(dialog.isEnabled());
    QVERIFY(dialog.cgiCapable());
    QVERIFY(child<QRadioButton>(&dialog, "RadioDHCP")->isChecked());
    // Answers come at once; the timeout ends only the silent case, the pauses end the successful one.
    dialog.setTimeScaleForTesting(silent ? 0.02 : 0.1);
    child<QPushButton>(&dialog, "applyChanges")->click();
    // The request is under way right after the click, with the dialog disabled.
    QCOMPARE(dialog.step(), int(HitronNetworkSetup::DhcpRequest));
    QVERIFY(!dialog.isEnabled());

    // One box reports the outcome: Successful DHCP. as information, or Failed DHCP. as a warning.
    QTRY_COMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, text);
    QCOMPARE(m_boxes.first().icon, closes ? QMessageBox::Information : QMessageBox::Warning);
    // The change was requested in every case, including those that fail.
    QVERIFY(m_server->targets().contains(change));
    if (closes) {
        QTRY_VERIFY(!dialog.isVisible());
        // The change takes effect after a reboot, asked for without waiting for its answer.
        QTRY_VERIFY(m_server->targets().contains("/system/restart.php"));
    } else {
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.isEnabled());
        // On failure the dialog returns to Idle, stays enabled and asks for no restart.
        QCOMPARE(dialog.step(), int(HitronNetworkSetup::Idle));
        letStrayRequestsArrive();
        QVERIFY(!m_server->targets().contains("/system/restart.php"));
        dialog.close();
    }
    // No second box, whether for the restart or for anything else.
    QCOMPARE(m_boxes.size(), 1);
}

// A CGI restart that gets no answer ends, after the scaled timeout, in a Failed to reboot.
// warning. The dialog stays open and enabled and returns to Idle.
void TestFamilyDialogs::hitronRebootOverCgiWithoutAnswer()
{
    m_server = std::make_unique<LoopbackHttpServer>();
    m_server->answers["/system/network.php?app=get"] = {200, "res=200"};
    m_server->answers["/system/restart.php"] = {200, QByteArray(), true};
    HitronNetworkSetup dialog;
    camInfo record = loopbackRecord();
    record.webPort = m_server->port();
    dialog.fillData(record);
    dialog.show();
    QTRY_VERIFY(dialog.isEnabled());
    QVERIFY(dialog.cgiCapable());
    // Shortens the timeout, which here is the only way the request can end.
    dialog.setTimeScaleForTesting(0.05);
    child<QPushButton>(&dialog, "Reboot")->click();
    QCOMPARE(dialog.step(), int(HitronNetworkSetup::Reboot));
    QTRY_COMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, QStringLiteral("Failed to reboot."));
    QCOMPARE(m_boxes.first().icon, QMessageBox::Warning);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.isEnabled());
    QCOMPARE(dialog.step(), int(HitronNetworkSetup::Idle));
    dialog.close();
}

void TestFamilyDialogs::hitronStaticApply_data()
{
    QTest::addColumn<QByteArray>("probe");
    QTest::newRow("UDP-only device found on DHCP") << QByteArray("res=404");
    QTest::newRow("CGI device, static chosen") << QByteArray("res=200");
}

// A static address always goes over UDP, and nothing can leave here.
void TestFamilyDialogs::hitronStaticApply()
{
    QFETCH(QByteArray, probe);
    m_server = std::make_unique<LoopbackHttpServer>();
    // res=404 leaves the device UDP-only; res=200 makes it a CGI device whose user then picks
    // static below.
    m_server->answers["/system/network.php"] = {200, probe};
    HitronNetworkSetup dialog;
    camInfo record = loopbackRecord();
    record.dhcp = QStringLiteral("true");
    record.webPort = m_server->port();
    dialog.fillData(record);
    dialog.show();
    QTRY_VERIFY(dialog.isEnabled());
    // Choosing static enables the address group.
    child<QRadioButton>(&dialog, "RadioStaticIp")->click();
    QVERIFY(child<QGroupBox>(&dialog, "grBoxIp")->isEnabled());
    child<QLineEdit>(&dialog, "IP")->setText("127.0.0.2");
    child<QPushButton>(&dialog, "applyChanges")->click();
    // With no local address the UDP send cannot start, so the one box is Not Sent with the shared
    // text.
    QCOMPARE(boxTitles(), QStringList{"Not Sent"});
    QCOMPARE(m_boxes.first().text, notSentText());
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.isEnabled());
    QCOMPARE(dialog.step(), int(HitronNetworkSetup::Idle));
    QVERIFY(!QApplication::overrideCursor());
    letStrayRequestsArrive();
    // Only the probe went out over HTTP: a static address is not sent by CGI.
    QCOMPARE(m_server->targets(), QList<QByteArray>{"/system/network.php?app=get"});
    dialog.close();
}

// The count label is not simply the number after the dash: HDD-10 and HDD-21 each show one volume
// and HDD-20 shows two. HDD-0 hides both volume labels.
void TestFamilyDialogs::beesVolumePanel_data()
{
    QTest::addColumn<QString>("disks");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("vol1"); // empty: hidden
    QTest::addColumn<QString>("vol2");
    const QString first = QStringLiteral("-Volume 1 : \\\\127.0.0.1\\Recording1");
    const QString second = QStringLiteral("-Volume 2 : \\\\127.0.0.1\\Recording2");
    QTest::newRow("HDD-1") << "HDD-1"
                           << "1" << first << "";
    QTest::newRow("HDD-10 holds HDD-1") << "HDD-10"
                                        << "1" << first << "";
    QTest::newRow("HDD-20") << "HDD-20"
                            << "2" << first << second;
    QTest::newRow("HDD-21") << "HDD-21"
                            << "1" << first << "";
    QTest::newRow("HDD-0") << "HDD-0"
                           << "0"
                           << ""
                           << "";
}

void TestFamilyDialogs::beesVolumePanel()
{
    QFETCH(QString, disks);
    QFETCH(QString, vol1);
    QFETCH(QString, vol2);
    BeesNetworkSetup dialog;
    camInfo record = loopbackRecord();
    record.deviceClass = disks;
    dialog.fillData(record, &m_user, &m_password);
    // A disk class shows the volume panel and hides the registration panel.
    QVERIFY(!child<QGroupBox>(&dialog, "groupBox")->isHidden());
    QVERIFY(child<QGroupBox>(&dialog, "groupBox_Registration")->isHidden());
    QTEST(child<QLabel>(&dialog, "numberOfVol")->text(), "count");
    auto* first = child<QLabel>(&dialog, "vol1");
    auto* second = child<QLabel>(&dialog, "vol2");
    if (vol1.isEmpty()) {
        QVERIFY(first->isHidden());
        QVERIFY(second->isHidden());
        return;
    }
    QVERIFY(!first->isHidden());
    QCOMPARE(first->text(), vol1);
    QCOMPARE(second->text(), vol2);
}

void TestFamilyDialogs::beesRegistrationPanel_data()
{
    QTest::addColumn<QString>("registrant");
    QTest::addColumn<int>("index");
    // The registrant text must match a combo item exactly. A different case, a trailing space or
    // an empty text selects no item, giving index -1.
    QTest::newRow("an item") << "Installer" << 1;
    QTest::newRow("the last item") << "End User" << 2;
    QTest::newRow("another case") << "installer" << -1;
    QTest::newRow("a longer text") << "Installer " << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestFamilyDialogs::beesRegistrationPanel()
{
    QFETCH(QString, registrant);
    BeesNetworkSetup dialog;
    camInfo record = loopbackRecord();
    // With no disk class, the registration panel is shown instead.
    record.deviceClass = QString(); // no disk reported
    record.registrant = registrant;
    record.company = QStringLiteral("Pelto Security");
    record.email = QStringLiteral("desk@pelto.example");
    record.phone = QStringLiteral("555-123-4567");
    dialog.fillData(record, &m_user, &m_password);
    QVERIFY(child<QGroupBox>(&dialog, "groupBox")->isHidden());
    QVERIFY(!child<QGroupBox>(&dialog, "groupBox_Registration")->isHidden());
    QTEST(child<QComboBox>(&dialog, "comboBox_Registrant")->currentIndex(), "index");
    QCOMPARE(child<QLineEdit>(&dialog, "company")->text(), record.company);
    QCOMPARE(child<QLineEdit>(&dialog, "email")->text(), record.email);
    QCOMPARE(child<QLineEdit>(&dialog, "phone")->text(), record.phone);
}

void TestFamilyDialogs::beesApply_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("disks");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("writtenBack");
    // Byte limits apply: the company may hold 63 bytes when the device counts as MINI by either
    // its type or its model, and the user name may hold 32. A device that is not MINI sends no
    // registration, so a long company does not stop it. writtenBack says whether the typed
    // credentials reach m_user and m_password.
    const QString tooLong = QStringLiteral("Company is too long: it may hold at most 63 bytes. Nothing was sent.");
    const QString longCompany(64, 'c');
    // Nothing can leave here: a message that was built ends in "Not Sent".
    QTest::newRow("address message") << "DEVE"
                                     << "DEVE-4"
                                     << "HDD-1"
                                     << ""
                                     << "operator"
                                     << "Not Sent" << notSentText() << true;
    QTest::newRow("MINI, registration fits") << "MINI"
                                             << "MINI-2"
                                             << "" << QString(63, 'c') << "operator"
                                             << "Not Sent" << notSentText() << true;
    QTest::newRow("MINI, company too long") << "MINI"
                                            << "MINI-2"
                                            << "" << longCompany << "operator"
                                            << "Input Too Long" << tooLong << false;
    QTest::newRow("MINI by its model only") << "DEVE"
                                            << "MINI-2"
                                            << "" << longCompany << "operator"
                                            << "Input Too Long" << tooLong << false;
    QTest::newRow("MINI by its type only") << "MINI"
                                           << "NAS-2"
                                           << "" << longCompany << "operator"
                                           << "Input Too Long" << tooLong << false;
    QTest::newRow("not MINI, registration not sent") << "DEVE"
                                                     << "DEVE-4"
                                                     << "" << longCompany << "operator"
                                                     << "Not Sent" << notSentText() << true;
    QTest::newRow("user name too long") << "DEVE"
                                        << "DEVE-4"
                                        << "HDD-1"
                                        << "" << QString(33, 'u') << "Input Too Long"
                                        << "Username is too long: it may hold at most 32 bytes. Nothing was sent."
                                        << false;
}

void TestFamilyDialogs::beesApply()
{
    QFETCH(QString, type);
    QFETCH(QString, model);
    QFETCH(QString, disks);
    QFETCH(QString, company);
    QFETCH(QString, user);
    QFETCH(bool, writtenBack);
    BeesNetworkSetup dialog;
    dialog.setAnswerWaitForTesting(1);
    camInfo record = loopbackRecord();
    record.type = type;
    record.model = model;
    record.deviceClass = disks;
    record.company = company;
    dialog.fillData(record, &m_user, &m_password);
    dialog.show();
    child<QLineEdit>(&dialog, "Username_BEES")->setText(user);
    child<QLineEdit>(&dialog, "Password_BEES")->setText("s3cret");
    child<QPushButton>(&dialog, "applyChanges_BEES")->click();
    // Exactly one box: either the refusal or Not Sent.
    QCOMPARE(m_boxes.size(), 1);
    QTEST(m_boxes.first().title, "title");
    QTEST(m_boxes.first().text, "text");
    // Credentials are written back only when a message was built; a refusal leaves the values that
    // init set, admin and pelto.
    QCOMPARE(m_user, writtenBack ? user : QStringLiteral("admin"));
    QCOMPARE(m_password, writtenBack ? QStringLiteral("s3cret") : QStringLiteral("pelto"));
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.isEnabled());
    dialog.close();
}

void TestFamilyDialogs::rackPasswordBodyIsJson()
{
    // Quotes and backslashes in the password must survive as JSON, so the body parses and gives
    // the same text back.
    const QString password = QStringLiteral("say \"hi\" C:\\vms\\pw");
    QJsonParseError error;
    const QJsonDocument body = QJsonDocument::fromJson(iSCSINetworkSetup::storageSpaceLimitBody(password), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject request = body.object();
    QCOMPARE(request.value("service").toString(), QStringLiteral("Meridio"));
    QCOMPARE(request.value("method").toString(), QStringLiteral("setAdminPassword"));
    // The password sits in the first element of the params array.
    const QJsonObject params = request.value("params").toArray().at(0).toObject();
    QCOMPARE(params.value("password").toString(), password);
    QCOMPARE(params.value("encryption"), QJsonValue(false));
}

void TestFamilyDialogs::rackReserveSpace_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text"); // what the box's text must contain
    // Success has no title and no icon. A failure is titled Adjust fail, and its text holds the
    // meaning of a known code, the number of an unknown code, a note that the body could not be
    // read, or the HTTP status.
    const QString fail = QStringLiteral("Adjust fail");
    QTest::newRow("no error") << 200 << QByteArray("{\"error\": null}") << ""
                              << "Adjust complete";
    // The explicit size 24 keeps what follows the NUL: 15 bytes of JSON, the NUL, then 8 more
    // bytes, all of which the dialog must ignore.
    QTest::newRow("text ends at NUL") << 200 << QByteArray("{\"error\": null}\0trailing", 24) << ""
                                      << "Adjust complete";
    QTest::newRow("5001") << 200 << QByteArray("{\"error\":{\"code\":5001}}") << fail << "No Target";
    QTest::newRow("5002") << 200 << QByteArray("{\"error\":{\"code\":5002}}") << fail
                          << "Target is not connected to the meridio server";
    QTest::newRow("5003") << 200 << QByteArray("{\"error\":{\"code\":5003}}") << fail
                          << "Authentication failed on the meridio server";
    QTest::newRow("5004") << 200 << QByteArray("{\"error\":{\"code\":5004}}") << fail
                          << "Failed to set the reserve space for NAS";
    QTest::newRow("5005") << 200 << QByteArray("{\"error\":{\"code\":5005}}") << fail
                          << "No NAS to set the reserve space";
    QTest::newRow("unknown code") << 200 << QByteArray("{\"error\":{\"code\":42}}") << fail << "42";
    QTest::newRow("not JSON") << 200 << QByteArray("<html>busy</html>") << fail << "could not be read";
    QTest::newRow("HTTP 500") << 500 << QByteArray("{\"error\": null}") << fail << "HTTP 500";
}

void TestFamilyDialogs::rackReserveSpace()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, title);
    QFETCH(QString, text);
    // The request goes to port 80 of the address in the IP edit.
    m_server = port80Server();
    if (!m_server)
        QSKIP("127.0.0.1:80 cannot be bound here");
    // This case's status and body answer the RPC.
    m_server->answers["/rpc"] = {status, body, false, true};
    iSCSINetworkSetup dialog;
    dialog.setAnswerWaitForTesting(1);
    camInfo record = loopbackRecord();
    dialog.fillData(record, &m_user, &m_password);
    dialog.show();
    child<QLineEdit>(&dialog, "Username_iSCSI")->setText("installer");
    child<QLineEdit>(&dialog, "Password_iSCSI")->setText(kAwkwardPassword);
    child<QLineEdit>(&dialog, "meridioPW")->setText("vms \"pw\"");
    auto* adjust = child<QPushButton>(&dialog, "storageSpaceLimitSend");
    adjust->click();
    QTRY_COMPARE(m_boxes.size(), 1);
    // The button is usable again once the answer has been shown.
    QVERIFY(adjust->isEnabled());
    const MessageBoxContent box = m_boxes.first();
    QCOMPARE(box.title, title);
    QCOMPARE(box.icon, title.isEmpty() ? QMessageBox::NoIcon : QMessageBox::Warning);
    QVERIFY2(box.text.contains(text), qPrintable(box.text));

    const LoopbackHttpServer::Request request = m_server->requests.last();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/rpc"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    QCOMPARE(request.headers.value("x-requested-with"), QByteArray("XMLHttpRequest"));
    // The login comes from the iSCSI edits with the awkward password unchanged, and the body is
    // built from the meridio password edit.
    QCOMPARE(request.authorization, LoopbackHttpServer::basic("installer", kAwkwardPassword));
    QCOMPARE(request.body, iSCSINetworkSetup::storageSpaceLimitBody("vms \"pw\""));
    QVERIFY(dialog.isVisible());
    dialog.close();
}

void TestFamilyDialogs::rackConnectScript_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text"); // empty: no box
    // Started shows no box; missing or failed shows a warning that also names the script's path.
    QTest::newRow("started") << int(IHostCommands::ScriptStart::Started) << "";
    QTest::newRow("missing") << int(IHostCommands::ScriptStart::Missing) << "missing";
    QTest::newRow("failed") << int(IHostCommands::ScriptStart::Failed) << "could not be started";
}

void TestFamilyDialogs::rackConnectScript()
{
    QFETCH(int, result);
    QFETCH(QString, text);
    m_host.nasScriptResult = IHostCommands::ScriptStart(result);
    iSCSINetworkSetup dialog;
    camInfo record = loopbackRecord();
    dialog.fillData(record, &m_user, &m_password);
    dialog.show();
    // Leading zeros in each octet; the script must receive the address in plain decimal.
    child<QLineEdit>(&dialog, "IP_iSCSI")->setText("127.000.000.001");
    child<QPushButton>(&dialog, "autoConnectISCSI")->click();
    QCOMPARE(m_host.calls, QStringList{"nasScript 127.0.0.1"}); // in plain decimal
    if (text.isEmpty()) {
        QVERIFY(m_boxes.isEmpty());
    } else {
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes.first().icon, QMessageBox::Warning);
        QVERIFY2(m_boxes.first().text.contains(text), qPrintable(m_boxes.first().text));
        QVERIFY2(m_boxes.first().text.contains(IHostCommands::nasConnectScriptPath()),
                 qPrintable(m_boxes.first().text));
    }
    QVERIFY(dialog.isVisible());
    dialog.close();
}

void TestFamilyDialogs::cellinxRefusesBeforeSending_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text"); // what the box's text must contain
    QTest::newRow("empty ID") << "RootID"
                              << ""
                              << "Not Found ID.";
    // Limits count bytes: the ID may hold 8 and the password 22. Five U+00E9 characters take 10
    // bytes, so the ID row below is refused although it has fewer than 9 characters.
    QTest::newRow("ID of 9 bytes") << "RootID"
                                   << "rootadmin"
                                   << "ID is too long: it may hold at most 8 bytes. Nothing was sent.";
    QTest::newRow("ID of 5 characters in 10 bytes")
        << "RootID" << QString(5, QChar(0xE9)) << "ID is too long: it may hold at most 8 bytes. Nothing was sent.";
    QTest::newRow("password of 23 bytes") << "RootPassword" << QString(23, 'p')
                                          << "Password is too long: it may hold at most 22 bytes. Nothing was sent.";
    // A half-typed address is named in the warning together with its field.
    QTest::newRow("half-typed IP") << "IP"
                                   << "10.1"
                                   << "<p>Configured IP: 10.1";
    QTest::newRow("half-typed DNS") << "PrimaryDNS"
                                    << "8.8"
                                    << "<p>Primary DNS: 8.8";
}

void TestFamilyDialogs::cellinxRefusesBeforeSending()
{
    QFETCH(QString, edit);
    QFETCH(QString, value);
    QFETCH(QString, text);
    {
        const std::unique_ptr<QDialog> dialog = filledDialog("CellinxSettingDialog");
        dialog->show();
        child<QLineEdit>(dialog.get(), "RootPassword")->setText("pass");
        child<QLineEdit>(dialog.get(), edit)->setText(value);
        child<QPushButton>(dialog.get(), "pBtnApply")->click();
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes.first().icon, QMessageBox::Warning);
        QVERIFY2(m_boxes.first().text.contains(text), qPrintable(m_boxes.first().text));
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isEnabled());
        // The wait label stays hidden because nothing was sent.
        QVERIFY(child<QLabel>(dialog.get(), "labelWait")->isHidden());
        dialog->close();
    }
    QVERIFY(m_cellinx.records.isEmpty());
    // The client was set up and released, and setNetwork was never called.
    QCOMPARE(m_cellinx.calls, (QStringList{"init", "release"}));
}

void TestFamilyDialogs::cellinxSetNetwork_data()
{
    QTest::addColumn<QByteArray>("macBytes");
    QTest::addColumn<QString>("macText");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("sentMac");
    // The bytes discovery reported win over the text.
    QTest::newRow("accepted, MAC bytes") << QByteArray::fromHex("000a61010203") << "00:0A:61:AA:AA:AA" << 0
                                         << QByteArray::fromHex("000a61010203");
    QTest::newRow("accepted, MAC text only")
        << QByteArray() << "00:0A:61:AB:CD:EF" << 0 << QByteArray::fromHex("000a61abcdef");
    QTest::newRow("refused") << QByteArray::fromHex("000a61010203") << "00:0A:61:01:02:03" << 7
                             << QByteArray::fromHex("000a61010203");
}

void TestFamilyDialogs::cellinxSetNetwork()
{
    QFETCH(QByteArray, macBytes);
    QFETCH(QString, macText);
    QFETCH(int, result);
    QFETCH(QByteArray, sentMac);
    // A nonzero result makes the fake client refuse the change.
    m_cellinx.setNetworkResult = result;
    m_record = loopbackRecord();
    m_record.dhcp = QStringLiteral("STATIC");
    m_record.mac = macText;
    m_record.macBytes = macBytes;
    {
        CellinxSettingDialog dialog(std::make_unique<FakeCellinxClient>(&m_cellinx));
        // A close delay of 20 gives the test time to see the waiting state before the dialog
        // closes.
        dialog.setCloseDelayForTesting(20);
        dialog.fillData(&m_record);
        dialog.show();
        child<QLineEdit>(&dialog, "RootID")->setText("root");
        child<QLineEdit>(&dialog, "RootPassword")->setText("pass");
        child<QPushButton>(&dialog, "pBtnApply")->click();

        QCOMPARE(m_cellinx.records.size(), 1);
        const QByteArray sent = m_cellinx.records.first();
        QCOMPARE(sent.size(), 204);
        QCOMPARE(sent.left(6), sentMac);
        QCOMPARE(sent.mid(16, 8), QByteArray("root\0\0\0\0", 8));
        QCOMPARE(sent.mid(48, 4), QByteArray("\x7f\0\0\x01", 4));
        auto* wait = child<QLabel>(&dialog, "labelWait");
        // A refusal shows one warning and leaves the dialog usable. The client is not released
        // yet; that happens when the dialog is destroyed.
        if (result != 0) {
            QCOMPARE(m_boxes.size(), 1);
            QCOMPARE(m_boxes.first().text, QStringLiteral("Failed to setup network."));
            QCOMPARE(m_boxes.first().icon, QMessageBox::Warning);
            QVERIFY(dialog.isEnabled());
            QVERIFY(wait->isHidden());
            QVERIFY(!QApplication::overrideCursor());
            QCOMPARE(m_cellinx.calls, (QStringList{"init", "setNetwork"}));
            QVERIFY(dialog.isVisible());
            dialog.close();
        } else {
            QVERIFY(m_boxes.isEmpty());
            QVERIFY(!dialog.isEnabled());
            QVERIFY(wait->isVisible());
            QVERIFY(QApplication::overrideCursor());
            QTRY_VERIFY(!dialog.isVisible());
            QCOMPARE(m_cellinx.calls, (QStringList{"init", "setNetwork", "search 1 0", "fetch", "release"}));
            QVERIFY(!QApplication::overrideCursor());
        }
    }
    // The client is released exactly once on either path.
    QCOMPARE(m_cellinx.calls.count("release"), 1);
}

void TestFamilyDialogs::tvtValidation_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("lines"); // empty: valid, and then nothing can leave
    const QString check = QStringLiteral("<p>Please check IP address and Gateway\n<p>");
    QTest::newRow("gateway in another third octet") << "192.168.1.20"
                                                    << "192.168.2.1" << check;
    QTest::newRow("same third octet") << "192.168.1.20"
                                      << "192.168.1.1"
                                      << "";
    QTest::newRow("bad IP") << "192.168.300.20"
                            << "192.168.1.1" << QStringLiteral("<p>Configured IP: 192.168.300.20\n</p>") + check;
    QTest::newRow("bad gateway, same third octet") << "192.168.1.20"
                                                   << "192.168.1.256"
                                                   << "<p>Gateway: 192.168.1.256\n</p>";
}

void TestFamilyDialogs::tvtValidation()
{
    QFETCH(QString, ip);
    QFETCH(QString, gateway);
    QFETCH(QString, lines);
    const std::unique_ptr<QDialog> dialog = filledDialog("tvtNetworkSetup");
    dialog->show();
    child<QLineEdit>(dialog.get(), "IP_TVT")->setText(ip);
    child<QLineEdit>(dialog.get(), "NetMask_TVT")->setText("255.255.255.0");
    child<QLineEdit>(dialog.get(), "Gateway_TVT")->setText(gateway);
    child<QPushButton>(dialog.get(), "applyChanges_TVT")->click();
    QCOMPARE(m_boxes.size(), 1);
    // A valid pair passes validation and ends in Not Sent, since nothing can leave.
    if (lines.isEmpty()) {
        QCOMPARE(m_boxes.first().title, QStringLiteral("Not Sent"));
    } else {
        QCOMPARE(m_boxes.first().title, QString());
        QCOMPARE(m_boxes.first().icon, QMessageBox::Warning);
        // Validation boxes are untitled warnings whose paragraphs are centred.
        QCOMPARE(m_boxes.first().styleSheet, MessageBoxes::kCentredParagraphs);
        QCOMPARE(m_boxes.first().text, kImproperHead + lines);
    }
    QVERIFY(dialog->isVisible());
    dialog->close();
}

void TestFamilyDialogs::tvtApplyRefuses_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const QString mac = QStringLiteral("00:1C:27:AA:BB:CC");
    // These cases place the password limit between 18 and 19 U+00E9 characters, and characters
    // beyond Latin-1 are refused separately. A MAC must be six colon-separated hex pairs; its
    // refusal is untitled and repeats the MAC.
    const QString notSix = QStringLiteral("The MAC address %1 is not six hexadecimal pairs. Nothing was sent.");
    QTest::newRow("password of 19 Latin-1 characters")
        << mac << QString(19, QChar(0xE9)) << "Input Too Long"
        << "Password is too long: it may hold at most 27 bytes. Nothing was sent.";
    QTest::newRow("password of 18 Latin-1 characters")
        << mac << QString(18, QChar(0xE9)) << "Not Sent" << notSentText();
    QTest::newRow("password beyond Latin-1") << mac << QString(2, QChar(0x5BC6)) << "Input Too Long"
                                             << "The password may hold Latin-1 characters only. Nothing was sent.";
    QTest::newRow("MAC of five pairs") << "00:1C:27:AA:BB"
                                       << "pw"
                                       << "" << notSix.arg("00:1C:27:AA:BB");
    QTest::newRow("MAC with dashes") << "00-1C-27-AA-BB-CC"
                                     << "pw"
                                     << "" << notSix.arg("00-1C-27-AA-BB-CC");
    QTest::newRow("MAC with a non-hex digit") << "00:1C:27:AA:BB:CG"
                                              << "pw"
                                              << "" << notSix.arg("00:1C:27:AA:BB:CG");
}

void TestFamilyDialogs::tvtApplyRefuses()
{
    QFETCH(QString, mac);
    QFETCH(QString, password);
    m_record = loopbackRecord();
    m_record.mac = mac;
    tvtNetworkSetup dialog;
    dialog.fillData(&m_record);
    dialog.show();
    child<QLineEdit>(&dialog, "Password_TVT")->setText(password);
    child<QPushButton>(&dialog, "applyChanges_TVT")->click();
    // One warning whatever the cause, and the dialog stays open.
    QCOMPARE(m_boxes.size(), 1);
    QTEST(m_boxes.first().title, "title");
    QTEST(m_boxes.first().text, "text");
    QCOMPARE(m_boxes.first().icon, QMessageBox::Warning);
    QVERIFY(dialog.isVisible());
    dialog.close();
}

void TestFamilyDialogs::tvtReboot_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    // Success needs HTTP 200 and a body containing lower-case success before any NUL. Success with
    // a capital, busy, success after a NUL and a 401 all count as failure.
    const QString will = QStringLiteral("<h3>Device will reboot</h3>");
    const QString fail = QStringLiteral("<h3>Fail to reboot</h3>");
    QTest::newRow("success") << 200 << QByteArray("reboot success") << will;
    QTest::newRow("Success capitalised") << 200 << QByteArray("Success") << fail;
    QTest::newRow("other body") << 200 << QByteArray("busy") << fail;
    QTest::newRow("success after a NUL") << 200 << QByteArray("ok\0success", 10) << fail;
    QTest::newRow("login refused") << 401 << QByteArray("success") << fail;
}

void TestFamilyDialogs::tvtReboot()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    m_server = std::make_unique<LoopbackHttpServer>();
    // This case's status and body answer the reboot request.
    m_server->answers["/Reboot"] = {status, body, false, true};
    m_record = loopbackRecord();
    m_record.webPort = m_server->port();
    tvtNetworkSetup dialog;
    dialog.fillData(&m_record);
    dialog.show();
    child<QLineEdit>(&dialog, "Username_TVT")->setText("installer");
    child<QLineEdit>(&dialog, "Password_TVT")->setText(kAwkwardPassword);
    child<QPushButton>(&dialog, "reboot_TVT")->click();
    // Disabled while the reboot request is pending.
    QVERIFY(!dialog.isEnabled());
    QTRY_COMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, text);
    // Both outcomes are information boxes, and the dialog closes either way.
    QCOMPARE(m_boxes.first().icon, QMessageBox::Information);
    QVERIFY(!dialog.isVisible());
    QVERIFY(!m_server->requests.isEmpty());
    const LoopbackHttpServer::Request request = m_server->requests.last();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.target, QByteArray("/Reboot"));
    // The typed credentials go out as Basic authorisation, with the awkward password unchanged.
    QCOMPARE(request.authorization, LoopbackHttpServer::basic("installer", kAwkwardPassword));
}

void TestFamilyDialogs::etroNetworkQuery_data()
{
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("netmask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("dns");
    // The query is built from the edits even when DHCP disables them. dhcp is on or off per the
    // record, leading zeros are dropped from each octet, and a blank DNS leaves dns1= empty.
    QTest::addColumn<QString>("query");
    QTest::newRow("static") << "false"
                            << "192.168.0.20"
                            << "255.255.255.0"
                            << "192.168.0.1"
                            << "192.168.0.1"
                            << "dhcp=off&ip=192.168.0.20&netmask=255.255.255.0&gateway=192.168.0.1&dns1=192.168.0.1";
    QTest::newRow("DHCP with the disabled edits")
        << "true"
        << "192.168.0.20"
        << "255.255.255.0"
        << "192.168.0.1"
        << "192.168.0.1"
        << "dhcp=on&ip=192.168.0.20&netmask=255.255.255.0&gateway=192.168.0.1&dns1=192.168.0.1";
    QTest::newRow("leading zeros") << "false"
                                   << "010.001.002.003"
                                   << "255.255.255.000"
                                   << "010.001.002.001"
                                   << "008.008.008.008"
                                   << "dhcp=off&ip=10.1.2.3&netmask=255.255.255.0&gateway=10.1.2.1&dns1=8.8.8.8";
    QTest::newRow("blank DNS") << "false"
                               << "192.168.0.20"
                               << "255.255.255.0"
                               << "192.168.0.1"
                               << ""
                               << "dhcp=off&ip=192.168.0.20&netmask=255.255.255.0&gateway=192.168.0.1&dns1=";
}

void TestFamilyDialogs::etroNetworkQuery()
{
    QFETCH(QString, found);
    QFETCH(QString, ip);
    QFETCH(QString, netmask);
    QFETCH(QString, gateway);
    QFETCH(QString, dns);
    EtroNetworkSetup dialog;
    camInfo record = loopbackRecord();
    record.dhcp = found;
    dialog.fillData(record, &m_user, &m_password);
    // A DHCP record disables the address group.
    QCOMPARE(child<QGroupBox>(&dialog, "grBoxIp")->isEnabled(), found != QLatin1String("true"));
    child<QLineEdit>(&dialog, "IP")->setText(ip);
    child<QLineEdit>(&dialog, "NetMask")->setText(netmask);
    child<QLineEdit>(&dialog, "Gateway")->setText(gateway);
    child<QLineEdit>(&dialog, "PrimaryDNS")->setText(dns);
    // networkQuery needs neither a shown dialog nor a server.
    QTEST(dialog.networkQuery(), "query");
}

// Edits made in the dialog end up in the opener's m_user and m_password, and the next dialog
// opened from them starts with operator and with kivu followed by 2.
void TestFamilyDialogs::etroEditedLoginStaysWithThePage()
{
    m_user = QStringLiteral("root");
    m_password = QStringLiteral("kivu");
    const camInfo record = loopbackRecord();
    {
        EtroNetworkSetup first;
        first.fillData(record, &m_user, &m_password);
        first.show();
        auto* user = child<QLineEdit>(&first, "Username");
        user->clear();
        // keyClicks emits the editing signals that a user's typing would, which setText alone does
        // not.
        QTest::keyClicks(user, "operator");
        QTest::keyClicks(child<QLineEdit>(&first, "Password"), "2");
        first.close();
    }
    QCOMPARE(m_user, QStringLiteral("operator"));
    QCOMPARE(m_password, QStringLiteral("kivu2"));
    EtroNetworkSetup second;
    second.fillData(record, &m_user, &m_password);
    QCOMPARE(child<QLineEdit>(&second, "Username")->text(), QStringLiteral("operator"));
    QCOMPARE(child<QLineEdit>(&second, "Password")->text(), QStringLiteral("kivu2"));
}

void TestFamilyDialogs::etroApplyOverHttp_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("failure"); // empty: taken, then rebooted
    QTest::newRow("taken") << 200 << "";
    QTest::newRow("login refused") << 401 << "the device refused the user name or password";
    QTest::newRow("HTTP 500") << 500 << "HTTP 500";
}

void TestFamilyDialogs::etroApplyOverHttp()
{
    QFETCH(int, status);
    QFETCH(QString, failure);
    // Every request goes to port 80 of the record's address.
    m_server = port80Server();
    if (!m_server)
        QSKIP("127.0.0.1:80 cannot be bound here");
    // A refused network change must not be followed by a reboot, even though the reboot page
    // answers 200 in every case.
    m_server->answers["/config/network.cgi"] = {status, "OK", false, true};
    m_server->answers["/config/system_reboot.cgi"] = {200, "OK", false, true};
    m_user = QStringLiteral("root");
    m_password = kAwkwardPassword;
    EtroNetworkSetup dialog;
    dialog.setPausesForTesting(1, 1);
    dialog.fillData(loopbackRecord(), &m_user, &m_password);
    dialog.show();
    child<QPushButton>(&dialog, "applyChanges")->click();
    // No busy cursor is left once the click has returned.
    QVERIFY(!QApplication::overrideCursor());
    LoopbackHttpServer::Request request;
    for (const LoopbackHttpServer::Request& asked : qAsConst(m_server->requests)) {
        if (asked.target.startsWith("/config/network.cgi"))
            request = asked; // the last one: the one that carried the login
    }
    // The static record becomes dhcp=off, with the record's address first.
    QVERIFY2(request.target.startsWith("/config/network.cgi?dhcp=off&ip=127.0.0.1&"), request.target.constData());
    // The login carried is the opener's, with the awkward password unchanged.
    QCOMPARE(request.authorization, LoopbackHttpServer::basic(m_user, m_password));
    // Taken: no box appears, the dialog closes and a reboot request follows.
    if (failure.isEmpty()) {
        QVERIFY(m_boxes.isEmpty());
        QVERIFY(!dialog.isVisible());
        QTRY_VERIFY(m_server->targets().contains("/config/system_reboot.cgi"));
        return;
    }
    // Refused: one warning naming the cause, the dialog stays usable and no reboot is requested.
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().icon, QMessageBox::Warning);
    QVERIFY2(m_boxes.first().text.contains(failure), qPrintable(m_boxes.first().text));
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.isEnabled());
    letStrayRequestsArrive();
    QVERIFY(!m_server->targets().contains("/config/system_reboot.cgi"));
    dialog.close();
}

// Discovery's PPPoE and DDNS settings fill the binary dialog, and Apply checks each confirmation
// in turn before sending anything.
void TestFamilyDialogs::binaryDialogKeepsWhatDiscoveryReported()
{
    qvNetworkSetup dialog(5);
    dialog.setPausesForTesting(1, 1);
    camInfo record = loopbackRecord();
    record.dhcp = QStringLiteral("false");
    // 'P' as the address mode selects PPPoE, which also disables the IP edit.
    record.addressModeByte = 'P';
    record.pppUser = QStringLiteral("isp-user");
    record.pppPassword = QStringLiteral("isp-pw");
    record.ddnsEnabled = true;
    record.ddnsId = QStringLiteral("cam-7");
    record.ddnsPassword = QStringLiteral("ddns-pw");
    record.ddnsServer = QStringLiteral("lobby-east");
    dialog.fillData(record, "admin", "pelto");
    dialog.show();
    QVERIFY(child<QGroupBox>(&dialog, "groupBoxDDNS")->isChecked());
    QCOMPARE(child<QLineEdit>(&dialog, "DDNS_ID")->text(), record.ddnsId);
    QCOMPARE(child<QLineEdit>(&dialog, "DDNS_Password")->text(), record.ddnsPassword);
    QCOMPARE(child<QLineEdit>(&dialog, "DDNS_Confirm")->text(), record.ddnsPassword);
    QCOMPARE(child<QLineEdit>(&dialog, "DDNS_VidServer")->text(), record.ddnsServer);
    QVERIFY(child<QRadioButton>(&dialog, "RadioPPPoE")->isChecked());
    QCOMPARE(child<QLineEdit>(&dialog, "PPP_ID")->text(), record.pppUser);
    QCOMPARE(child<QLineEdit>(&dialog, "PPP_Password")->text(), record.pppPassword);
    QCOMPARE(child<QLineEdit>(&dialog, "PPP_Confirm")->text(), record.pppPassword);
    QVERIFY(child<QLineEdit>(&dialog, "PPP_Confirm")->isEnabled());
    QVERIFY(!child<QLineEdit>(&dialog, "IP")->isEnabled());

    // Counts incrementsequence emissions, which must stay at zero through all three clicks.
    QSignalSpy sent(&dialog, &qvNetworkSetup::incrementsequence);
    // A PPPoE confirmation that differs is refused with a warning naming PPPoE Password.
    child<QLineEdit>(&dialog, "PPP_Confirm")->setText("isp-pw2");
    child<QPushButton>(&dialog, "applyChanges")->click();
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().icon, QMessageBox::Warning);
    QVERIFY2(m_boxes.first().text.contains("PPPoE Password"), qPrintable(m_boxes.first().text));

    m_boxes.clear();
    child<QLineEdit>(&dialog, "PPP_Confirm")->setText("isp-pw");
    // With PPPoE now matching, a differing DDNS confirmation is the next refusal.
    child<QLineEdit>(&dialog, "DDNS_Confirm")->setText("ddns-pw2");
    child<QPushButton>(&dialog, "applyChanges")->click();
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY2(m_boxes.first().text.contains("DDNS Password"), qPrintable(m_boxes.first().text));

    m_boxes.clear();
    child<QLineEdit>(&dialog, "DDNS_Confirm")->setText("ddns-pw");
    child<QPushButton>(&dialog, "applyChanges")->click();
    QCOMPARE(boxTitles(), QStringList{"Not Sent"}); // the confirmations match; nothing can leave here
    QCOMPARE(sent.count(), 0);
    QVERIFY(dialog.isVisible());
    dialog.close();
}

// Creates an application object, which the dialogs and message boxes need.
QTEST_MAIN(TestFamilyDialogs)
#include "tst_familydialogs.moc"
