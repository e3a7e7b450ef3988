// The settings dialogs against the lab's simulated devices: what each dialog sends is what the device gets.
// Runs only inside the lab (tests/lab/lab.py).
#include "LabManifest.h"
#include "discovery/CDiscoverDevices.h"
#include "discovery/NetworkContext.h"
#include "platform/FakeHostCommands.h"
#include "settings/NetworkSetup.h"
#include "settings/qvNetworkSetup.h"
#include "settings/sbNetworkSetup.h"
#include "ui/MessageBoxes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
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

private:
    // Datagrams the simulator received on a port since a log offset.
    QList<QJsonObject> receivedSince(qint64 offset, int port) const;
    qint64 logSize() const { return QFileInfo(qEnvironmentVariable("SCOUTRIX_LAB_RECEIVED")).size(); }
    camInfo firstOf(const QString& family, std::function<bool(const camInfo&)> accept = nullptr) const;

    LabManifest m_manifest;
    DeviceTable m_found;
    FakeHostCommands m_host;
    QList<MessageBoxContent> m_boxes;
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
};

void TestDialogsLab::initTestCase()
{
    const QString iface = qEnvironmentVariable("SCOUTRIX_LAB_IFACE");
    if (iface.isEmpty())
        QSKIP("not inside the lab: run through tests/lab/lab.py");
    registerCamInfoMetaType();
    networkContext().usableInterfaces = listUsableInterfaces();
    QCOMPARE(networkContext().usableInterfaces.size(), 1);
    networkContext().selectedNic = 0;
    m_manifest = LabManifest::load();
    setHostCommandsForTesting(&m_host);
    MessageBoxes::setInterceptor([this](const MessageBoxContent& box) {
        m_boxes << box;
        return m_answer;
    });
    // The dialogs are filled with records as a scan finds them.
    CDiscoverDevices engine;
    engine.setDeviceTable(&m_found);
    engine.setCycleTiming(3, 300);
    engine.discoverDevices(0);
    QVERIFY(!m_found.isEmpty());
}

void TestDialogsLab::init()
{
    m_boxes.clear();
    m_answer = QMessageBox::Yes;
}

void TestDialogsLab::cleanupTestCase()
{
    MessageBoxes::clearInterceptor();
    setHostCommandsForTesting(nullptr);
}

QList<QJsonObject> TestDialogsLab::receivedSince(qint64 offset, int port) const
{
    QFile log(qEnvironmentVariable("SCOUTRIX_LAB_RECEIVED"));
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
        return {};
    QList<QJsonObject> entries;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.value("proto").toString() == QLatin1String("udp") && entry.value("port").toInt() == port)
            entries << entry;
    }
    return entries;
}

camInfo TestDialogsLab::firstOf(const QString& family, std::function<bool(const camInfo&)> accept) const
{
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
    return QByteArray::fromHex(entry.value("hex").toString().toLatin1());
}

QByteArray macBytes(const QString& mac)
{
    return QByteArray::fromHex(QString(mac).remove(':').toLatin1());
}

// Frames of the binary protocol addressed to one device, in the order they came.
QList<QByteArray> framesFor(const QList<QJsonObject>& entries, const QString& mac)
{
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
    quint32 sum = 0;
    for (int i = 0; i < frame.size(); ++i)
        if (i != 46 && i != 47)
            sum += quint8(frame.at(i));
    return quint8(frame.at(46)) == quint8(sum) && frame.at(46) == frame.at(47);
}

} // namespace

void TestDialogsLab::binaryDialogSendsSetThenReboot()
{
    const camInfo camera = firstOf("qv");
    QVERIFY(!camera.mac.isEmpty());
    const qint64 logStart = logSize();
    qvNetworkSetup dialog(7);
    dialog.setPausesForTesting(50, 50);
    dialog.fillData(camera, "admin", "pelto");
    dialog.show();
    QSignalSpy sequence(&dialog, &qvNetworkSetup::incrementsequence);
    dialog.findChild<QRadioButton*>("RadioStaticIp")->click();
    dialog.findChild<QLineEdit*>("IP")->setText("10.77.2.50");
    dialog.findChild<QPushButton*>("applyChanges")->click();
    QCOMPARE(sequence.count(), 2);
    QVERIFY(m_boxes.isEmpty());

    QList<QByteArray> frames;
    QTRY_VERIFY((frames = framesFor(receivedSince(logStart, 1000), camera.mac)).size() == 2);
    const QByteArray& set = frames.at(0);
    const QByteArray& reboot = frames.at(1);
    QCOMPARE(set.mid(28, 4).toHex(), QByteArray("43000000"));
    QCOMPARE(reboot.mid(28, 4).toHex(), QByteArray("52000000"));
    for (const QByteArray& frame : frames) {
        QCOMPARE(frame.mid(8, 4).toHex(), QByteArray("07000000"));
        QCOMPARE(frame.mid(16, 6), macBytes(networkContext().selectedInterface().hardwareAddress()));
        QVERIFY(checksumHolds(frame));
    }
    QCOMPARE(set.mid(48 + 146, 16), QByteArray("10.77.2.50") + QByteArray(6, '\0'));
    QCOMPARE(set.at(48 + 80), 'S');
    QCOMPARE(set.mid(48 + 178, 17), camera.mac.toLatin1());
    QCOMPARE(reboot.mid(48), QByteArray(976, '\0'));
}

void TestDialogsLab::binaryRebootButtonSendsOneFrame()
{
    const camInfo recorder = firstOf("krx");
    const qint64 logStart = logSize();
    qvNetworkSetup dialog(300);
    dialog.fillData(recorder, "admin", "pelto");
    dialog.show();
    dialog.findChild<QPushButton*>("Reboot")->click();
    QList<QByteArray> frames;
    QTRY_VERIFY(!(frames = framesFor(receivedSince(logStart, 1000), recorder.mac)).isEmpty());
    QTest::qWait(200);
    frames = framesFor(receivedSince(logStart, 1000), recorder.mac);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.first().mid(28, 4).toHex(), QByteArray("52000000"));
    QCOMPARE(frames.first().mid(8, 4).toHex(), QByteArray("012c0000")); // 300 = 0x12c: digits first
    QVERIFY(!dialog.isVisible());
}

void TestDialogsLab::sbDialogSendsItsSetAndIgnoresOtherDevicesErrors()
{
    const camInfo camera = firstOf("sbcam");
    QVERIFY(!camera.rawReply.isEmpty());
    const qint64 logStart = logSize();
    sbNetworkSetup dialog;
    dialog.setAnswerWaitForTesting(400);
    dialog.fillData(camera, "admin", "pelto");
    dialog.show();

    // Another device's error answer arrives while the dialog waits; it must not count.
    QByteArray otherError(371, '\0');
    otherError[0] = 5;
    otherError[4] = 1;
    otherError.replace(72, 17, "02:00:00:00:00:77");
    QUdpSocket other;
    QTimer::singleShot(100, this,
                       [&] { other.writeDatagram(otherError, QHostAddress(QStringLiteral("10.77.0.1")), 40014); });
    dialog.findChild<QPushButton*>("applyChanges")->click();

    const bool answeredWithError = !m_boxes.isEmpty();
    QVERIFY2(!answeredWithError || m_boxes.first().title == QLatin1String("Setting status:"), "unexpected box");
    QList<QByteArray> sets;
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
    QCOMPARE(set.mid(8, 6), QByteArray("admin\0", 6));
    QCOMPARE(set.mid(40, 16), QCryptographicHash::hash("pelto", QCryptographicHash::Md5));
    QCOMPARE(set.mid(72, 156), camera.rawReply.mid(72, 156));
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
    const camInfo camera = firstOf("ksr", [withNonce](const camInfo& r) { return r.hasNonce == withNonce; });
    QVERIFY(!camera.mac.isEmpty());
    const qint64 logStart = logSize();
    NetworkSetup dialog;
    dialog.setRebootWaitForTesting(10);
    dialog.fillData(camera, "root", "pelto", "2.6.0821"); // current firmware: no reboot question
    dialog.show();
    dialog.findChild<QLineEdit*>("cameraName")->setText("Renamed Cam");
    dialog.findChild<QPushButton*>("applyButton")->click();
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().title, QStringLiteral("Changes Made"));

    const bool dhcp = camera.dhcp == QLatin1String("true");
    QByteArray expected = "source=127.0.0.1&dest=" + camera.mac.toLatin1();
    expected += dhcp ? QByteArray("&action=setdhcpip&name=Renamed Cam")
                     : "&action=setstaticip&name=Renamed Cam&ipaddress=" + camera.ip.toLatin1() +
                           "&netmask=" + camera.netmask.toLatin1() + "&gateway=" + camera.gateway.toLatin1();
    if (withNonce)
        expected += "&user=root&pass=pelto&auth=83Kp27vN591";
    QTRY_VERIFY([&] {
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
    dialog.findChild<QPushButton*>("factoryDefault")->click();
    QVERIFY(dialog.isVisible());
    dialog.findChild<QPushButton*>("Reboot")->click();
    QVERIFY(!dialog.isVisible());
    QList<QByteArray> messages;
    QTRY_VERIFY([&] {
        messages.clear();
        for (const QJsonObject& entry : receivedSince(logStart, 40013)) {
            const QByteArray message = bytesOf(entry);
            if (message.size() == 371 && message.mid(72, camera.mac.size()) == camera.mac.toLatin1())
                messages << message;
        }
        return messages.size() == 2;
    }());
    QCOMPARE(int(messages.at(0).at(0)), 7);
    QCOMPARE(int(messages.at(1).at(0)), 6);
    for (const QByteArray& message : qAsConst(messages))
        QCOMPARE(message.mid(72), camera.rawReply.mid(72)); // only command, user and digest differ
}

void TestDialogsLab::textDialogRebootsTheCameraAtItsNewAddress()
{
    const camInfo camera = firstOf("ksr", [](const camInfo& r) { return r.dhcp == QLatin1String("true"); });
    QVERIFY(!camera.mac.isEmpty());
    const QString newAddress = QStringLiteral("10.77.3.77");
    QFile log(qEnvironmentVariable("SCOUTRIX_LAB_RECEIVED"));
    const qint64 logStart = logSize();
    NetworkSetup dialog;
    dialog.setRebootWaitForTesting(200);
    dialog.fillData(camera, "admin", "admin123", "2.5.0900"); // old firmware: the change needs a reboot
    dialog.show();
    dialog.findChild<QRadioButton*>("staticRadio")->click();
    dialog.findChild<QLineEdit*>("ipAddress")->setText(newAddress);
    m_answer = QMessageBox::Yes;
    dialog.findChild<QPushButton*>("applyButton")->click();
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

QTEST_MAIN(TestDialogsLab)
#include "tst_dialogs_lab.moc"
