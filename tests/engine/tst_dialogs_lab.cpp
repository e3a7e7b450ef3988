// The settings dialogs against the lab's simulated devices: what each dialog sends is what the device gets.
// Runs only inside the lab (tests/lab/lab.py).
#include "LabManifest.h"
#include "discovery/CDiscoverDevices.h"
#include "discovery/NetworkContext.h"
#include "platform/FakeHostCommands.h"
#include "settings/BeesNetworkSetup.h"
#include "settings/CellinxSettingDialog.h"
#include "settings/EtroNetworkSetup.h"
#include "settings/HitronNetworkSetup.h"
#include "settings/NetworkSetup.h"
#include "settings/iSCSINetworkSetup.h"
#include "settings/qvNetworkSetup.h"
#include "settings/sbNetworkSetup.h"
#include "settings/tvtNetworkSetup.h"
#include "ui/MessageBoxes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUdpSocket>
#include <QtTest>

class TestDialogsLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void binaryDialogSendsSetThenReboot();
    void binaryRebootButtonSendsOneFrame();
    void sbDialogSendsItsSetAndIgnoresOtherDevicesErrors();
    void textDialogSendsItsLine_data();
    void textDialogSendsItsLine();
    void sbDialogShowsTheDevicesStatus_data();
    void sbDialogShowsTheDevicesStatus();
    void sbRebootAndFactoryReset();
    void textDialogRebootsTheCameraAtItsNewAddress();
    void etroDialogSetsTheAddressThenReboots_data();
    void etroDialogSetsTheAddressThenReboots();
    void etroDialogTellsARefusedLogin();
    void hitronCgiDevices_data();
    void hitronCgiDevices();
    void hitronUdpSetAndReboot();
    void hitronCountsOnlyItsDevicesAnswer_data();
    void hitronCountsOnlyItsDevicesAnswer();
    void hitronFactoryResetNeedsTheDevicesYes();
    void applianceDialogsSendTheirMessage_data();
    void applianceDialogsSendTheirMessage();
    void rackReserveSpaceAnswers_data();
    void rackReserveSpaceAnswers();
    void cellinxDialogHandsTheRecordToTheCamera_data();
    void cellinxDialogHandsTheRecordToTheCamera();
    void tvtDialogMulticastsItsMessages_data();
    void tvtDialogMulticastsItsMessages();
    void tvtRebootOverHttp();

private:
    // Log entries (any protocol) whose configuration kind is the given one, optionally for one device's MAC.
    QList<QJsonObject> configSince(qint64 offset, const QString& kind, const QString& mac = QString()) const;
    // The manifest entries of a family that satisfy a test, and the record the scan made of the first one.
    QJsonObject deviceWhere(const QString& family, std::function<bool(const QJsonObject&)> accept) const;
    // Looks the device up by the MAC the scanner shows; a device the scan missed gives a record
    // with an empty MAC, the same case firstOf tests for.
    camInfo recordOf(const QJsonObject& device) const { return m_found.value(LabManifest::macOf(device)); }
    // Datagrams the simulator received on a port since a log offset.
    QList<QJsonObject> receivedSince(qint64 offset, int port) const;
    // Byte size of the simulator's receive log, zero when it does not exist; taken before a dialog
    // acts, it lets the readers below skip every earlier entry.
    qint64 logSize() const { return QFileInfo(qEnvironmentVariable("SCOUTRIX_LAB_RECEIVED")).size(); }
    camInfo firstOf(const QString& family, std::function<bool(const camInfo&)> accept = nullptr) const;

    // Loaded once in initTestCase and read by every test.
    LabManifest m_manifest;
    // Filled by the scan in initTestCase and keyed by MAC; every dialog is filled from these
    // records.
    DeviceTable m_found;
    FakeHostCommands m_host;
    // Boxes the interceptor caught since init; none is shown on screen.
    QList<MessageBoxContent> m_boxes;
    // What the interceptor returns for each box, so that confirmations such as the factory reset
    // question go on; init sets it back to Yes.
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
};

void TestDialogsLab::initTestCase()
{
    // The lab sets this variable; without it every test is skipped.
    const QString iface = qEnvironmentVariable("SCOUTRIX_LAB_IFACE");
    if (iface.isEmpty())
        QSKIP("not inside the lab: run through tests/lab/lab.py");
    registerCamInfoMetaType();
    networkContext().usableInterfaces = listUsableInterfaces();
    // Exactly one usable interface is required, since the multicast test expects one datagram per
    // IPv4 address of that interface.
    QCOMPARE(networkContext().usableInterfaces.size(), 1);
    networkContext().selectedNic = 0;
    m_manifest = LabManifest::load();
    // The dialogs that take no credentials from their opener start with the page login: the lab's.
    networkContext().loginUser = QStringLiteral("admin");
    networkContext().loginPassword = QStringLiteral("admin123");
    setHostCommandsForTesting(&m_host);
    // Every box is recorded and answered at once, so a modal box never blocks a test.
    MessageBoxes::setInterceptor([this](const MessageBoxContent& box) {
        m_boxes << box;
        return m_answer;
    });
    // The dialogs are filled with records as a scan finds them.
    CDiscoverDevices engine;
    // One real scan over the lab network; the whole run fails here if it found nothing.
    engine.setDeviceTable(&m_found);
    engine.setCycleTiming(3, 300);
    engine.discoverDevices(0);
    QVERIFY(!m_found.isEmpty());
}

void TestDialogsLab::init()
{
    // Each test starts with no recorded boxes and Yes as the answer.
    m_boxes.clear();
    m_answer = QMessageBox::Yes;
}

void TestDialogsLab::cleanupTestCase()
{
    // Undone in reverse order of setup.
    MessageBoxes::clearInterceptor();
    setHostCommandsForTesting(nullptr);
}

QList<QJsonObject> TestDialogsLab::receivedSince(qint64 offset, int port) const
{
    QFile log(qEnvironmentVariable("SCOUTRIX_LAB_RECEIVED"));
    // An unopenable log, or a failed seek to the offset, gives no entries.
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
        return {};
    QList<QJsonObject> entries;
    // The log holds one JSON object per line; blank or partial lines parse to an empty object and
    // fail the filter.
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        // Only UDP entries on the given port count, whatever their source or destination.
        if (entry.value("proto").toString() == QLatin1String("udp") && entry.value("port").toInt() == port)
            entries << entry;
    }
    return entries;
}

QList<QJsonObject> TestDialogsLab::configSince(qint64 offset, const QString& kind, const QString& mac) const
{
    QFile log(qEnvironmentVariable("SCOUTRIX_LAB_RECEIVED"));
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
        return {};
    QList<QJsonObject> entries;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        const QJsonObject config = entry.value("config").toObject();
        // The MAC compare ignores case, an empty MAC accepts every entry, and entries of any
        // protocol count.
        if (config.value("kind").toString() == kind &&
            (mac.isEmpty() || config.value("mac").toString().compare(mac, Qt::CaseInsensitive) == 0))
            entries << entry;
    }
    return entries;
}

QJsonObject TestDialogsLab::deviceWhere(const QString& family, std::function<bool(const QJsonObject&)> accept) const
{
    // Only devices the scan also found are offered to accept; no match gives an empty object,
    // which callers test with isEmpty.
    for (const QJsonObject& device : m_manifest.family(family))
        if (m_found.contains(LabManifest::macOf(device)) && accept(device))
            return device;
    return {};
}

camInfo TestDialogsLab::firstOf(const QString& family, std::function<bool(const camInfo&)> accept) const
{
    // Devices the scan missed are skipped and a null accept takes the first found one; no match
    // gives a record with an empty MAC.
    for (const QJsonObject& device : m_manifest.family(family)) {
        const camInfo record = m_found.value(LabManifest::macOf(device));
        if (!record.mac.isEmpty() && (!accept || accept(record)))
            return record;
    }
    return {};
}

namespace {

QByteArray bytesOf(const QJsonObject& entry)
{
    // The log stores each payload as hexadecimal text.
    return QByteArray::fromHex(entry.value("hex").toString().toLatin1());
}

QByteArray macBytes(const QString& mac)
{
    // "00:0B:82:EE:EE:01" gives its six bytes; only colons are removed.
    return QByteArray::fromHex(QString(mac).remove(':').toLatin1());
}

// Frames of the binary protocol addressed to one device, in the order they came.
QList<QByteArray> framesFor(const QList<QJsonObject>& entries, const QString& mac)
{
    // Keeps only 1024-byte frames that have the expected four-byte prefix and the device's MAC in
    // the six bytes from 22, so traffic for other devices on the port is ignored.
    QList<QByteArray> frames;
    for (const QJsonObject& entry : entries) {
        const QByteArray frame = bytesOf(entry);
        if (frame.size() == 1024 && frame.startsWith(QByteArray::fromHex("b6af4e46")) &&
            frame.mid(22, 6) == macBytes(mac))
            frames << frame;
    }
    return frames;
}

bool checksumHolds(const QByteArray& frame)
{
    // Bytes 46 and 47 are left out of the sum; the low byte of the sum must sit in byte 46 and
    // byte 47 must repeat it. If the other bytes add up to 0x1234, both must be 0x34.
    quint32 sum = 0;
    for (int i = 0; i < frame.size(); ++i)
        if (i != 46 && i != 47)
            sum += quint8(frame.at(i));
    return quint8(frame.at(46)) == quint8(sum) && frame.at(46) == frame.at(47);
}

} // namespace

void TestDialogsLab::binaryDialogSendsSetThenReboot()
{
    // The first device of the "qv" family that the scan found.
    const camInfo camera = firstOf("qv");
    QVERIFY(!camera.mac.isEmpty());
    // Offset taken before the dialog exists, so only its own frames are read.
    const qint64 logStart = logSize();
    // The number passed to the constructor is checked below in bytes 8 to 11 of every frame, low
    // byte first.
    qvNetworkSetup dialog(7);
    dialog.setPausesForTesting(50, 50);
    dialog.fillData(camera, "admin", "pelto");
    dialog.show();
    // One signal per frame sent, so a count of two means the set and the reboot.
    QSignalSpy sequence(&dialog, &qvNetworkSetup::incrementsequence);
    dialog.findChild<QRadioButton*>("RadioStaticIp")->click();
    dialog.findChild<QLineEdit*>("IP")->setText("10.77.2.50");
    dialog.findChild<QPushButton*>("applyChanges")->click();
    // The apply sends both frames before the click returns.
    QCOMPARE(sequence.count(), 2);
    QVERIFY(m_boxes.isEmpty());

    QList<QByteArray> frames;
    // Retried until exactly two frames for this MAC have arrived; they are kept in arrival order.
    QTRY_VERIFY((frames = framesFor(receivedSince(logStart, 1000), camera.mac)).size() == 2);
    const QByteArray& set = frames.at(0);
    const QByteArray& reboot = frames.at(1);
    // The field at offset 28 tells the set from the reboot.
    QCOMPARE(set.mid(28, 4).toHex(), QByteArray("43000000"));
    QCOMPARE(reboot.mid(28, 4).toHex(), QByteArray("52000000"));
    for (const QByteArray& frame : frames) {
        QCOMPARE(frame.mid(8, 4).toHex(), QByteArray("07000000"));
        // Bytes 16 to 21 carry the hardware address of the lab's only interface.
        QCOMPARE(frame.mid(16, 6), macBytes(networkContext().selectedInterface().hardwareAddress()));
        QVERIFY(checksumHolds(frame));
    }
    QCOMPARE(set.mid(48 + 146, 16), QByteArray("10.77.2.50") + QByteArray(6, '\0'));
    // Checks the static choice made with the radio button above.
    QCOMPARE(set.at(48 + 80), 'S');
    // The MAC goes in as its 17-character text, not as bytes.
    QCOMPARE(set.mid(48 + 178, 17), camera.mac.toLatin1());
    // 1024 - 48 = 976: the reboot's payload is all zeros.
    QCOMPARE(reboot.mid(48), QByteArray(976, '\0'));
}

void TestDialogsLab::binaryRebootButtonSendsOneFrame()
{
    // The reboot path is checked on a device of the "krx" family with the same dialog.
    const camInfo recorder = firstOf("krx");
    const qint64 logStart = logSize();
    qvNetworkSetup dialog(300);
    dialog.fillData(recorder, "admin", "pelto");
    dialog.show();
    dialog.findChild<QPushButton*>("Reboot")->click();
    QList<QByteArray> frames;
    // After the first frame arrives, a 200 ms wait gives any second frame time to land before the
    // count must be one.
    QTRY_VERIFY(!(frames = framesFor(receivedSince(logStart, 1000), recorder.mac)).isEmpty());
    QTest::qWait(200);
    frames = framesFor(receivedSince(logStart, 1000), recorder.mac);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.first().mid(28, 4).toHex(), QByteArray("52000000"));
    QCOMPARE(frames.first().mid(8, 4).toHex(), QByteArray("012c0000")); // 300 = 0x12c: digits first
    // The reboot closes the dialog.
    QVERIFY(!dialog.isVisible());
}

void TestDialogsLab::sbDialogSendsItsSetAndIgnoresOtherDevicesErrors()
{
    const camInfo camera = firstOf("sbcam");
    // The dialog builds its messages over the discovery reply, so a record without one cannot be
    // used.
    QVERIFY(!camera.rawReply.isEmpty());
    const qint64 logStart = logSize();
    sbNetworkSetup dialog;
    // The dialog waits 400 ms for an error answer after its set.
    dialog.setAnswerWaitForTesting(400);
    dialog.fillData(camera, "admin", "pelto");
    dialog.show();

    // Another device's error answer arrives while the dialog waits; it must not count.
    QByteArray otherError(371, '\0');
    // Same leading byte as the dialog's own set, byte 4 set to 1 and another MAC at 72; it is sent
    // 100 ms into the dialog's 400 ms wait, to the answer port 40014.
    otherError[0] = 5;
    otherError[4] = 1;
    otherError.replace(72, 17, "02:00:00:00:00:77");
    QUdpSocket other;
    QTimer::singleShot(100, this,
                       [&] { other.writeDatagram(otherError, QHostAddress(QStringLiteral("10.77.0.1")), 40014); });
    dialog.findChild<QPushButton*>("applyChanges")->click();

    // The simulated camera itself may answer with an error; only then may a box appear, and it
    // must be the status box.
    const bool answeredWithError = !m_boxes.isEmpty();
    QVERIFY2(!answeredWithError || m_boxes.first().title == QLatin1String("Setting status:"), "unexpected box");
    QList<QByteArray> sets;
    // Retried until exactly one 371-byte set carries this camera's MAC text at offset 72.
    QTRY_VERIFY([&] {
        sets.clear();
        for (const QJsonObject& entry : receivedSince(logStart, 40013)) {
            const QByteArray message = bytesOf(entry);
            if (message.size() == 371 && message.mid(72, camera.mac.size()) == camera.mac.toLatin1())
                sets << message;
        }
        return sets.size() == 1;
    }());
    const QByteArray& set = sets.first();
    QCOMPARE(set.left(8).toHex(), QByteArray("0500000000000000"));
    // The user name sits from offset 8, ended by a NUL.
    QCOMPARE(set.mid(8, 6), QByteArray("admin\0", 6));
    // The password goes as its MD5 digest, 16 bytes from offset 40.
    QCOMPARE(set.mid(40, 16), QCryptographicHash::hash("pelto", QCryptographicHash::Md5));
    // Bytes 72 to 227 are copied from the discovery reply unchanged.
    QCOMPARE(set.mid(72, 156), camera.rawReply.mid(72, 156));
    // Without an error answer the dialog closes itself; with one it stays open.
    if (!answeredWithError)
        QVERIFY(!dialog.isVisible());
    dialog.close();
}

void TestDialogsLab::textDialogSendsItsLine_data()
{
    QTest::addColumn<bool>("withNonce");
    QTest::newRow("camera with nonce") << true;
    QTest::newRow("camera without nonce") << false;
}

void TestDialogsLab::textDialogSendsItsLine()
{
    QFETCH(bool, withNonce);
    // Picks a camera by whether its record has a nonce, one row each.
    const camInfo camera = firstOf("ksr", [withNonce](const camInfo& r) { return r.hasNonce == withNonce; });
    QVERIFY(!camera.mac.isEmpty());
    const qint64 logStart = logSize();
    NetworkSetup dialog;
    dialog.setRebootWaitForTesting(10);
    dialog.fillData(camera, "root", "pelto", "2.6.0821"); // current firmware: no reboot question
    dialog.show();
    dialog.findChild<QLineEdit*>("cameraName")->setText("Renamed Cam");
    // The only box is the change notice; this firmware brings no reboot question.
    dialog.findChild<QPushButton*>("applyButton")->click();
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().title, QStringLiteral("Changes Made"));

    const bool dhcp = camera.dhcp == QLatin1String("true");
    // The line the camera must receive byte for byte: source, the camera's MAC as dest, the action
    // and new name, and for a static camera the record's own address, netmask and gateway, since
    // only the name was changed.
    QByteArray expected = "source=127.0.0.1&dest=" + camera.mac.toLatin1();
    expected += dhcp ? QByteArray("&action=setdhcpip&name=Renamed Cam")
                     : "&action=setstaticip&name=Renamed Cam&ipaddress=" + camera.ip.toLatin1() +
                           "&netmask=" + camera.netmask.toLatin1() + "&gateway=" + camera.gateway.toLatin1();
    // Only cameras with a nonce get the credentials and the auth field appended.
    if (withNonce)
        expected += "&user=root&pass=pelto&auth=83Kp27vN591";
    QTRY_VERIFY([&] {
        // Any one entry on port 42221 that matches exactly passes.
        for (const QJsonObject& entry : receivedSince(logStart, 42221))
            if (bytesOf(entry) == expected)
                return true;
        return false;
    }());
}

void TestDialogsLab::sbDialogShowsTheDevicesStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    // Status 0 is an accepted set and brings no box; statuses 1 to 5 each bring their own text.
    QTest::newRow("accepted") << 0 << "";
    QTest::newRow("failed") << 1 << "Error: failed";
    QTest::newRow("invalid address") << 2 << "Error: invalid address";
    QTest::newRow("invalid port") << 3 << "Error: invalid port";
    QTest::newRow("invalid configuration") << 4 << "Error: invalid configuration";
    QTest::newRow("invalid password") << 5 << "Error: Invalid Password";
}

void TestDialogsLab::sbDialogShowsTheDevicesStatus()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    camInfo camera;
    // A camera whose simulated set status equals the row's value and that the scan found; the
    // default of -1 keeps cameras without the key out of every row.
    for (const QJsonObject& device : m_manifest.family("sbcam")) {
        if (device.value("config").toObject().value("set_status").toInt(-1) == status &&
            m_found.contains(LabManifest::macOf(device))) {
            camera = m_found.value(LabManifest::macOf(device));
            break;
        }
    }
    QVERIFY2(!camera.mac.isEmpty(), "no simulated camera answers with this status");
    sbNetworkSetup dialog;
    dialog.setAnswerWaitForTesting(400);
    dialog.fillData(camera, "admin", "pelto");
    dialog.show();
    dialog.findChild<QPushButton*>("applyChanges")->click();
    if (status == 0) {
        QVERIFY(m_boxes.isEmpty());
        QVERIFY(!dialog.isVisible());
    } else {
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes.first().title, QStringLiteral("Setting status:"));
        QCOMPARE(m_boxes.first().text, text);
        QVERIFY(dialog.isVisible()); // the user may correct the input
    }
    dialog.close();
}

void TestDialogsLab::sbRebootAndFactoryReset()
{
    const camInfo camera = firstOf("sbcam");
    const qint64 logStart = logSize();
    sbNetworkSetup dialog;
    dialog.fillData(camera, "admin", "pelto");
    dialog.show();
    // With m_answer at Yes the reset is confirmed, yet the dialog stays open; the reboot then
    // closes it.
    dialog.findChild<QPushButton*>("factoryDefault")->click();
    QVERIFY(dialog.isVisible());
    dialog.findChild<QPushButton*>("Reboot")->click();
    QVERIFY(!dialog.isVisible());
    QList<QByteArray> messages;
    // Retried until both messages for this MAC have arrived, in the order the buttons were
    // clicked.
    QTRY_VERIFY([&] {
        messages.clear();
        for (const QJsonObject& entry : receivedSince(logStart, 40013)) {
            const QByteArray message = bytesOf(entry);
            if (message.size() == 371 && message.mid(72, camera.mac.size()) == camera.mac.toLatin1())
                messages << message;
        }
        return messages.size() == 2;
    }());
    // The leading byte tells the two apart: 7 for the reset clicked first, 6 for the reboot.
    QCOMPARE(int(messages.at(0).at(0)), 7);
    QCOMPARE(int(messages.at(1).at(0)), 6);
    for (const QByteArray& message : qAsConst(messages))
        QCOMPARE(message.mid(72), camera.rawReply.mid(72)); // only command, user and digest differ
}

void TestDialogsLab::textDialogRebootsTheCameraAtItsNewAddress()
{
    // A DHCP camera, so switching to static below is a real change.
    const camInfo camera = firstOf("ksr", [](const camInfo& r) { return r.dhcp == QLatin1String("true"); });
    QVERIFY(!camera.mac.isEmpty());
    const QString newAddress = QStringLiteral("10.77.3.77");
    // The log stays open across retries and is read again from the start offset each time.
    QFile log(qEnvironmentVariable("SCOUTRIX_LAB_RECEIVED"));
    const qint64 logStart = logSize();
    NetworkSetup dialog;
    dialog.setRebootWaitForTesting(200);
    dialog.fillData(camera, "admin", "admin123", "2.5.0900"); // old firmware: the change needs a reboot
    dialog.show();
    dialog.findChild<QRadioButton*>("staticRadio")->click();
    dialog.findChild<QLineEdit*>("ipAddress")->setText(newAddress);
    // Yes answers the reboot question, so the dialog reboots the camera after applying.
    m_answer = QMessageBox::Yes;
    dialog.findChild<QPushButton*>("applyButton")->click();
    // The reboot question comes first, then the notice of the change.
    QCOMPARE(m_boxes.size(), 2);
    QCOMPARE(m_boxes.at(0).title, QStringLiteral("Reboot Required"));
    QCOMPARE(m_boxes.at(1).title, QStringLiteral("Changes Made"));

    // The camera challenges the first request; the second carries the credentials.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (!log.isOpen() && !log.open(QIODevice::ReadOnly))
                return false;
            log.seek(logStart);
            for (const QByteArray& line : log.readAll().split('\n')) {
                const QJsonObject entry = QJsonDocument::fromJson(line).object();
                // Passes only on an HTTP request to the new address, on the reboot path and with a
                // non-empty Authorization header; a request without it does not count.
                if (entry.value("proto").toString() == QLatin1String("http") &&
                    entry.value("dst").toString() == newAddress &&
                    entry.value("path").toString() == QLatin1String("/cgi-bin/reboot.cgi") &&
                    !entry.value("authorization").toString().isEmpty())
                    return true;
            }
            return false;
        }(),
        10000);
}

// ---- Etrovision ----

void TestDialogsLab::etroDialogSetsTheAddressThenReboots_data()
{
    QTest::addColumn<QString>("auth");
    QTest::newRow("Basic login") << "basic";
    QTest::newRow("Digest login") << "digest";
}

void TestDialogsLab::etroDialogSetsTheAddressThenReboots()
{
    QFETCH(QString, auth);
    // One row per HTTP login scheme of the simulated device.
    const QJsonObject device = deviceWhere(
        "etro", [&](const QJsonObject& d) { return d.value("http").toObject().value("auth").toString() == auth; });
    QVERIFY(!device.isEmpty());
    const camInfo camera = recordOf(device);
    QString user = QStringLiteral("admin");
    QString password = QStringLiteral("admin123");
    const qint64 logStart = logSize();
    EtroNetworkSetup dialog;
    dialog.setPausesForTesting(50, 50);
    // The dialog takes user and password by pointer, so both locals must outlive it.
    dialog.fillData(camera, &user, &password);
    dialog.show();
    dialog.findChild<QRadioButton*>("RadioStaticIp")->click();
    dialog.findChild<QLineEdit*>("IP")->setText("010.077.002.051"); // goes out in plain decimal
    dialog.findChild<QLineEdit*>("PrimaryDNS")->clear();            // a blank DNS goes out empty
    dialog.findChild<QPushButton*>("applyChanges")->click();
    // On failure the message shows the first box's text.
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.value(0).text));
    QVERIFY(!dialog.isVisible());

    QList<QJsonObject> sets;
    QTRY_VERIFY(!(sets = configSince(logStart, "etro-network", camera.mac)).isEmpty());
    // The query pairs in order: DHCP off, the IP without leading zeros, the record's netmask and
    // gateway, then the blank DNS.
    const QJsonArray expected{QJsonArray{"dhcp", "off"}, QJsonArray{"ip", "10.77.2.51"},
                              QJsonArray{"netmask", camera.netmask}, QJsonArray{"gateway", camera.gateway},
                              QJsonArray{"dns1", ""}};
    QCOMPARE(sets.first().value("config").toObject().value("query").toArray(), expected);
    QList<QJsonObject> reboots;
    QTRY_VERIFY(!(reboots = configSince(logStart, "etro-reboot", camera.mac)).isEmpty());
    // The reboot is logged no earlier than the set.
    QVERIFY(reboots.first().value("t").toDouble() >= sets.first().value("t").toDouble());
}

void TestDialogsLab::etroDialogTellsARefusedLogin()
{
    const camInfo camera = firstOf("etro");
    QString user = QStringLiteral("admin");
    QString password = QStringLiteral("not-the-password");
    const qint64 logStart = logSize();
    EtroNetworkSetup dialog;
    dialog.setPausesForTesting(50, 50);
    dialog.fillData(camera, &user, &password);
    dialog.show();
    dialog.findChild<QPushButton*>("applyChanges")->click();
    // One warning naming the refusal, and the dialog stays open.
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().icon, QMessageBox::Warning);
    QVERIFY2(m_boxes.first().text.contains("refused the user name or password"), qPrintable(m_boxes.first().text));
    QVERIFY(dialog.isVisible());
    // 300 ms gives a reboot time to arrive if one were sent; none may be logged.
    QTest::qWait(300);
    QVERIFY(configSince(logStart, "etro-reboot", camera.mac).isEmpty());
    dialog.close();
}

// ---- Hitron ----

namespace {

QByteArray hitronAnswer(quint32 command, const QString& mac, const QString& ip)
{
    // 740 bytes with the command in bytes 0 to 3, low byte first, MAC text at 132, IP text at 152
    // and a name at 480; 1005 gives ED 03 00 00.
    QByteArray answer(740, '\0');
    for (int i = 0; i < 4; ++i)
        answer[i] = char((command >> (8 * i)) & 0xFF);
    answer.replace(132, mac.size(), mac.toLatin1());
    answer.replace(152, ip.size(), ip.toLatin1());
    answer.replace(480, 9, "Lab Cam 9");
    return answer;
}

} // namespace

void TestDialogsLab::hitronCgiDevices_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("which");
    QTest::addColumn<bool>("cgi");
    QTest::addColumn<QString>("dhcpResult");
    // Each row names the variant to pick, whether the dialog must find CGI, and the DHCP result
    // text expected.
    QTest::newRow("status in upper case, DHCP taken") << "hitron"
                                                      << "upper" << true << "Successful DHCP.";
    QTest::newRow("encoder probed on setup.cgi") << "rkhd16"
                                                 << "upper" << true << "Successful DHCP.";
    QTest::newRow("DHCP answer with a line feed") << "hitron"
                                                  << "linefeed" << true << "Failed DHCP.";
    QTest::newRow("HTTPS record, plain page") << "hitron"
                                              << "https" << false << "";
    QTest::newRow("no CGI") << "hitron"
                            << "none" << false << "";
}

void TestDialogsLab::hitronCgiDevices()
{
    QFETCH(QString, family);
    QFETCH(QString, which);
    QFETCH(bool, cgi);
    QFETCH(QString, dhcpResult);
    // "upper" takes CGI over plain HTTP with a probe body starting "RES" and a DHCP body of
    // exactly "res=200"; "linefeed" a DHCP body ending in a line feed; "https" CGI on an HTTPS
    // record; anything else a device without CGI.
    const QJsonObject device = deviceWhere(family, [&](const QJsonObject& d) {
        const QJsonObject config = d.value("config").toObject();
        const bool https = d.value("expected").toObject().value("httpsEnabled").toBool();
        if (which == QLatin1String("upper"))
            return config.value("cgi").toBool() && !https && config.value("probe_body").toString().startsWith("RES") &&
                   config.value("dhcp_body").toString() == QLatin1String("res=200");
        if (which == QLatin1String("linefeed"))
            return config.value("cgi").toBool() && !https && config.value("dhcp_body").toString().endsWith('\n');
        if (which == QLatin1String("https"))
            return config.value("cgi").toBool() && https;
        return !config.value("cgi").toBool();
    });
    QVERIFY2(!device.isEmpty(), "no simulated device of this kind");
    const camInfo camera = recordOf(device);
    const qint64 logStart = logSize();
    HitronNetworkSetup dialog;
    // Runs the dialog's timers at a quarter of their length.
    dialog.setTimeScaleForTesting(0.25);
    dialog.fillData(camera);
    dialog.show();
    // The dialog is disabled while it probes; enabled again means the probe is over.
    QTRY_VERIFY(dialog.isEnabled());
    QCOMPARE(dialog.step(), int(HitronNetworkSetup::Idle));
    QCOMPARE(dialog.cgiCapable(), cgi);
    // The DHCP choice is shown only to CGI devices.
    QCOMPARE(dialog.findChild<QRadioButton*>("RadioDHCP")->isVisible(), cgi);
    if (!cgi) {
        dialog.close();
        return;
    }
    QVERIFY(!configSince(logStart, "hitron-probe", camera.mac).isEmpty());
    dialog.findChild<QRadioButton*>("RadioDHCP")->click();
    dialog.findChild<QPushButton*>("applyChanges")->click();
    // The result box may come after the click returns, hence the retry.
    QTRY_COMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, dhcpResult);
    QVERIFY(!configSince(logStart, "hitron-dhcp", camera.mac).isEmpty());
    // A failed DHCP leaves a warning and keeps the dialog open and enabled.
    if (dhcpResult.startsWith("Failed")) {
        QCOMPARE(m_boxes.first().icon, QMessageBox::Warning);
        QTRY_VERIFY(dialog.isEnabled());
        QVERIFY(dialog.isVisible());
        dialog.close();
        return;
    }
    // Success closes the dialog, and a restart request is then logged.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 10000);
    QTRY_VERIFY(!configSince(logStart, "hitron-restart", camera.mac).isEmpty()); // the follow-up reboot
}

void TestDialogsLab::hitronUdpSetAndReboot()
{
    // A device without CGI, so the set goes over UDP.
    const QJsonObject device =
        deviceWhere("hitron", [](const QJsonObject& d) { return !d.value("config").toObject().value("cgi").toBool(); });
    const camInfo camera = recordOf(device);
    const qint64 logStart = logSize();
    {
        HitronNetworkSetup dialog;
        dialog.setTimeScaleForTesting(0.25);
        dialog.fillData(camera);
        dialog.show();
        QTRY_VERIFY(dialog.isEnabled());
        // The leading zeros in "002" must be gone in what is sent.
        dialog.findChild<QLineEdit*>("IP")->setText("10.77.002.61");
        dialog.findChild<QPushButton*>("applyChanges")->click();
        QTRY_COMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes.first().text, QStringLiteral("Successful Static IP."));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 10000);
    }
    const QList<QJsonObject> sets = configSince(logStart, "hitron-set", camera.mac);
    QCOMPARE(sets.size(), 1);
    const QJsonObject set = sets.first().value("config").toObject();
    QCOMPARE(set.value("ip").toString(), QStringLiteral("10.77.2.61"));
    // The set carries the address the device was found at as well as the new one.
    QCOMPARE(set.value("found_ip").toString(), camera.ip);
    QCOMPARE(set.value("netmask").toString(), camera.netmask);
    QCOMPARE(set.value("gateway").toString(), camera.gateway);
    QCOMPARE(set.value("text660").toString(), QStringLiteral("0"));
    // One reboot follows the set; counts run from the same logStart, so the reboot button below
    // makes two.
    QTRY_COMPARE(configSince(logStart, "hitron-reboot", camera.mac).size(), 1); // the follow-up reboot

    m_boxes.clear();
    HitronNetworkSetup dialog;
    dialog.setTimeScaleForTesting(0.25);
    dialog.fillData(camera);
    dialog.show();
    QTRY_VERIFY(dialog.isEnabled());
    dialog.findChild<QPushButton*>("Reboot")->click();
    QTRY_COMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, QStringLiteral("Successful reboot."));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 10000);
    QCOMPARE(configSince(logStart, "hitron-reboot", camera.mac).size(), 2);
}

void TestDialogsLab::hitronCountsOnlyItsDevicesAnswer_data()
{
    QTest::addColumn<bool>("ownMac");
    QTest::addColumn<quint32>("command");
    QTest::addColumn<QString>("result");
    // 1005 counts as the answer to the set; 1007 with the same MAC, or 1005 from another MAC,
    // leaves the set failed.
    QTest::newRow("its answer to the set") << true << 1005u << "Successful Static IP.";
    QTest::newRow("its answer to a reboot") << true << 1007u << "Failed Static IP.";
    QTest::newRow("another device's answer") << false << 1005u << "Failed Static IP.";
}

void TestDialogsLab::hitronCountsOnlyItsDevicesAnswer()
{
    QFETCH(bool, ownMac);
    QFETCH(quint32, command);
    QFETCH(QString, result);
    // A device no simulated device answers for, so that only the test's datagram arrives.
    camInfo camera = firstOf("hitron");
    // Changed MAC and IP, so the test's datagram is the only answer.
    camera.mac = QStringLiteral("00:0B:82:EE:EE:01");
    camera.ip = QStringLiteral("10.77.9.9");
    HitronNetworkSetup dialog;
    dialog.setTimeScaleForTesting(0.25);
    dialog.fillData(camera);
    dialog.show();
    QTRY_VERIFY(dialog.isEnabled());
    dialog.findChild<QPushButton*>("applyChanges")->click();
    // The dialog now waits for the answer to its static set.
    QCOMPARE(dialog.step(), int(HitronNetworkSetup::StaticRequest));
    QUdpSocket device;
    // Sent to port 20001 on this host; the own MAC goes in lower case, so the dialog must match it
    // regardless of case.
    device.writeDatagram(hitronAnswer(command, ownMac ? camera.mac.toLower() : "00:0B:82:EE:EE:02", camera.ip),
                         QHostAddress::LocalHost, 20001);
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 1, 5000);
    QCOMPARE(m_boxes.first().text, result);
    // Either outcome ends with the dialog closed or enabled again.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible() || dialog.isEnabled(), 10000);
    dialog.close();
}

void TestDialogsLab::hitronFactoryResetNeedsTheDevicesYes()
{
    // CGI over plain HTTP.
    const QJsonObject device = deviceWhere("hitron", [](const QJsonObject& d) {
        return d.value("config").toObject().value("cgi").toBool() &&
               !d.value("expected").toObject().value("httpsEnabled").toBool();
    });
    const camInfo camera = recordOf(device);
    // Wrong password first, then the right one, each with a fresh dialog, box list and log offset.
    for (const QString& password : {QStringLiteral("wrong"), QStringLiteral("admin123")}) {
        m_boxes.clear();
        const qint64 logStart = logSize();
        HitronNetworkSetup dialog;
        dialog.setTimeScaleForTesting(0.25);
        dialog.fillData(camera);
        dialog.show();
        QTRY_VERIFY(dialog.isEnabled());
        QVERIFY(dialog.cgiCapable());
        dialog.findChild<QLineEdit*>("Password")->setText(password);
        dialog.findChild<QPushButton*>("factoryDefault")->click();
        // The confirmation question naming the MAC, then the device's result.
        QCOMPARE(m_boxes.size(), 2);
        QCOMPARE(m_boxes.at(0).icon, QMessageBox::Question);
        QVERIFY(m_boxes.at(0).text.contains(camera.mac));
        if (password == QLatin1String("wrong")) {
            QCOMPARE(m_boxes.at(1).icon, QMessageBox::Warning);
            QVERIFY(m_boxes.at(1).text.startsWith("Failed to restore the default configuration"));
            QVERIFY(dialog.isVisible());
            // A refused reset must not be logged as done.
            QVERIFY(configSince(logStart, "hitron-default", camera.mac).isEmpty());
            dialog.close();
        } else {
            QCOMPARE(m_boxes.at(1).text, QStringLiteral("<h3>Success to restore\n</h3><h3>Device will restart</h3>"));
            QVERIFY(!dialog.isVisible());
            QCOMPARE(configSince(logStart, "hitron-default", camera.mac).size(), 1);
        }
    }
}

// ---- Tessarin NAS, MINI and RACK ----

void TestDialogsLab::applianceDialogsSendTheirMessage_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("longReply");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("password");
    // Each row names the family key, whether the discovery reply is longer than 371 bytes, the log
    // kind expected and the password typed.
    QTest::newRow("NAS") << "nas" << false << "nas-set"
                         << "admin123";
    QTest::newRow("MINI with its registration") << "mini" << true << "nas-set-mini"
                                                << "admin123";
    QTest::newRow("MINI, wrong password") << "mini" << true << "nas-set-mini"
                                          << "wrong";
    QTest::newRow("RACK with a long reply sends the short form") << "iscsi" << true << "nas-set"
                                                                 << "pelto";
}

void TestDialogsLab::applianceDialogsSendTheirMessage()
{
    QFETCH(QString, family);
    QFETCH(bool, longReply);
    QFETCH(QString, kind);
    QFETCH(QString, password);
    const QJsonObject device = deviceWhere(family, [&](const QJsonObject& d) {
        // Picks by reply length and by a linkSpeedState of 0.
        return (recordOf(d).rawReply.size() > 371) == longReply && recordOf(d).linkSpeedState == 0;
    });
    QVERIFY2(!device.isEmpty(), "no simulated appliance of this kind");
    const camInfo appliance = recordOf(device);
    QString user = QStringLiteral("admin");
    QString secret = password;
    const qint64 logStart = logSize();
    // The two dialogs share only QDialog, so either is held through one pointer.
    std::unique_ptr<QDialog> dialog;
    if (family == QLatin1String("iscsi")) {
        auto* rack = new iSCSINetworkSetup;
        rack->setAnswerWaitForTesting(400);
        rack->fillData(appliance, &user, &secret);
        dialog.reset(rack);
    } else {
        auto* bees = new BeesNetworkSetup;
        bees->setAnswerWaitForTesting(400);
        bees->fillData(appliance, &user, &secret);
        // The ampersand checks that the company text arrives unchanged.
        bees->findChild<QLineEdit*>("company")->setText("Lab & Co");
        dialog.reset(bees);
    }
    dialog->show();
    // Both dialogs name their widgets with a family suffix.
    const QString suffix = family == QLatin1String("iscsi") ? "_iSCSI" : "_BEES";
    dialog->findChild<QRadioButton*>("RadioStaticIp" + suffix)->click();
    dialog->findChild<QLineEdit*>("IP" + suffix)->setText("10.77.2.91");
    dialog->findChild<QPushButton*>("applyChanges" + suffix)->click();
    // A wrong password still sends the set; the device logs it with password_ok false and answers
    // with an error box.
    const bool accepted = password != QLatin1String("wrong");
    if (accepted) {
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.value(0).text));
        QVERIFY(!dialog->isVisible());
    } else {
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes.first().text, QStringLiteral("Error: Invalid Password"));
        QVERIFY(dialog->isVisible());
        dialog->close();
    }
    QList<QJsonObject> sets;
    QTRY_VERIFY(!(sets = configSince(logStart, kind, appliance.mac)).isEmpty());
    const QJsonObject set = sets.first().value("config").toObject();
    // 371 bytes for the short form, 659 for the nas-set-mini form.
    QCOMPARE(bytesOf(sets.first()).size(), kind == QLatin1String("nas-set") ? 371 : 659);
    QCOMPARE(set.value("ip").toString(), QStringLiteral("10.77.2.91"));
    QCOMPARE(set.value("dhcp").toInt(), 0);
    QCOMPARE(set.value("password_ok").toBool(), accepted);
    // The simulator flags whether the message's tail equals the discovery reply.
    QVERIFY(set.value("tail_matches_reply").toBool());
    if (kind == QLatin1String("nas-set-mini"))
        QCOMPARE(set.value("company").toString(), QStringLiteral("Lab & Co"));
}

void TestDialogsLab::rackReserveSpaceAnswers_data()
{
    QTest::addColumn<QString>("serverPassword");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // The server password picks the simulator's answer: "5002", "5005" and "not-json" make it fail
    // in different ways, other values are taken.
    QTest::newRow("taken") << "s3cret"
                           << ""
                           << "Adjust complete";
    // A quote and a backslash must be escaped so that the request stays valid JSON.
    QTest::newRow("quote and backslash stay JSON") << "pa\"ss\\word"
                                                   << ""
                                                   << "Adjust complete";
    QTest::newRow("5002") << "5002"
                          << "Adjust fail"
                          << "Target is not connected to the meridio server";
    QTest::newRow("5005") << "5005"
                          << "Adjust fail"
                          << "No NAS to set the reserve space";
    QTest::newRow("not JSON") << "not-json"
                              << "Adjust fail"
                              << "The NAS's answer could not be read.";
}

void TestDialogsLab::rackReserveSpaceAnswers()
{
    QFETCH(QString, serverPassword);
    const camInfo rack = firstOf("iscsi");
    QString user = QStringLiteral("admin");
    QString password = QStringLiteral("admin123");
    const qint64 logStart = logSize();
    iSCSINetworkSetup dialog;
    dialog.fillData(rack, &user, &password);
    dialog.show();
    dialog.findChild<QLineEdit*>("meridioPW")->setText(serverPassword);
    dialog.findChild<QPushButton*>("storageSpaceLimitSend")->click();
    QTRY_COMPARE(m_boxes.size(), 1);
    QTEST(m_boxes.first().title, "title");
    QTEST(m_boxes.first().text, "text");
    // Exactly one call, with a JSON content type and the XMLHttpRequest header.
    const QList<QJsonObject> calls = configSince(logStart, "nas-rpc", rack.mac);
    QCOMPARE(calls.size(), 1);
    const QJsonObject headers = calls.first().value("headers").toObject();
    QCOMPARE(headers.value("content-type").toString(), QStringLiteral("application/json"));
    QCOMPARE(headers.value("x-requested-with").toString(), QStringLiteral("XMLHttpRequest"));
    const QJsonObject body = calls.first().value("config").toObject().value("json").toObject();
    QCOMPARE(body.value("method").toString(), QStringLiteral("setAdminPassword"));
    // The typed password arrives unchanged as the first param's password.
    QCOMPARE(body.value("params").toArray().first().toObject().value("password").toString(), serverPassword);
    dialog.close();
}

// ---- Cellinx ----

void TestDialogsLab::cellinxDialogHandsTheRecordToTheCamera_data()
{
    QTest::addColumn<QString>("rootPassword");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("root login right") << "admin123" << true;
    QTest::newRow("root login wrong") << "nope" << false;
}

void TestDialogsLab::cellinxDialogHandsTheRecordToTheCamera()
{
    QFETCH(QString, rootPassword);
    QFETCH(bool, accepted);
    // A camera with a static address.
    const camInfo camera = firstOf("cellinx", [](const camInfo& r) { return r.dhcp == QLatin1String("STATIC"); });
    QVERIFY(!camera.mac.isEmpty());
    const qint64 logStart = logSize();
    CellinxSettingDialog dialog;
    dialog.setCloseDelayForTesting(300);
    // fillData takes a pointer; the local record outlives the dialog.
    dialog.fillData(&camera);
    dialog.show();
    dialog.findChild<QLineEdit*>("RootID")->setText("admin");
    dialog.findChild<QLineEdit*>("RootPassword")->setText(rootPassword);
    dialog.findChild<QLineEdit*>("IP")->setText("10.77.2.71");
    dialog.findChild<QPushButton*>("pBtnApply")->click();
    // Accepted: no box, the dialog disabled with its wait label shown, then closing on its own.
    // Refused: one failure box, and the dialog stays usable.
    if (accepted) {
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.value(0).text));
        QVERIFY(!dialog.isEnabled());
        QVERIFY(dialog.findChild<QLabel*>("labelWait")->isVisible());
        QTRY_VERIFY(!dialog.isVisible());
    } else {
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes.first().text, QStringLiteral("Failed to setup network."));
        QVERIFY(dialog.isEnabled());
        dialog.close();
    }
    // Either way the set reaches the camera once, logged with the result it gave.
    const QList<QJsonObject> sets = configSince(logStart, "cellinx-set", camera.mac);
    QCOMPARE(sets.size(), 1);
    const QJsonObject set = sets.first().value("config").toObject();
    QCOMPARE(set.value("result").toInt(), accepted ? 0 : 7);
    QCOMPARE(set.value("address_mode").toInt(), 1);
    QCOMPARE(set.value("ip").toString(), QStringLiteral("10.77.2.71"));
    QCOMPARE(set.value("netmask").toString(), camera.netmask);
    QCOMPARE(set.value("root_id").toString(), QStringLiteral("admin"));
    // Mode, PPP user and MAC bytes come unchanged from the scanned record.
    QCOMPARE(set.value("mode").toInt(), int(camera.cellinxMode));
    QCOMPARE(set.value("ppp_user").toString(), camera.pppUser);
    QCOMPARE(set.value("mac_bytes").toString(), QString::fromLatin1(camera.macBytes.toHex()));
}

// ---- TVT ----

void TestDialogsLab::tvtDialogMulticastsItsMessages_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("static address") << "static";
    QTest::newRow("DHCP") << "dhcp";
    QTest::newRow("factory reset") << "reset";
}

void TestDialogsLab::tvtDialogMulticastsItsMessages()
{
    QFETCH(QString, action);
    const camInfo recorder = firstOf("tvt");
    const qint64 logStart = logSize();
    tvtNetworkSetup dialog;
    dialog.fillData(&recorder);
    dialog.show();
    // The password is typed before either action.
    dialog.findChild<QLineEdit*>("Password_TVT")->setText("admin123");
    if (action == QLatin1String("reset")) {
        dialog.findChild<QPushButton*>("reset_TVT")->click();
        // The confirmation question, then the reset notice.
        QCOMPARE(m_boxes.size(), 2);
        QCOMPARE(m_boxes.at(1).title, QStringLiteral("Factory reset"));
    } else {
        dialog.findChild<QRadioButton*>(action == QLatin1String("dhcp") ? "RadioDHCP_TVT" : "RadioStaticIp_TVT")
            ->click();
        // The address fields are filled even for DHCP.
        dialog.findChild<QLineEdit*>("IP_TVT")->setText("10.77.2.81");
        dialog.findChild<QLineEdit*>("NetMask_TVT")->setText("255.255.0.0");
        dialog.findChild<QLineEdit*>("Gateway_TVT")->setText("10.77.2.1");
        dialog.findChild<QPushButton*>("applyChanges_TVT")->click();
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.value(0).text));
    }
    QVERIFY(!dialog.isVisible());
    const QString kind = action == QLatin1String("reset") ? "tvt-reset" : "tvt-set";
    QList<QJsonObject> messages;
    QTRY_VERIFY(!(messages = configSince(logStart, kind, recorder.mac)).isEmpty());
    // One datagram per IPv4 address of the lab interface.
    QCOMPARE(messages.size(), ipv4AddressesOf(networkContext().selectedInterface()).size());
    QCOMPARE(messages.first().value("dst").toString(), QStringLiteral("234.55.55.55"));
    const QJsonObject message = messages.first().value("config").toObject();
    if (action == QLatin1String("static")) {
        QCOMPARE(message.value("ip").toString(), QStringLiteral("10.77.2.81"));
        QCOMPARE(message.value("netmask").toString(), QStringLiteral("255.255.0.0"));
        // The typed gateway is the value logged as dns1, and dns2 is a fixed address.
        QCOMPARE(message.value("dns1").toString(), QStringLiteral("10.77.2.1"));
        QCOMPARE(message.value("dns2").toString(), QStringLiteral("8.8.8.8"));
        QCOMPARE(message.value("dhcp_digit").toString(), QString());
    } else if (action == QLatin1String("dhcp")) {
        QCOMPARE(message.value("ip").toString(), QStringLiteral("0.0.0.0"));
        QCOMPARE(message.value("dhcp_digit").toString(), QStringLiteral("1"));
    }
    // Reset messages carry no password.
    if (action != QLatin1String("reset"))
        QCOMPARE(message.value("password").toString(), QStringLiteral("admin123"));
}

void TestDialogsLab::tvtRebootOverHttp()
{
    const camInfo recorder = firstOf("tvt");
    const qint64 logStart = logSize();
    tvtNetworkSetup dialog;
    dialog.fillData(&recorder);
    dialog.show();
    // Credentials for the HTTP reboot.
    dialog.findChild<QLineEdit*>("Username_TVT")->setText("admin");
    dialog.findChild<QLineEdit*>("Password_TVT")->setText("admin123");
    dialog.findChild<QPushButton*>("reboot_TVT")->click();
    // The box follows the HTTP reply, hence the retry.
    QTRY_COMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, QStringLiteral("<h3>Device will reboot</h3>"));
    QVERIFY(!dialog.isVisible());
    const QList<QJsonObject> reboots = configSince(logStart, "tvt-reboot", recorder.mac);
    QCOMPARE(reboots.size(), 1);
    // The request must have carried an Authorization header.
    QVERIFY(!reboots.first().value("authorization").toString().isEmpty());
}

QTEST_MAIN(TestDialogsLab)
#include "tst_dialogs_lab.moc"
