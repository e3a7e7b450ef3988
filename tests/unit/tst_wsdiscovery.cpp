/*
 * Tests the WS-Discovery helpers: buildProbe must produce a compact, well-formed SOAP probe, and
 * parseProbeMatch must turn a ProbeMatch reply into a camInfo record or reject it.
 * probeMatchDatagram fills one reply template with the XAddrs host, the scopes and the endpoint
 * address. kScopes supplies a scope list whose hardware and name entries each row sets. Every
 * parse is given a freshly built probe, so that a reply equal to the probe itself can be
 * recognised and dropped.
 */
#include "protocols/WsDiscovery.h"

#include <QXmlStreamReader>
#include <QtTest>

class TestWsDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void probeEnvelope();
    void probeMatch_data();
    void probeMatch();
    void ignoredReplies_data();
    void ignoredReplies();
};

namespace {

QByteArray probeMatchDatagram(const QString& xaddrsHost, const QString& scopes,
                              const QString& endpoint = QStringLiteral("urn:uuid:1234abcd-0000-1000-8000-001122aabbcc"))
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
               "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
               "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
               "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><SOAP-ENV:Header>"
               "<wsa:RelatesTo>uuid:x</wsa:RelatesTo></SOAP-ENV:Header><SOAP-ENV:Body><d:ProbeMatches><d:ProbeMatch>"
               "<wsa:EndpointReference><wsa:Address>%3</wsa:Address></wsa:EndpointReference>"
               "<d:Types>dn:NetworkVideoTransmitter</d:Types><d:Scopes>%2</d:Scopes>"
               "<d:XAddrs>http://%1/onvif/device_service</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion>"
               "</d:ProbeMatch></d:ProbeMatches></SOAP-ENV:Body></SOAP-ENV:Envelope>")
        .arg(xaddrsHost, scopes, endpoint)
        .toLatin1();
}

// The name scope is percent-encoded, so Front%20Door must come back as "Front Door".
const QString kScopes = QStringLiteral("onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/hardware/%1 "
                                       "onvif://www.onvif.org/name/%2 onvif://www.onvif.org/location/x");

} // namespace

void TestWsDiscovery::probeEnvelope()
{
    const QByteArray probe = wsdiscovery::buildProbe(QStringLiteral("0a1b2c3d-0000-4000-8000-00000000abcd"));
    QVERIFY(probe.startsWith("<s:Envelope xmlns:s='http://www.w3.org/2003/05/soap-envelope' "
                             "xmlns:a='http://schemas.xmlsoap.org/ws/2004/08/addressing'><s:Header>"));
    QVERIFY(probe.contains("<a:MessageID>uuid:0a1b2c3d-0000-4000-8000-00000000abcd</a:MessageID>"));
    // The probe must be one compact line with no XML declaration and no whitespace between tags.
    QVERIFY(!probe.contains('\n') && !probe.contains("> <") && !probe.contains("<?xml"));

    // The envelope is well-formed and names the parts in their namespaces.
    QXmlStreamReader xml(probe);
    // path collects namespace|local-name for each start element in document order, so the
    // comparison below checks both element order and the namespace each prefix resolves to.
    QStringList path;
    QString typesText;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            path << xml.namespaceUri().toString() + QLatin1Char('|') + xml.name().toString();
            // readElementText consumes Types up to its end tag, which is why Types is the last
            // entry in path.
            if (xml.name() == QLatin1String("Types"))
                typesText = xml.readElementText();
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    const QString d = QStringLiteral("http://schemas.xmlsoap.org/ws/2005/04/discovery|");
    const QString a = QStringLiteral("http://schemas.xmlsoap.org/ws/2004/08/addressing|");
    const QString s = QStringLiteral("http://www.w3.org/2003/05/soap-envelope|");
    QCOMPARE(path, (QStringList{s + "Envelope", s + "Header", a + "Action", a + "MessageID", a + "ReplyTo",
                                a + "Address", a + "To", s + "Body", d + "Probe", d + "Types"}));
    // The Types value keeps its own prefix exactly as written in the probe.
    QCOMPARE(typesText, QStringLiteral("dp0:NetworkVideoTransmitter"));
}

void TestWsDiscovery::probeMatch_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ipVersion");

    QTest::newRow("generic with a port") << probeMatchDatagram("192.168.0.20:8080",
                                                               kScopes.arg("IPC-X1", "Front%20Door"))
                                         << "ONVIF"
                                         << "192.168.0.20"
                                         << "192.168.0.1"
                                         << "IPC-X1"
                                         << "Front Door"
                                         << "";
    QTest::newRow("generic without a port") << probeMatchDatagram("10.1.2.3", kScopes.arg("IPC-X1", "Cam")) << "ONVIF"
                                            << "10.1.2.3"
                                            << "10.1.2.1"
                                            << "IPC-X1"
                                            << "Cam"
                                            << "";
    QTest::newRow("QVC-T112 is a Pravis box")
        << probeMatchDatagram("10.1.2.3:80", kScopes.arg("QVC-T112", "Enc")) << "PRAVIS"
        << "10.1.2.3"
        << "10.1.2.1"
        << "QVC-T112"
        << "Enc"
        << "IPV4";
    QTest::newRow("QVC-T114 keeps the whole host")
        << probeMatchDatagram("10.1.2.3:8000", kScopes.arg("QVC-T114-V2", "Enc")) << "ONVIF"
        << "10.1.2.3:8000"
        << "0.0.0.1"
        << "QVC-T114"
        << "Enc"
        << "";
    QTest::newRow("name scope last in the list")
        << probeMatchDatagram("10.0.0.8", "onvif://www.onvif.org/hardware/H1 onvif://www.onvif.org/name/Back%20Yard")
        << "ONVIF"
        << "10.0.0.8"
        << "10.0.0.1"
        << "H1"
        << "Back Yard"
        << "";
    QTest::newRow("hardware scope last in the list")
        << probeMatchDatagram("10.0.0.8", "onvif://www.onvif.org/name/N onvif://www.onvif.org/hardware/H2") << "ONVIF"
        << "10.0.0.8"
        << "10.0.0.1"
        << "H2"
        << "N"
        << "";
    QTest::newRow("no scopes") << probeMatchDatagram("10.0.0.8", "") << "ONVIF"
                               << "10.0.0.8"
                               << "10.0.0.1"
                               << ""
                               << ""
                               << "";
}

void TestWsDiscovery::probeMatch()
{
    QFETCH(QByteArray, reply);
    const auto record = wsdiscovery::parseProbeMatch(reply, wsdiscovery::buildProbe("x"));
    QVERIFY(record);
    QTEST(record->type, "type");
    QTEST(record->ip, "ip");
    QTEST(record->gateway, "gateway");
    QTEST(record->model, "model");
    QTEST(record->name, "name");
    QTEST(record->ipVersion, "ipVersion");
    QCOMPARE(record->mac, QStringLiteral("00:11:22:AA:BB:CC"));
    QCOMPARE(record->netmask, QStringLiteral("255.255.255.0"));
    QCOMPARE(record->version, QStringLiteral("-- --"));
    QCOMPARE(record->uptime, QStringLiteral("-- --"));
    QCOMPARE(record->dhcp, QStringLiteral("-- --"));
}

// Each row must yield no record: our own probe heard back, XAddrs with https only, an empty
// endpoint address, a QVC-T112 at an IPv6 address, an empty datagram, and garbage with a NUL
// before XAddrs.
void TestWsDiscovery::ignoredReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    const QByteArray probe = wsdiscovery::buildProbe("x");
    QTest::newRow("our own probe") << probe;
    QTest::newRow("https only") << probeMatchDatagram("10.0.0.8", kScopes.arg("H", "N")).replace("http://", "https://");
    QTest::newRow("no endpoint address") << probeMatchDatagram("10.0.0.8", kScopes.arg("H", "N"), "");
    QTest::newRow("QVC-T112 over IPv6") << probeMatchDatagram("[fe80::1]:80", kScopes.arg("QVC-T112", "N"));
    QTest::newRow("empty") << QByteArray();
    // The explicit size keeps the bytes after the embedded NUL, which the plain char-pointer
    // constructor would cut off.
    QTest::newRow("nul before XAddrs") << QByteArray("abc\0XAddrs>http://10.0.0.1/ :Address>urn:uuid:a-b</", 52);
}

void TestWsDiscovery::ignoredReplies()
{
    QFETCH(QByteArray, reply);
    QVERIFY(!wsdiscovery::parseProbeMatch(reply, wsdiscovery::buildProbe("x")));
}

QTEST_APPLESS_MAIN(TestWsDiscovery)
#include "tst_wsdiscovery.moc"
