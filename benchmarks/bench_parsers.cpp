// Datagrams per second for every discovery reply parser.
#include "protocols/EncpProtocol.h"
#include "protocols/HitronProtocol.h"
#include "protocols/NasProtocol.h"
#include "protocols/PravisProtocol.h"
#include "protocols/QvBinaryProtocol.h"
#include "protocols/TextProtocol.h"
#include "protocols/WsDiscovery.h"

#include <benchmark/benchmark.h>

namespace {

// Overwrites text.size() bytes at offset in place, so the frame keeps its length when the text
// fits; the frame is a copy, so the caller's array changes only when it assigns the result.
QByteArray withText(QByteArray frame, int offset, const QByteArray& text)
{
    frame.replace(offset, text.size(), text);
    return frame;
}

// A 1024-byte zero-filled reply with five strings at fixed offsets counted from 48; every byte not
// written stays zero.
QByteArray binaryReply()
{
    QByteArray d(1024, '\0');
    d = withText(d, 48 + 0, "192.168.0.20");
    d = withText(d, 48 + 162, "255.255.255.0");
    d = withText(d, 48 + 178, "00:1C:27:01:02:03");
    d = withText(d, 48 + 198, "192.168.0.1");
    d = withText(d, 48 + 411, "KRX16");
    return d;
}

// The same fields at fixed offsets in a frame of the given size; the last string ends before byte
// 244, inside both benchmarked sizes, 371 and 659.
QByteArray nasReply(int size)
{
    QByteArray d(size, '\0');
    d = withText(d, 72, "00:1C:27:AA:BB:CC");
    d = withText(d, 96, "QVC-T209");
    d = withText(d, 128, "IPCAM");
    d = withText(d, 192, "A2.1.0");
    d = withText(d, 232, "192.168.1.50");
    return d;
}

// Built by appending: the tag, a fixed hex block, three strings each after a one-byte length ("x"
// adds byte 1 then 'x'), 16 bytes of 0x01, three more length-prefixed strings and 23 bytes of
// 0x02.
QByteArray encpReply()
{
    QByteArray d = QByteArray("ENCP") + QByteArray::fromHex("0000000000"
                                                            "00407F010203"
                                                            "0000");
    for (const QByteArray& text : {QByteArray("ET-ENC4"), QByteArray("Gate Encoder"), QByteArray("x")})
        d += char(text.size()) + text;
    d += QByteArray(16, '\x01');
    for (const QByteArray& text : {QByteArray("u"), QByteArray("p"), QByteArray("s")})
        d += char(text.size()) + text;
    d += QByteArray(23, '\x02');
    return d;
}

QByteArray hitronReply()
{
    QByteArray d(740, '\0');
    d = withText(d, 132, "00:1b:2c:3d:4e:5f");
    d = withText(d, 152, "192.168.1.77");
    d = withText(d, 448, "QVC-H100");
    return d;
}

// One field at offset 292 holds six raw bytes rather than text.
QByteArray pravisReply()
{
    QByteArray d(892, '\0');
    d = withText(d, 48, "PRV-4CH");
    d = withText(d, 292, QByteArray::fromHex("001a2b3c4d5e"));
    d = withText(d, 304, "10.20.30.40");
    return d;
}

// A single WS-Discovery ProbeMatch envelope with an endpoint address, scopes and one service
// address.
QByteArray onvifReply()
{
    return QByteArray("<?xml version=\"1.0\"?><s:Envelope><s:Body><d:ProbeMatches><d:ProbeMatch><a:EndpointReference>"
                      "<a:Address>urn:uuid:1234abcd-0000-1000-8000-001122aabbcc</a:Address></a:EndpointReference>"
                      "<d:Scopes>onvif://www.onvif.org/hardware/IPC-X1 onvif://www.onvif.org/name/Front%20Door "
                      "onvif://www.onvif.org/location/x</d:Scopes><d:XAddrs>http://192.168.0.20:8080/onvif/"
                      "device_service</d:XAddrs></d:ProbeMatch></d:ProbeMatches></s:Body></s:Envelope>");
}

// DoNotOptimize keeps each result alive so the parse is not optimised away; the rate counter
// divides the iteration count by elapsed time to give datagrams per second.
template <typename Parse> void runParser(benchmark::State& state, const QByteArray& datagram, Parse parse)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parse(datagram));
    state.SetItemsProcessed(state.iterations());
    state.counters["datagrams/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BinaryReply(benchmark::State& state)
{
    runParser(state, binaryReply(), qvbinary::parseReply);
}
void BM_TextReply(benchmark::State& state)
{
    runParser(state,
              QByteArray("name=Lobby&mac=00:AA:BB:CC:DD:EE&ipaddress=10.0.0.7&netmask=255.0.0.0&gateway=10.0.0.1"
                         "&version=2.6.0821&uptime=3d&model=KSR-X1&dhcp=enabled&http_port=8080&nonce=abc"),
              textproto::parseReply);
}
void BM_NasReply371(benchmark::State& state)
{
    runParser(state, nasReply(371), nasproto::parseReply);
}
void BM_NasReply659(benchmark::State& state)
{
    runParser(state, nasReply(659), nasproto::parseReply);
}
void BM_EncpReply(benchmark::State& state)
{
    const QHostAddress sender(QStringLiteral("10.0.0.9"));
    // The lambda binds the fixed sender, since this parser takes it as a second argument.
    runParser(state, encpReply(), [&sender](const QByteArray& d) { return encp::parseReply(d, sender); });
}
void BM_HitronReply(benchmark::State& state)
{
    runParser(state, hitronReply(), hitron::parseReply);
}
void BM_PravisReply(benchmark::State& state)
{
    runParser(state, pravisReply(), pravis::parseReply);
}
void BM_OnvifProbeMatch(benchmark::State& state)
{
    // The probe is built once outside the timed loop and passed with every reply.
    const QByteArray probe = wsdiscovery::buildProbe(QStringLiteral("0a1b2c3d-0000-4000-8000-00000000abcd"));
    runParser(state, onvifReply(), [&probe](const QByteArray& d) { return wsdiscovery::parseProbeMatch(d, probe); });
}

} // namespace

BENCHMARK(BM_BinaryReply);
BENCHMARK(BM_TextReply);
BENCHMARK(BM_NasReply371);
BENCHMARK(BM_NasReply659);
BENCHMARK(BM_EncpReply);
BENCHMARK(BM_HitronReply);
BENCHMARK(BM_PravisReply);
BENCHMARK(BM_OnvifProbeMatch);
BENCHMARK_MAIN();
