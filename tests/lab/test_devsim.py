#!/usr/bin/python3
"""The device simulator seen from the workstation side of a lab, without Scoutrix.

Run as root:  /usr/bin/python3 -m unittest tests/lab/test_devsim.py   (or run this file)
"""
import json
import os
import shutil
import sys
import unittest
import uuid
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import lab  # noqa: E402

CLIENT = os.path.join(HERE, "probe_client.py")
WORKSTATION = "10.77.0.1"
BROADCAST = "255.255.255.255"
WSD = "http://schemas.xmlsoap.org/ws/2005/04/discovery"


def binary_probe(code=0x42):
    frame = bytearray(1024)
    frame[0:4] = bytes.fromhex("b6af4e46")
    frame[8:12] = bytes((7, 0, 0, 0))
    frame[12:16] = bytes((1, 0, 1, 0))
    frame[16:22] = bytes.fromhex("020000aabbcc")
    frame[28:33] = bytes((code, 0, 0, 0, 0x51))
    return bytes(frame)


TEXT_PROBE = b"source=127.0.0.1&action=discovery"
NAS_PROBE = (3).to_bytes(4, "little") + bytes(367)
ENCP_PROBE = bytes.fromhex("41444354050c0003ffe00000")
HITRON_PROBE = (1000).to_bytes(4, "little") + bytes(736)
PRAVIS_PROBE = bytes.fromhex("5a3f000040000000") + bytes(104)


def text_at(data, offset, size):
    return data[offset:offset + size].split(b"\0", 1)[0].decode("ascii")


def wsd_probe(types="<d:Types xmlns:dp0='http://www.onvif.org/ver10/network/wsdl'>dp0:NetworkVideoTransmitter</d:Types>"):
    msgid = "uuid:%s" % uuid.uuid4()
    text = ("<s:Envelope xmlns:s='http://www.w3.org/2003/05/soap-envelope' "
            "xmlns:a='http://schemas.xmlsoap.org/ws/2004/08/addressing' xmlns:d='%s'><s:Header>"
            "<a:Action s:mustUnderstand='1'>%s/Probe</a:Action><a:MessageID>%s</a:MessageID>"
            "<a:ReplyTo><a:Address>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</a:Address>"
            "</a:ReplyTo><a:To s:mustUnderstand='1'>urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To></s:Header>"
            "<s:Body><d:Probe>%s</d:Probe></s:Body></s:Envelope>" % (WSD, WSD, msgid, types))
    return msgid, text.encode()


# dialect row: probe, to port, listen port, from port, families, reply check (entry, reply bytes) -> problem or None
def check_binary(e, data):
    if len(data) != 1024 or data[22:28] != bytes.fromhex("020000aabbcc") or data[8:12] != bytes((7, 0, 0, 0)):
        return "header"
    places = (text_at(data, 48, 16), text_at(data, 48 + 146, 16))
    return None if text_at(data, 48 + 178, 20) == e["mac"] and e["ip"] in places else "payload %r" % (places,)


def check_text(e, data):
    pairs = dict(p.split("=", 1) for p in data.decode("ascii").split("&"))
    return None if pairs["mac"].upper() == e["mac"] and pairs["ipaddress"] == e["ip"] else data


def check_nas(e, data):
    return None if data.hex() == e["expected"]["rawReply"] and text_at(data, 72, 24) == e["mac"] else "bytes"


def check_encp(e, data):
    return None if data[:4] == b"ENCP" and data[9:15].hex(":").upper() == e["mac"] else data[:16].hex()


def check_hitron(e, data):
    ok = len(data) == 740 and text_at(data, 132, 20).upper() == e["mac"] and text_at(data, 152, 32) == e["ip"]
    return None if ok else "fields"


def check_pravis(e, data):
    ok = len(data) == 892 and data[292:298].hex(":").upper() == e["mac"] and text_at(data, 304, 64) == e["ip"]
    return None if ok else "fields"


def check_json(op):
    def check(e, data):
        answer = json.loads(data)
        return None if answer["op"] == op and answer["mac"] == e["mac"] and answer["ip"] == e["ip"] else answer
    return check


UDP_ROWS = [
    ("binary", binary_probe(), 1000, 1000, 1000, ("qv", "krx", "kvp"), check_binary),
    ("text", TEXT_PROBE, 42221, 42221, 42221, ("ksr",), check_text),
    ("nas", NAS_PROBE, 40013, 40014, 40013, ("sbcam", "nas", "mini", "iscsi", "dual"), check_nas),
    ("encp", ENCP_PROBE, 32154, 32153, 0, ("etro", "encpsb"), check_encp),
    ("hitron", HITRON_PROBE, 20000, 20001, 20001, ("hitron", "rkhd16"), check_hitron),
    ("pravis", PRAVIS_PROBE, 1089, 1088, 1089, ("pravis", "compressor"), check_pravis),
    ("tvt", b'{"op":"tvt.discover"}', 37600, 40600, 40600, ("tvt",), check_json("tvt.device")),
    ("cellinx", b'{"op":"cellinx.search"}', 37601, 40601, 40601, ("cellinx",), check_json("cellinx.camera")),
]


class SimulatorTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._lab = lab.Lab(per_family=2, seed=7)
        cls.L = cls._lab.__enter__()
        cls.addClassCleanup(cls._lab.__exit__, None, None, None)
        cls.by_ip = {e["ip"]: e for e in cls.L.manifest}

    def udp(self, data, to_port, listen_port, from_port, to=BROADCAST, wait=0.4):
        proc = self.L.run([lab.PYTHON, CLIENT, "udp", "--to", to, "--to-port", str(to_port), "--listen-port",
                           str(listen_port), "--from-port", str(from_port), "--hex", data.hex(), "--wait", str(wait)])
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return [dict(g, data=bytes.fromhex(g["hex"])) for g in json.loads(proc.stdout)]

    def session(self, ip, *lines):
        proc = self.L.run([lab.PYTHON, CLIENT, "lines", ip, "6036", *lines])
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return json.loads(proc.stdout)

    def entries(self, *families):
        return [e for e in self.L.manifest if e["family"] in families]

    def test_every_dialect_answered_by_its_devices(self):
        for dialect, probe, to_port, listen_port, from_port, families, check in UDP_ROWS:
            with self.subTest(dialect):
                replies = self.udp(probe, to_port, listen_port, from_port)
                senders = sorted(r["src"] for r in replies)
                wanted = sorted("%s:%d" % (e["ip"], to_port) for e in self.entries(*families))
                self.assertEqual(senders, wanted, "one reply per device, from its own address and the probed port")
                for r in replies:
                    e = self.by_ip[r["src"].split(":")[0]]
                    self.assertEqual(r["dst"], BROADCAST if e["answers"] == "broadcast" else WORKSTATION, e["mac"])
                    self.assertIsNone(check(e, r["data"]), e["mac"])
                self.assertEqual({e["answers"] for e in self.entries(*families)},
                                 {"unicast"} if dialect in ("tvt", "cellinx") else {"unicast", "broadcast"})

    def test_near_misses_get_no_answer(self):
        rows = [
            ("binary reply code", binary_probe(0x43), 1000, 1000, 1000),
            ("binary probe cut short", binary_probe()[:1023], 1000, 1000, 1000),
            ("text probe with terminator", TEXT_PROBE + b"\0", 42221, 42221, 42221),
            ("NAS probe of kind 4", (4).to_bytes(4, "little") + bytes(367), 40013, 40014, 40013),
            ("ENCP probe, other opcode", ENCP_PROBE[:5] + b"\x0d" + ENCP_PROBE[6:], 32154, 32153, 0),
            ("WS-Discovery Probe for displays", wsd_probe("<d:Types>x:NetworkVideoDisplay</d:Types>")[1], 3702, 3702, 3702),
            ("unknown TVT op", b'{"op":"tvt.find"}', 37600, 40600, 40600),
        ]
        for label, probe, to_port, listen_port, from_port in rows:
            with self.subTest(label):
                self.assertEqual(self.udp(probe, to_port, listen_port, from_port, wait=0.25), [])

    def test_ws_discovery_probe_matches(self):
        onvif = self.entries("onvif", "t112", "t114", "dual")
        rows = [("broadcast, NetworkVideoTransmitter", BROADCAST, wsd_probe()),
                ("multicast, no Types", "239.255.255.250", wsd_probe("")),
                ("multicast, tds:Device", "239.255.255.250",
                 wsd_probe("<d:Types xmlns:t='http://www.onvif.org/ver10/device/wsdl'>t:Device</d:Types>"))]
        for label, to, (msgid, probe) in rows:
            with self.subTest(label):
                replies = self.udp(probe, 3702, 3702, 3702, to=to)
                self.assertEqual(sorted(r["src"] for r in replies), sorted("%s:3702" % e["ip"] for e in onvif))
                for r in replies:
                    e = self.by_ip[r["src"].split(":")[0]]
                    root = ET.fromstring(r["data"])
                    self.assertEqual(r["dst"], WORKSTATION)
                    self.assertEqual(root.findtext(".//{*}RelatesTo"), msgid)
                    host = root.findtext(".//{%s}XAddrs" % WSD).split("/")[2]
                    self.assertEqual(host.split(":")[0], e["ip"])
                    scopes = root.findtext(".//{%s}Scopes" % WSD)
                    self.assertIn("/name/" + e.get("expected_onvif", e["expected"])["name"].replace(" ", "%20") + " ", scopes)
                    endpoint = root.findtext(".//{*}EndpointReference/{*}Address")
                    if e["family"] == "dual":  # the same box as its NAS and camera reply
                        self.assertEqual(endpoint[-12:].upper(), e["mac"].replace(":", ""))

    def test_onvif_util_lists_the_onvif_devices(self):
        if shutil.which("onvif-util") is None:
            self.skipTest("onvif-util is not installed")
        proc = self.L.run(["onvif-util", "-a"], timeout=60)
        listed = {line.split()[0] for line in proc.stdout.splitlines() if line[:1].isdigit()}
        self.assertEqual(listed, {e["ip"] for e in self.entries("onvif", "t112", "t114", "dual")}, proc.stdout)

    def test_tvt_sessions(self):
        tvt = self.entries("tvt")[0]
        login = '{"op":"login","user":"admin","password":"admin123"}'
        config = '{"op":"getConfig","command":1537,"channel":-1}'
        rows = [
            ("wrong password", ['{"op":"login","user":"admin","password":"x"}', config],
             [{"ok": False, "error": 10}, {"ok": False, "error": 11}, {"closed": False}]),
            ("login, logout", [login, '{"op":"logout"}'],
             [{"ok": True, "deviceName": tvt["expected_with_login"]["name"]}, {"ok": True}, {"closed": True}]),
        ]
        for label, lines, wanted in rows:
            with self.subTest(label):
                self.assertEqual(self.session(tvt["ip"], *lines), wanted)
        answers = self.session(tvt["ip"], login, config, '{"op":"logout"}')
        data = bytes.fromhex(answers[1]["data"])
        self.assertEqual(len(data), 296)
        dhcp = int.from_bytes(data[4:8], "little") != 0
        self.assertEqual("true" if dhcp else "false", tvt["expected_with_login"]["dhcp"])

    def test_received_log(self):
        marker = wsd_probe("<d:Types>x:NetworkVideoDisplay</d:Types>")[1]  # unanswered, but logged
        self.udp(marker, 3702, 3702, 3702, wait=0.1)
        tvt = self.entries("tvt")[1]
        self.session(tvt["ip"], '{"op":"logout"}')
        log = self.L.received()
        udp = [e for e in log if e["hex"] == marker.hex()]
        self.assertEqual([(e["proto"], e["port"], e["src"], e["dst"], e["mac"]) for e in udp],
                         [("udp", 3702, WORKSTATION + ":3702", BROADCAST, "")])
        tcp = [e for e in log if e["proto"] == "tcp" and e["dst"] == tvt["ip"]]
        self.assertEqual([(e["port"], e["mac"], bytes.fromhex(e["hex"])) for e in tcp],
                         [(6036, tvt["mac"], b'{"op":"logout"}\n')])
        self.assertFalse([e for e in log if not e["src"].startswith(WORKSTATION + ":")], "own broadcasts are not logged")


if __name__ == "__main__":
    unittest.main()
