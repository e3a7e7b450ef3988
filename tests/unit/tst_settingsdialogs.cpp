/*
 * Drives the three network-settings dialogs offscreen through test hooks. The hooks are a fake
 * host-command recorder, an empty list of local addresses, a chosen interface with no address, and
 * an interceptor that records each message box and answers with m_answer. initTestCase installs
 * the hooks once and cleanupTestCase removes them. init resets the boxes, the recorded calls and
 * the answer before each test; cleanup checks that no top-level widget or override cursor is left
 * behind. The address check, the website URL and the reboot rule are tested through data tables.
 * The dialog tests find widgets by object name, click radios and buttons, and compare the titles,
 * texts, icons and buttons of the boxes that result.
 */
#include "discovery/NetworkContext.h"
#include "platform/FakeHostCommands.h"
#include "settings/AddressValidation.h"
#include "settings/DialogSupport.h"
#include "settings/NetworkSetup.h"
#include "settings/qvNetworkSetup.h"
#include "settings/sbNetworkSetup.h"
#include "ui/MessageBoxes.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

// The settings dialogs offscreen. Nothing here sends: no local address is offered to send from. What reaches a
// device is tested in the lab.
class TestSettingsDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void validation_data();
    void validation();
    void websiteAddress_data();
    void websiteAddress();
    void rebootRequired_data();
    void rebootRequired();

    void textDialogDhcpSwitchRestoresFilledValues();
    void textDialogPaths_data();
    void textDialogPaths();
    void textDialogRefusesFieldsThatBreakTheLine();
    void textDialogWarnsAboutAddresses();
    void binaryDialogSwitches_data();
    void binaryDialogSwitches();
    void binaryDialogChecksEveryAddressAndLength();
    void sbDialogFillAndLimits();

private:
    // Builds a static-address KSR record named Lobby; only the DHCP text, the version and the
    // nonce flag vary between tests.
    camInfo textCamera(const QString& dhcp, const QString& version, bool nonce = true) const;
    // Looks a widget up by object name; the lookup gives null when no child of that type has the
    // name.
    template <typename T> T* child(QWidget* parent, const char* name)
    {
        return parent->findChild<T*>(QLatin1String(name));
    }

    FakeHostCommands m_host;
    // Every box the interceptor sees, in the order shown.
    QList<MessageBoxContent> m_boxes;
    // The button returned for every box, so a test chooses how questions such as Reboot Required
    // are answered.
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
    // Handed to the dialogs as the local address list; being empty, it leaves them no address to
    // send from.
    QList<QHostAddress> m_noAddresses;
};

void TestSettingsDialogs::initTestCase()
{
    setHostCommandsForTesting(&m_host);
    dialogsupport::setLocalAddressesForTesting(&m_noAddresses);
    // A default-constructed interface is the only usable one, and it has no address.
    networkContext().usableInterfaces = {QNetworkInterface()}; // the chosen interface has no address
    // The lambda captures this, so it must be cleared in cleanupTestCase before the test object
    // goes away.
    MessageBoxes::setInterceptor([this](const MessageBoxContent& box) {
        m_boxes << box;
        return m_answer;
    });
}

void TestSettingsDialogs::init()
{
    m_boxes.clear();
    m_host.calls.clear();
    m_answer = QMessageBox::Ok;
}

void TestSettingsDialogs::cleanup()
{
    // QTRY_VERIFY keeps processing events and retrying, so widgets whose deletion is deferred have
    // time to go.
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    // A dialog that sets a busy cursor must restore it on every path, including refusals and
    // failed sends.
    QVERIFY(!QApplication::overrideCursor());
}

void TestSettingsDialogs::cleanupTestCase()
{
    MessageBoxes::clearInterceptor();
    dialogsupport::setLocalAddressesForTesting(nullptr);
    setHostCommandsForTesting(nullptr);
}

void TestSettingsDialogs::validation_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("netmask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("dns");
    QTest::addColumn<QString>("message");
    // Every non-empty message starts with this head, then adds one paragraph per bad field in the
    // form <p>Label: value\n</p>.
    const QString head = "<p>Improper configurations for the following settings: \n\n</p>";
    QTest::newRow("all fine") << "10.0.0.5"
                              << "255.255.255.0"
                              << "10.0.0.1"
                              << "8.8.8.8"
                              << "";
    // Leading zeros are accepted, and "..." (an empty dotted field) raises nothing for DNS.
    QTest::newRow("leading zeros pass") << "010.001.002.003"
                                        << "255.255.255.0"
                                        << "10.0.0.1"
                                        << "..."
                                        << "";
    // One octet above 255 is enough to flag the whole address, and the message quotes the text as
    // typed.
    QTest::newRow("octet 256") << "192.168.1.256"
                               << "255.255.255.0"
                               << "10.0.0.1"
                               << "..." << head + "<p>Configured IP: 192.168.1.256\n</p>";
    QTest::newRow("three octets") << "192.168.1"
                                  << "255.255.255.0"
                                  << "10.0.0.1"
                                  << "..." << head + "<p>Configured IP: 192.168.1\n</p>";
    QTest::newRow("empty IP") << ""
                              << "255.255.255.0"
                              << "10.0.0.1"
                              << "..." << head + "<p>Configured IP: \n</p>";
    // A partly filled DNS "8.8.." is flagged, unlike the wholly empty "...".
    QTest::newRow("partial DNS") << "10.0.0.5"
                                 << "255.255.255.0"
                                 << "10.0.0.1"
                                 << "8.8.." << head + "<p>Primary DNS: 8.8..\n</p>";
    // With three bad fields, the paragraphs follow the order IP, Netmask, Gateway.
    QTest::newRow("order IP, Netmask, Gateway") << "1"
                                                << "2"
                                                << "3"
                                                << "..."
                                                << head + "<p>Configured IP: 1\n</p><p>Netmask: 2\n</p>"
                                                          "<p>Gateway: 3\n</p>";
}

void TestSettingsDialogs::validation()
{
    QFETCH(QString, ip);
    QFETCH(QString, netmask);
    QFETCH(QString, gateway);
    QFETCH(QString, dns);
    // The fifth field is "..." in every row and never appears in an expected message.
    QTEST(improperConfigurationMessage({ip, netmask, gateway, dns, QStringLiteral("...")}), "message");
}

void TestSettingsDialogs::websiteAddress_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("url");
    // Ports 80, 0 and empty all give a URL with no port; any other port is appended after a colon.
    QTest::newRow("80") << "80"
                        << "http://10.1.2.3";
    QTest::newRow("0") << "0"
                       << "http://10.1.2.3";
    QTest::newRow("empty") << ""
                           << "http://10.1.2.3";
    QTest::newRow("8080") << "8080"
                          << "http://10.1.2.3:8080";
}

void TestSettingsDialogs::websiteAddress()
{
    QFETCH(QString, port);
    QTEST(dialogsupport::websiteUrl("10.1.2.3", port).toString(), "url");
}

void TestSettingsDialogs::rebootRequired_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("required");
    // No reboot is expected only for 2.6 builds from 0821 on and for the two-part "2.6". 2.7.0001
    // still needs one, so the rule is not a plain version ordering, and the "-- --" mark for a
    // missing version needs one too.
    QTest::newRow("reference") << "2.6.0821" << false;
    QTest::newRow("later build") << "2.6.0900" << false;
    QTest::newRow("older minor") << "2.5.0900" << true;
    QTest::newRow("older build") << "2.5.1000" << true;
    QTest::newRow("newer minor, low build") << "2.7.0001" << true;
    QTest::newRow("no version") << "-- --" << true;
    QTest::newRow("fewer parts") << "2.6" << false;
}

void TestSettingsDialogs::rebootRequired()
{
    QFETCH(QString, version);
    QTEST(NetworkSetup::rebootRequired(version), "required");
}

camInfo TestSettingsDialogs::textCamera(const QString& dhcp, const QString& version, bool nonce) const
{
    camInfo record;
    record.type = QStringLiteral("KSR");
    record.name = QStringLiteral("Lobby");
    record.mac = QStringLiteral("00:26:5a:04:00:01");
    record.ip = QStringLiteral("10.77.1.30");
    record.netmask = QStringLiteral("255.255.0.0");
    record.gateway = QStringLiteral("10.77.0.1");
    record.dhcp = dhcp;
    record.version = version;
    record.hasNonce = nonce;
    return record;
}

void TestSettingsDialogs::textDialogDhcpSwitchRestoresFilledValues()
{
    NetworkSetup dialog;
    // The version is passed both inside the record and as the last argument; here they agree.
    dialog.fillData(textCamera("false", "2.6.0821"), "root", "pelto", "2.6.0821");
    auto* ip = child<QLineEdit>(&dialog, "ipAddress");
    QVERIFY(ip->isEnabled());
    QVERIFY(child<QLineEdit>(&dialog, "macAddress")->isReadOnly());
    ip->setText("10.77.1.99");
    child<QRadioButton>(&dialog, "dhcpRadio")->click();
    QVERIFY(!ip->isEnabled());
    QCOMPARE(ip->text(), QStringLiteral("10.77.1.30"));
    child<QRadioButton>(&dialog, "staticRadio")->click();
    QVERIFY(ip->isEnabled());
    QCOMPARE(ip->text(), QStringLiteral("10.77.1.30"));
}

void TestSettingsDialogs::textDialogPaths_data()
{
    QTest::addColumn<QString>("foundDhcp");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("switchMode");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("boxTitles");
    QTest::addColumn<bool>("closed");
    // answer is returned for every box, boxTitles is the expected sequence of box titles, and
    // closed says whether the dialog is hidden after Apply.
    QTest::newRow("nothing changed") << "true"
                                     << "2.6.0821" << false << "Lobby" << int(QMessageBox::Yes)
                                     << QStringList{"No Changes Made"} << true;
    // Nothing can be sent here (no local address): a change ends in "Not Sent" with the dialog still open. The
    // boxes after a send are checked in the lab.
    QTest::newRow("new name, current firmware")
        << "true"
        << "2.6.0821" << false << "Hall" << int(QMessageBox::Yes) << QStringList{"Not Sent"} << false;
    // The reboot question answered No ends in Change Canceled and nothing further.
    QTest::newRow("old firmware, reboot refused") << "true"
                                                  << "2.5.1000" << false << "Hall" << int(QMessageBox::No)
                                                  << QStringList{"Reboot Required", "Change Canceled"} << false;
    QTest::newRow("static camera, reboot accepted") << "false"
                                                    << "2.5.1000" << false << "Hall" << int(QMessageBox::Yes)
                                                    << QStringList{"Reboot Required", "Not Sent"} << false;
    // The name is left unchanged here, so switching the mode alone counts as a change.
    QTest::newRow("to DHCP, reboot accepted") << "false"
                                              << "2.5.1000" << true << "Lobby" << int(QMessageBox::Yes)
                                              << QStringList{"Reboot Required", "Not Sent"} << false;
}

void TestSettingsDialogs::textDialogPaths()
{
    QFETCH(QString, foundDhcp);
    QFETCH(QString, version);
    QFETCH(bool, switchMode);
    QFETCH(QString, newName);
    QFETCH(int, answer);
    m_answer = QMessageBox::StandardButton(answer);
    NetworkSetup dialog;
    // Shortens the reboot wait so the paths that include a reboot do not slow the test.
    dialog.setRebootWaitForTesting(10);
    dialog.fillData(textCamera(foundDhcp, version), "root", "pelto", version);
    dialog.show();
    if (switchMode) // a DHCP camera goes static, a static one goes DHCP
        child<QRadioButton>(&dialog, foundDhcp == "true" ? "staticRadio" : "dhcpRadio")->click();
    child<QLineEdit>(&dialog, "cameraName")->setText(newName);
    child<QPushButton>(&dialog, "applyButton")->click();
    QStringList titles;
    for (const MessageBoxContent& box : qAsConst(m_boxes))
        titles << box.title;
    QTEST(titles, "boxTitles");
    QTEST(!dialog.isVisible(), "closed");
    // texts.value gives an empty string for an unknown title, so any box with a title missing from
    // this table fails the compare below.
    const QHash<QString, QString> texts = {
        {"No Changes Made", "No changes were applied to the camera."},
        {"Changes Made", "Changes made. The camera will restart and should appear in the application momentarily."},
        {"Reboot Required", "This camera requires a reboot in order for any changes to take effect and to display in "
                            "the application. Continue?"},
        {"Change Canceled", "No changes were applied to the camera."},
        {"Manual Reboot Required", "Changes successfully made. The application, however, could not connect to the "
                                   "camera to reboot it. A manual reboot is required."},
        {"Not Sent", "Nothing reached the device: no message could be sent: the network interface has no IPv4 "
                     "address, or its socket could not be opened."},
    };
    for (const MessageBoxContent& box : qAsConst(m_boxes)) {
        QCOMPARE(box.text, texts.value(box.title));
        const bool question = box.title == QLatin1String("Reboot Required");
        const bool notSent = box.title == QLatin1String("Not Sent");
        // Only Reboot Required is a Yes/No question; Not Sent is a warning, and every other box is
        // information with OK alone.
        QCOMPARE(box.icon, question  ? QMessageBox::Question
                           : notSent ? QMessageBox::Warning
                                     : QMessageBox::Information);
        QCOMPARE(box.buttons, question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    }
    dialog.close();
}

void TestSettingsDialogs::textDialogRefusesFieldsThatBreakTheLine()
{
    NetworkSetup dialog;
    dialog.fillData(textCamera("true", "2.6.0821"), "root", "pelto", "2.6.0821");
    dialog.show();
    // In the text protocol '&' and '=' separate keys, so a name holding them could add keys to the
    // line; it is refused with one warning and the dialog stays open.
    child<QLineEdit>(&dialog, "cameraName")->setText("Hall&action=setstaticip");
    child<QPushButton>(&dialog, "applyButton")->click();
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().icon, QMessageBox::Warning);
    QVERIFY(m_boxes.first().text.startsWith("The Camera Name may not contain"));
    QVERIFY(dialog.isVisible());

    m_boxes.clear();
    child<QLineEdit>(&dialog, "cameraName")->setText("Hall");
    // The password gets the same check once the name passes.
    child<QLineEdit>(&dialog, "password")->setText("p=w");
    child<QPushButton>(&dialog, "applyButton")->click();
    QVERIFY(m_boxes.first().text.startsWith("The Login Password may not contain"));
    dialog.close();
}

void TestSettingsDialogs::textDialogWarnsAboutAddresses()
{
    NetworkSetup dialog;
    dialog.fillData(textCamera("false", "2.6.0821"), "root", "pelto", "2.6.0821");
    dialog.show();
    child<QLineEdit>(&dialog, "ipAddress")->setText("10.77.1");
    child<QPushButton>(&dialog, "applyButton")->click();
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().title, QStringLiteral("Improper Network Configuration"));
    QCOMPARE(m_boxes.first().styleSheet, QStringLiteral("p {text-align: center;}"));
    // Either form passes: the stored text may keep a trailing dot.
    QVERIFY(m_boxes.first().text.contains("<p>Configured IP: 10.77.1.\n</p>") ||
            m_boxes.first().text.contains("<p>Configured IP: 10.77.1\n</p>"));
    QVERIFY(dialog.isVisible());
    // The device-page URL is built from the IP field's text, trailing dot included, and is
    // recorded by the fake host commands rather than opened.
    child<QPushButton>(&dialog, "gotoSite")->click();
    QCOMPARE(m_host.calls, QStringList{"devicePage http://10.77.1."});
}

void TestSettingsDialogs::binaryDialogSwitches_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<bool>("pppEnabled");
    QTest::addColumn<bool>("addressEnabled");
    // The PPPoE confirm field is enabled only with PPPoE, and the address fields only with a
    // static address.
    QTest::newRow("PPPoE") << "RadioPPPoE" << true << false;
    QTest::newRow("DHCP") << "RadioDHCP" << false << false;
    QTest::newRow("static") << "RadioStaticIp" << false << true;
}

void TestSettingsDialogs::binaryDialogSwitches()
{
    QFETCH(QString, radio);
    qvNetworkSetup dialog(5);
    camInfo record;
    record.dhcp = "true";
    dialog.fillData(record, "admin", "pelto");
    dialog.findChild<QRadioButton*>(radio)->click();
    QTEST(child<QLineEdit>(&dialog, "PPP_Confirm")->isEnabled(), "pppEnabled");
    QTEST(child<QLineEdit>(&dialog, "AltDNS")->isEnabled(), "addressEnabled");
    QTEST(child<QLineEdit>(&dialog, "IP")->isEnabled(), "addressEnabled");
}

void TestSettingsDialogs::binaryDialogChecksEveryAddressAndLength()
{
    qvNetworkSetup dialog(5);
    // Shortens the pauses so the send path finishes quickly.
    dialog.setPausesForTesting(1, 1);
    camInfo record;
    record.mac = "00:1C:27:00:00:01";
    record.ip = "10.77.1.5";
    record.netmask = "255.255.0.0";
    record.gateway = "10.77.0.1";
    record.dhcp = "false";
    record.webPort = "8080";
    dialog.fillData(record, "admin", "pelto");
    dialog.show();
    QCOMPARE(child<QLineEdit>(&dialog, "httpPort")->text(), QStringLiteral("8080"));
    // Counts incrementsequence signals; every step below expects zero, because nothing can be sent
    // here.
    QSignalSpy sent(&dialog, &qvNetworkSetup::incrementsequence);

    child<QLineEdit>(&dialog, "AltDNS")->setText("8.8");
    child<QPushButton>(&dialog, "applyChanges")->click();
    QCOMPARE(m_boxes.size(), 1);
    // This dialog's address warning has an empty title, unlike the text dialog's Improper Network
    // Configuration.
    QCOMPARE(m_boxes.first().title, QString());
    QVERIFY(m_boxes.first().text.contains("<p>Alternate DNS: 8.8..\n</p>"));
    QCOMPARE(sent.count(), 0);

    m_boxes.clear();
    child<QLineEdit>(&dialog, "AltDNS")->clear();
    // 33 characters is one over the 32-byte cap. The 32-character retry below passes the length
    // check and goes on to the send step.
    child<QLineEdit>(&dialog, "PPP_ID")->setText(QString(33, 'x'));
    child<QPushButton>(&dialog, "applyChanges")->click();
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, QStringLiteral("PPPoE ID is too long: it may hold at most 32 bytes. Nothing was "
                                                  "sent."));
    QCOMPARE(sent.count(), 0);

    m_boxes.clear();
    child<QLineEdit>(&dialog, "PPP_ID")->setText(QString(32, 'x'));
    child<QPushButton>(&dialog, "applyChanges")->click();
    QCOMPARE(m_boxes.size(), 1); // the chosen interface has no address: nothing left, nothing counted
    QCOMPARE(m_boxes.first().title, QStringLiteral("Not Sent"));
    QCOMPARE(sent.count(), 0);
    QVERIFY(dialog.isVisible());
    dialog.close();
}

void TestSettingsDialogs::sbDialogFillAndLimits()
{
    sbNetworkSetup dialog;
    // Shortens the wait for an answer.
    dialog.setAnswerWaitForTesting(1);
    camInfo record;
    record.mac = "00:1C:27:AA:BB:CC";
    record.ip = "10.77.1.8";
    record.netmask = "255.255.0.0";
    record.gateway = "10.77.0.1";
    record.dns = "10.77.0.53";
    record.dhcp = "true";
    record.webPort = "80";
    record.controlPort = "9001";
    record.audioTxPort = "9004";
    record.audioRxPort = "9003";
    dialog.fillData(record, "admin", "pelto");
    dialog.show();
    // The ports group is hidden, but its fields are still filled from the record.
    QVERIFY(child<QGroupBox>(&dialog, "groupBoxPorts")->isHidden());
    QCOMPARE(child<QLineEdit>(&dialog, "AudioTxPort")->text(), QStringLiteral("9004"));
    // The record says DHCP, so DNS starts disabled; choosing static enables it.
    QVERIFY(!child<QLineEdit>(&dialog, "PrimaryDNS")->isEnabled());
    child<QRadioButton>(&dialog, "RadioStaticIp")->click();
    QVERIFY(child<QLineEdit>(&dialog, "PrimaryDNS")->isEnabled());

    // 64 characters is one over the 63-byte cap; the 63-character retry passes and ends in Not
    // Sent.
    child<QLineEdit>(&dialog, "Password")->setText(QString(64, 'p'));
    child<QPushButton>(&dialog, "applyChanges")->click();
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text,
             QStringLiteral("Password is too long: it may hold at most 63 bytes. Nothing was sent."));
    QVERIFY(dialog.isVisible());

    m_boxes.clear();
    child<QLineEdit>(&dialog, "Password")->setText(QString(63, 'p'));
    child<QPushButton>(&dialog, "applyChanges")->click();
    QCOMPARE(m_boxes.size(), 1); // nothing left, so nothing was accepted
    QCOMPARE(m_boxes.first().title, QStringLiteral("Not Sent"));
    QVERIFY(dialog.isVisible());
    dialog.close();
}

QTEST_MAIN(TestSettingsDialogs)
#include "tst_settingsdialogs.moc"
