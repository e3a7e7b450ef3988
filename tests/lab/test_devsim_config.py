#!/usr/bin/python3
"""Configuration messages to the simulated devices, sent from the workstation side of a lab.

Run as root:  /usr/bin/python3 tests/lab/test_devsim_config.py -v
The messages are built here byte by byte from the message layouts, apart from the simulator's own code.
"test_devsim_config.py multicast HEX..." is the workstation-side sender to the TVT group the tests run.
"""
import base64
import hashlib
import json
import os
import socket
import struct
import sys
import time
import unittest
import urllib.parse
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import devsim_config  # noqa: E402
import lab  # noqa: E402
import test_devsim as simtest  # noqa: E402  (its discovery probes)
import test_devsim_http as webtest  # noqa: E402  (its workstation-side HTTP client)

CLIENT = os.path.join(HERE, "probe_client.py")
WORKSTATION = "10.77.0.1"
BROADCAST = "255.255.255.255"
MAGIC = bytes.fromhex("b6af4e46")
SENDER_MAC = bytes.fromhex("aabbccddeeff")
FAMILIES = ["sbcam", "nas", "mini", "iscsi", "dual", "ksr", "qv", "krx", "kvp", "hitron", "rkhd16", "etro", "tvt",
            "cellinx"]
NAS_FAMILIES = ("sbcam", "nas", "mini", "iscsi", "dual")
PASSWORD, FACTORY_PASSWORD = "admin123", "pelto"
TVT_GROUP, TVT_PORT = "234.55.55.55", 23456
TVT_DATA_PORT = 6036
RESET_QUERY = [["msubmenu", "reset"], ["action", "defaultset"], ["option", "0"]]


def field(buf, offset, size, text, encoding="latin-1"):
    raw = text.encode(encoding)[:size]
    buf[offset:offset + size] = raw + bytes(size - len(raw))


def text_at(data, offset, size):
    return data[offset:offset + size].split(b"\0", 1)[0].decode("latin-1")


def nas_message(command, raw_reply, user="admin", password=PASSWORD, settings=None, size=371):
    """The device's own reply with the command, the login and (sets only) the settings given over it, as far as
    they fit; the MINI's 659-byte set has no DNS and no ports but a registration after the first 371 bytes."""
    msg = bytearray(size)
    msg[:min(size, len(raw_reply))] = raw_reply[:size]
    msg[0:8] = struct.pack("<II", command, 0)
    field(msg, 8, 32, user)
    msg[40:56] = hashlib.md5(password.encode()).digest()
    msg[56:72] = bytes(16)
    settings = settings or {}
    if "dhcp" in settings:
        msg[228:232] = struct.pack("<I", settings["dhcp"])
    for offset, width, name in ((232, 32, "ip"), (264, 32, "netmask"), (296, 32, "gateway"), (328, 32, "dns"),
                                (371, 32, "registrant"), (403, 64, "company"), (467, 64, "name"), (531, 64, "email"),
                                (595, 64, "phone")):
        if name in settings and offset + width <= size:
            field(msg, offset, width, settings[name])
    if "ports" in settings:  # audio receive before audio transmit
        msg[360:370] = struct.pack("<5H", *(settings["ports"][k] for k in ("web", "control", "video", "audio_rx",
                                                                            "audio_tx")))
    return bytes(msg)


NAS_SETTINGS = {"dhcp": 0, "ip": "10.77.3.3", "netmask": "255.255.0.0", "gateway": "10.77.0.254", "dns": "10.77.0.53",
                "ports": {"web": 8080, "control": 5001, "video": 5002, "audio_rx": 5003, "audio_tx": 5004}}
MINI_SETTINGS = {"dhcp": 1, "ip": "10.77.5.5", "netmask": "255.255.0.0", "gateway": "10.77.0.1",
                 "registrant": "Installer", "company": "Gr\u00fcn Security", "name": "Ana Lee",
                 "email": "ana@example.com", "phone": "5550100123"}


def hitron_message(command, mac_text, found_ip, ip="", netmask="", gateway=""):
    """740 bytes: command, target MAC and address as found; a set adds the new address, "0", netmask, gateway."""
    msg = bytearray(740)
    msg[0:4] = struct.pack("<I", command)
    field(msg, 132, 20, mac_text)
    field(msg, 152, 32, found_ip)
    if command == 1004:
        field(msg, 368, 32, ip)
        field(msg, 660, 16, "0")
        field(msg, 676, 32, netmask)
        field(msg, 708, 32, gateway)
    return bytes(msg)


def tvt_message(command, mac, password="", static=None):
    """140 bytes to the TVT group; static is (ip, netmask, gateway), None for DHCP (the digit "1" at 138)."""
    msg = bytearray(140)
    msg[0:12] = b"MHED" + struct.pack("<II", 65542, command)
    msg[32:38] = bytes.fromhex(mac.replace(":", ""))
    field(msg, 84, 28, base64.b64encode(password.encode("latin-1")).decode())
    if static:
        ip, netmask, gateway = static
        msg[40:52] = socket.inet_aton(ip) + socket.inet_aton(netmask) + socket.inet_aton(gateway)
        msg[112:120] = socket.inet_aton(gateway) + socket.inet_aton("8.8.8.8")
    elif command == 3:
        msg[138] = ord("1")
    return bytes(msg)


CELLINX_SETTINGS = {"mode": 3, "address_mode": 1, "root_id": "admin", "root_password": PASSWORD, "ip": "10.77.6.6",
                    "netmask": "255.255.0.0", "gateway": "10.77.0.254", "dns": "10.77.0.53", "ppp_user": "ppp1",
                    "ppp_password": "pass1", "ppp_service": "Dienst-\u00fc", "mtu": 1492, "dns_type": 1,
                    "dns_server": "10.77.0.54"}


def cellinx_record(mac_bytes, v):
    """The 204-byte network record; texts UTF-8, addresses in network byte order."""
    r = bytearray(204)
    r[0:6] = mac_bytes
    r[8:16] = struct.pack("<II", v["mode"], v["address_mode"])
    for name, offset, size in (("root_id", 16, 8), ("root_password", 24, 22), ("ppp_user", 64, 32),
                               ("ppp_password", 96, 32), ("ppp_service", 128, 64)):
        field(r, offset, size, v[name], "utf-8")
    for name, offset in (("ip", 48), ("netmask", 52), ("gateway", 56), ("dns", 60), ("dns_server", 200)):
        r[offset:offset + 4] = socket.inet_aton(v[name])
    r[192:196] = struct.pack("<I", v["mtu"])
    r[196] = v["dns_type"]
    return bytes(r)


def binary_frame(command, sequence, target, payload=b""):
    frame = bytearray(1024)
    frame[0:4] = MAGIC
    frame[4:8] = struct.pack("<I", 410 if command == 0x43 else 0)
    frame[8:12] = bytes((sequence, 0, 0, 0))
    frame[12:16] = bytes((1, 0, 1, 0))
    frame[16:22] = SENDER_MAC
    frame[22:28] = target
    frame[28:32] = struct.pack("<I", command)
    frame[32] = 0x46
    frame[48:48 + len(payload)] = payload
    total = 0
    for i, b in enumerate(frame):
        if i not in (46, 47):
            total += b
    frame[46] = frame[47] = total % 256
    return bytes(frame)


BINARY_SET = {"model": "QV-IP4M-D2", "mode": "S", "ppp_user": "ppp7", "ppp_password": "pw0007", "ip": "10.77.4.4",
              "netmask": "255.255.0.0", "mac": "", "gateway": "10.77.0.254", "dns": "10.77.0.53", "alt_dns": "",
              "ddns_id": "cam7.example.net", "ddns_password": "dd007", "ddns_server": "members.dyndns.org",
              "ddns_enabled": "01000000", "ddns_index": "02000000",
              "ports": {"command": 4000, "live": 4001, "audio": 4002, "download": 4003, "http": 8080,
                        "recording": 5100},
              "versions": "0102030405060708"}


def binary_set_payload(mac_text, **changes):
    v = dict(BINARY_SET, mac=mac_text, **changes)
    p = bytearray(410)
    for name, offset, size in (("model", 16, 64), ("mode", 80, 2), ("ppp_user", 82, 32), ("ppp_password", 114, 32),
                               ("ip", 146, 16), ("netmask", 162, 16), ("mac", 178, 20), ("gateway", 198, 16),
                               ("dns", 214, 16), ("alt_dns", 230, 16), ("ddns_id", 254, 32),
                               ("ddns_password", 286, 32), ("ddns_server", 318, 64)):
        field(p, offset, size, v[name])
    p[246:250], p[250:254] = bytes.fromhex(v["ddns_enabled"]), bytes.fromhex(v["ddns_index"])
    # HTTP port before the recording port
    for offset, name in zip(range(382, 394, 2), ("command", "live", "audio", "download", "http", "recording")):
        p[offset:offset + 2] = v["ports"][name].to_bytes(2, "little")
    p[394:402] = bytes.fromhex(v["versions"])
    return bytes(p), v


def modify_user_xml(user, old, new, namespace=' xmlns="http://www.ipc.com/ver10"'):
    """The recorder's user-modification request: the declared item type, then one item with CDATA texts."""
    return ('<?xml version="1.0" encoding="utf-8"?><config%s version="1.7"><types><userType type="string">'
            '<enum>administrator</enum><enum>advance</enum><enum>normal</enum></userType></types>'
            '<user type="list" maxCount="16"><itemType><userType type="userType"/><userName type="string" maxLen="19"/>'
            '<oldPassword type="string" maxLen="19"/><password type="string" maxLen="19"/>'
            '<macBindSwitch type="boolean"/><clientMacAddr type="string" maxLen="19"/></itemType>'
            '<item><userName><![CDATA[%s]]></userName><oldPassword><![CDATA[%s]]></oldPassword>'
            '<password><![CDATA[%s]]></password><macBindSwitch>false</macBindSwitch>'
            '<clientMacAddr maxLen="17" minLen="17"><![CDATA[00:00:00:00:00:00]]></clientMacAddr></item></user>'
            '</config>') % (namespace, user, old, new)


def encp_address(data):
    """The address of an ENCP discovery reply: after header, MAC and mode, three length-prefixed texts, then the
    four address bytes highest offset first."""
    pos = 17
    for _ in range(3):
        pos += 1 + data[pos]
    return socket.inet_ntoa(bytes(data[pos:pos + 4][::-1]))


def text_reply_fields(data):
    pairs = dict(p.split("=", 1) for p in data.decode("latin-1").split("&"))
    return pairs["mac"].upper(), pairs["ipaddress"]


def json_reply_fields(data):
    answer = json.loads(data)
    return answer["mac"], answer["ip"]


def wsd_reply_fields(data):
    """(MAC in the endpoint UUID, host of the first XAddrs address) of a ProbeMatches."""
    root = ET.fromstring(data)
    endpoint = root.findtext(".//{*}EndpointReference/{*}Address")[-12:].upper()
    host = root.findtext(".//{%s}XAddrs" % simtest.WSD).split()[0].split("/")[2].split(":")[0]
    return ":".join(endpoint[k:k + 2] for k in range(0, 12, 2)), host


# dialect -> (probe maker, to port, listen port, from port, reply -> (MAC, address it announces))
PROBES = {
    "binary": (simtest.binary_probe, 1000, 1000, 1000,
               lambda d: (text_at(d, 48 + 178, 20), text_at(d, 48, 16) or text_at(d, 48 + 146, 16))),
    "text": (lambda: simtest.TEXT_PROBE, 42221, 42221, 42221, text_reply_fields),
    "nas": (lambda: simtest.NAS_PROBE, 40013, 40014, 40013, lambda d: (text_at(d, 72, 24), text_at(d, 232, 32))),
    "hitron": (lambda: simtest.HITRON_PROBE, 20000, 20001, 20001,
               lambda d: (text_at(d, 132, 20).upper(), text_at(d, 152, 32))),
    "encp": (lambda: simtest.ENCP_PROBE, 32154, 32153, 0, lambda d: (d[9:15].hex(":").upper(), encp_address(d))),
    "wsd": (lambda: simtest.wsd_probe()[1], 3702, 3702, 3702, wsd_reply_fields),
    "tvt": (lambda: b'{"op":"tvt.discover"}', 37600, 40600, 40600, json_reply_fields),
    "cellinx": (lambda: b'{"op":"cellinx.search"}', 37601, 40601, 40601, json_reply_fields),
}


class ChecksumTest(unittest.TestCase):
    # reboot frame, sequence 5, from aa:bb:cc:dd:ee:ff to 00:11:22:33:44:55, summed by hand
    KNOWN = bytes.fromhex("b6af4e46" "00000000" "05000000" "0100" "0100" "aabbccddeeff" "001122334455" "52000000" "46"
                          + "00" * 13 + "9292") + bytes(976)

    def test_known_frame(self):
        self.assertEqual(binary_frame(0x52, 5, bytes.fromhex("001122334455")), self.KNOWN)
        self.assertEqual(devsim_config.binary_checksum(self.KNOWN), 0x92)

    def test_every_byte_counts_but_the_checksum_bytes(self):
        for offset in (0, 8, 21, 27, 28, 45, 48, 500, 1023):
            with self.subTest(offset=offset):
                frame = bytearray(self.KNOWN)
                frame[offset] = (frame[offset] + 1) % 256
                self.assertEqual(devsim_config.binary_checksum(frame), 0x93)
        for offset in (46, 47):
            frame = bytearray(self.KNOWN)
            frame[offset] = 0
            self.assertEqual(devsim_config.binary_checksum(frame), 0x92)


class LabCase(unittest.TestCase):
    """A lab for the whole class, and the workstation-side senders and log readers of the tests."""
    LAB = {}

    @classmethod
    def setUpClass(cls):
        cls._lab = lab.Lab(**cls.LAB)
        cls.L = cls._lab.__enter__()
        cls.addClassCleanup(cls._lab.__exit__, None, None, None)
        cls.fetch = webtest.Client(cls.L)

    def entries(self, *families):
        return [e for e in self.L.manifest if e["family"] in families]

    def udp(self, data, to_port, listen_port, from_port, wait=0.4):
        proc = self.L.run([lab.PYTHON, CLIENT, "udp", "--to-port", str(to_port), "--listen-port", str(listen_port),
                           "--from-port", str(from_port), "--hex", data.hex(), "--wait", str(wait)])
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return [dict(g, data=bytes.fromhex(g["hex"])) for g in json.loads(proc.stdout)]

    def logged(self, data):
        """The log entries of this datagram, once the simulator has read it (every datagram is logged)."""
        deadline = time.monotonic() + 30
        while True:
            hits = [e for e in self.L.received() if e["hex"] == data.hex()]
            if hits or time.monotonic() > deadline:
                return hits
            time.sleep(0.05)

    def config_of(self, data, dst=BROADCAST):
        hits = self.logged(data)
        self.assertEqual(len(hits), 1, "logged once")
        self.assertEqual((hits[0]["proto"], hits[0]["dst"], hits[0]["mac"]), ("udp", dst, ""))
        return hits[0].get("config")

    def http_configs(self, mark):
        """The "config" objects (None where absent) of the logged requests that carried this X-Mark header."""
        return [e.get("config") for e in self.L.received() if e["proto"] == "http"
                and e["headers"].get("x-mark") == mark]

    def pages(self, rows):
        """rows of (mark, request); each request carries its mark. Returns the answers."""
        return self.fetch(*(dict(r, headers=dict(r.get("headers", {}), **{"X-Mark": mark})) for mark, r in rows))

    def text_line(self, mac_text, action, *pairs):
        return ("source=127.0.0.1&dest=%s&action=%s" % (mac_text, action)
                + "".join("&%s=%s" % kv for kv in pairs)).encode("latin-1")

    def send_text(self, line):
        self.assertEqual(self.udp(line, 42221, 42221, 42221, wait=0.25), [], "no answer")
        return self.config_of(line)

    def check_pages(self, rows):
        """rows of (label, request, status or None for a dropped connection, body or None, config or None). A
        request with a login is first refused (logged without config), then answered (logged with config)."""
        answers = self.pages([(label, r) for label, r, *_ in rows])
        for (label, r, status, body, cfg), a in zip(rows, answers):
            with self.subTest(label):
                self.assertEqual(a.get("status"), status, a)
                if body is not None:
                    self.assertEqual(bytes.fromhex(a["body"]), body)
                if status == 401:
                    self.assertEqual(a["headers"]["WWW-Authenticate"].split()[0].lower(), r["device_auth"])
                logged = self.http_configs(label)
                self.assertEqual(logged, [None, cfg] if cfg else [None] * len(logged))
        return answers

    def page(self, e, port, target, login, password=PASSWORD, **more):
        """A request to the device's page; login is the scheme the client answers with (None: no login)."""
        device_auth = e["config"].get("auth") or e["http"]["auth"]
        return dict(webtest.request(e["ip"], port, target, login, password, **more), device_auth=device_auth)

    def multicast(self, *messages):
        proc = self.L.run([lab.PYTHON, os.path.abspath(__file__), "multicast", *(m.hex() for m in messages)])
        self.assertEqual(proc.returncode, 0, proc.stderr)

    def session(self, ip, *requests):
        """The answers to these requests (objects) in one TVT session, and {"closed": ...} last."""
        proc = self.L.run([lab.PYTHON, CLIENT, "lines", ip, str(TVT_DATA_PORT), *(json.dumps(r) for r in requests)])
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return json.loads(proc.stdout)

    # address changes, one sender per message kind; each returns the log entry's "config"

    def send_qv_set(self, e, ip, mode="S"):
        payload, _ = binary_set_payload(e["mac"], ip=ip, mode=mode)
        frame = binary_frame(0x43, 40, bytes.fromhex(e["mac"].replace(":", "")), payload)
        self.udp(frame, 1000, 1000, 1000, wait=0.05)
        return self.config_of(frame)

    def send_nas_set(self, e, ip, password=PASSWORD):
        msg = nas_message(5, bytes.fromhex(e["expected"]["rawReply"]), "admin", password, dict(NAS_SETTINGS, ip=ip))
        self.udp(msg, 40013, 40014, 40013, wait=0.05)
        return self.config_of(msg)

    def send_text_static(self, e, ip):
        return self.send_text(self.text_line(e["expected"]["mac"], "setstaticip", ("name", "moved"), ("ipaddress", ip),
                                             ("netmask", "255.255.0.0"), ("gateway", "10.77.0.254")))

    def send_hitron_set(self, e, ip):
        msg = hitron_message(1004, e["mac"], e["ip"], ip, "255.255.0.0", "10.77.0.254")
        self.udp(msg, 20000, 20001, 20001, wait=0.05)
        return self.config_of(msg)

    def send_etro_network(self, e, ip, dhcp="off"):
        mark, network = "etro network %s %s %s" % (e["mac"], ip, dhcp), e["config"]["network"]
        query = "dhcp=%s&ip=%s&netmask=255.255.0.0&gateway=10.77.0.254&dns1=10.77.0.53" % (dhcp, ip)
        answer, = self.pages([(mark, self.page(e, network["port"], network["target"] + "?" + query,
                                               e["http"]["auth"]))])
        self.assertEqual(answer.get("status"), 200, answer)
        return self.http_configs(mark)[-1]

    def send_tvt_set(self, e, ip, static=True):
        msg = tvt_message(3, e["mac"], PASSWORD, (ip, "255.255.0.0", "10.77.0.254") if static else None)
        self.multicast(msg)
        return self.config_of(msg, dst=TVT_GROUP)

    def send_cellinx_set(self, e, ip, **settings):
        record = cellinx_record(bytes.fromhex(e["expected"]["macBytes"]), dict(CELLINX_SETTINGS, ip=ip, **settings))
        request = json.dumps({"op": "cellinx.setNetwork", "seq": 300, "mac": e["mac"], "record": record.hex()})
        self.udp(request.encode(), 37601, 40601, 40601, wait=0.05)
        return self.config_of(request.encode())

    def found_at(self, e, dialect):
        """(address the device's answer to a fresh discovery probe of this dialect comes from, address it
        announces); the answer leaves from the probed port."""
        make, to_port, listen_port, from_port, read = PROBES[dialect]
        replies = [(r["src"], read(r["data"])) for r in self.udp(make(), to_port, listen_port, from_port)]
        mine = [(src, ip) for src, (mac, ip) in replies if mac == e["mac"]]
        self.assertEqual(len(mine), 1, replies)
        src, announced = mine[0]
        host, port = src.rsplit(":", 1)
        self.assertEqual(int(port), to_port)
        return host, announced


# the messages that move a device under --move-on-set: (kind, family, sender, dialect of the probe that finds it)
MOVES = [
    ("qv-set", "qv", LabCase.send_qv_set, "binary"),
    ("nas-set", "sbcam", LabCase.send_nas_set, "nas"),
    ("nas-set", "dual", LabCase.send_nas_set, "wsd"),
    ("text-setstaticip", "ksr", LabCase.send_text_static, "text"),
    ("hitron-set", "hitron", LabCase.send_hitron_set, "hitron"),
    ("etro-network", "etro", LabCase.send_etro_network, "encp"),
    ("tvt-set", "tvt", LabCase.send_tvt_set, "tvt"),
    ("cellinx-set", "cellinx", LabCase.send_cellinx_set, "cellinx"),
]


class ConfigTest(LabCase):
    LAB = dict(per_family=7, families=FAMILIES, seed=5)  # seven: every set status

    # NAS and camera messages

    def test_nas_set_answered_with_the_device_status(self):
        rows = [(e, "admin", PASSWORD) for e in self.entries("sbcam")]
        rows += [(e, "root", FACTORY_PASSWORD) for e in self.entries(*NAS_FAMILIES[1:])[::3]]
        statuses = set()
        for k, (e, user, password) in enumerate(rows):
            with self.subTest(e["family"], mac=e["mac"]):
                settings = dict(NAS_SETTINGS, ip="10.77.3.%d" % (k + 1))
                msg = nas_message(5, bytes.fromhex(e["expected"]["rawReply"]), user, password, settings)
                answers = self.udp(msg, 40013, 40014, 40013)
                self.assertEqual([a["src"] for a in answers], ["%s:40013" % e["ip"]], "one answer, from that device")
                a = answers[0]
                self.assertEqual(a["dst"], BROADCAST if e["answers"] == "broadcast" else WORKSTATION)
                data = a["data"]
                status = e["config"]["set_status"]
                self.assertEqual((len(data), struct.unpack_from("<II", data)), (371, (5, status)))
                self.assertEqual(text_at(data, 72, 24), e["mac"])
                self.assertEqual(data[8:], bytes.fromhex(e["expected"]["rawReply"])[8:371], "rest as its reply")
                statuses.add(status)
                self.assertEqual(self.config_of(msg), dict(
                    settings, kind="nas-set", mac=e["mac"], user=user, md5=hashlib.md5(password.encode()).hexdigest(),
                    password_ok=True, status=status, tail_matches_reply=True))
        self.assertEqual(statuses, {0, 1, 2, 3, 4, 5})
        self.assertEqual({e["config"]["set_status"] for e in self.entries(*NAS_FAMILIES[1:])}, {0})

    def test_nas_password_check(self):
        e = self.entries("nas")[1]
        rows = [("manifest password", PASSWORD, 0, True), ("factory password", FACTORY_PASSWORD, 0, True),
                ("wrong password", "admin124", 5, False), ("empty password", "", 5, False)]
        for label, password, status, ok in rows:
            with self.subTest(label):
                msg = nas_message(5, bytes.fromhex(e["expected"]["rawReply"]), "user-" + label, password, NAS_SETTINGS)
                answers = self.udp(msg, 40013, 40014, 40013)
                self.assertEqual([struct.unpack_from("<II", a["data"]) for a in answers], [(5, status)])
                cfg = self.config_of(msg)
                self.assertEqual((cfg["status"], cfg["password_ok"]), (status, ok))

    def test_nas_reboot_and_reset_logged_unanswered(self):
        rows = [(6, "nas-reboot", "sbcam", PASSWORD, True), (7, "nas-reset", "mini", PASSWORD, True),
                (6, "nas-reboot", "iscsi", "nope", False), (7, "nas-reset", "dual", FACTORY_PASSWORD, True)]
        for command, kind, family, password, ok in rows:
            e = self.entries(family)[2]
            with self.subTest(kind, family=family, password=password):
                user = "u%d%s" % (command, family)
                msg = nas_message(command, bytes.fromhex(e["expected"]["rawReply"]), user, password)
                self.assertEqual(self.udp(msg, 40013, 40014, 40013, wait=0.25), [])
                self.assertEqual(self.config_of(msg), {"kind": kind, "mac": e["mac"], "user": user, "password_ok": ok,
                                                       "md5": hashlib.md5(password.encode()).hexdigest()})

    def test_nas_messages_for_no_device_ignored(self):
        e = self.entries("sbcam")[0]
        reply = bytes.fromhex(e["expected"]["rawReply"])
        other = bytearray(reply)
        field(other, 72, 24, "00:40:8C:05:FF:FF")
        ksr_mac = bytearray(reply)
        field(ksr_mac, 72, 24, self.entries("ksr")[0]["mac"])
        lower = bytearray(reply)
        field(lower, 72, 24, e["mac"].lower())
        rows = [("MAC of no device", nas_message(5, other, "x1")),
                ("MAC of a text-protocol camera", nas_message(5, ksr_mac, "x2")),
                ("MAC text in other case", nas_message(5, lower, "x3")),
                ("command 4", nas_message(4, reply, "x4")),
                ("command 8", nas_message(8, reply, "x5")),
                ("370 bytes", nas_message(5, reply, "x6")[:370]),
                ("372 bytes", nas_message(5, reply, "x7") + b"\0")]
        for label, msg in rows:
            with self.subTest(label):
                self.assertEqual(self.udp(msg, 40013, 40014, 40013, wait=0.25), [])
                self.assertIsNone(self.config_of(msg))

    # NAS and camera cameras' system page

    def sb_page(self, e, port, query, login, password=PASSWORD):
        return self.page(e, port, "/cgi-bin/admin/system.cgi" + ("?" + query if query else ""), login, password)

    def test_sb_password_change(self):
        cams = self.entries("sbcam")[:2] + self.entries("dual")[:2]
        self.assertEqual([e["http"]["auth"] for e in cams], ["basic", "digest"] * 2)
        self.assertFalse([e for e in self.entries("cellinx") if "users" in e.get("config", {})], "no 00:0A:61 camera")
        rows, near_misses = [], []
        for e in cams:
            users, auth, mac = e["config"]["users"], e["http"]["auth"], e["mac"]
            self.assertEqual(users, {"port": 80, "target": "/cgi-bin/admin/system.cgi?msubmenu=users&action=modify"})
            name = "%s %s: " % (e["family"], mac)

            def change(new, hint):
                return "msubmenu=users&action=modify&id=admin&pass=%s&index=0&passhint=%s" % (
                    urllib.parse.quote(new, safe=""), urllib.parse.quote(hint, safe=""))

            def wanted(new, hint):
                return {"kind": "sb-password", "mac": mac, "id": "admin", "pass": new, "index": "0", "passhint": hint}

            rows += [
                (name + "changed", self.sb_page(e, 80, change("N3w~Pass!(x)", "first dog"), auth), 200, b"OK\r\n",
                 wanted("N3w~Pass!(x)", "first dog")),
                (name + "refused", self.sb_page(e, 80, change("Refuse-Me1", ""), auth), 200, b"NG\r\n",
                 wanted("Refuse-Me1", "")),
                (name + "wrong login", self.sb_page(e, 80, change("N3w~Pass!(y)", ""), auth, "admin124"), 401, None,
                 None),
                (name + "no login", self.sb_page(e, 80, change("N3w~Pass!(z)", ""), None), 401, None, None)]
            near_misses += [
                (name + "other action", self.sb_page(e, 80, "msubmenu=users&action=add&id=admin&pass=x", auth), 404,
                 None, None),
                (name + "no query", self.sb_page(e, 80, "", auth), 404, None, None)]
        self.check_pages(rows + near_misses)
        for label, *_ in near_misses:
            with self.subTest(label):
                self.assertEqual(self.http_configs(label), [None, None], "refused, then answered without config")

    def test_sb_factory_reset_answer_by_index(self):
        rows = []
        for family in ("sbcam", "dual"):
            for index, e in enumerate(self.entries(family)[:3]):
                c = e["config"]
                self.assertEqual(c["reset_answer"], "NG\r\n" if index == 2 else "OK\r\n")
                self.assertEqual(c["reset"], {"port": int(e["expected"]["webPort"]), "target":
                                              "/cgi-bin/admin/system.cgi?msubmenu=reset&action=defaultset&option=0"})
                rows.append(("reset %s" % e["mac"], self.page(e, c["reset"]["port"], c["reset"]["target"],
                                                              e["http"]["auth"]),
                             200, c["reset_answer"].encode(), {"kind": "sb-reset", "mac": e["mac"], "query": RESET_QUERY}))
        self.assertEqual([e["config"]["reset_answer"] for e in self.entries("sbcam")], ["OK\r\n", "OK\r\n", "NG\r\n"] * 2
                         + ["OK\r\n"])
        e = self.entries("sbcam")[0]
        rows.append(("reset, wrong login", self.page(e, e["config"]["reset"]["port"], e["config"]["reset"]["target"],
                                                     e["http"]["auth"], "admin124"), 401, None, None))
        # where the web port is not 80, port 80 takes only the password change and the web port only the reset
        far = next(e for e in self.entries("sbcam", "dual") if e["config"]["reset"]["port"] != 80)
        rows += [("reset on port 80", self.sb_page(far, 80, "msubmenu=reset&action=defaultset&option=0",
                                                   far["http"]["auth"]), 404, None, None),
                 ("password change on the web port", self.sb_page(far, far["config"]["reset"]["port"],
                                                                  "msubmenu=users&action=modify&id=a&pass=b&index=0",
                                                                  far["http"]["auth"]), 404, None, None)]
        self.check_pages(rows)

    # text protocol

    def test_text_messages_logged(self):
        ksr = self.entries("ksr")
        self.assertNotEqual(ksr[1]["expected"]["mac"], ksr[1]["mac"], "a camera with a lower-case MAC text")
        with_nonce = [("user", "admin"), ("pass", "admin123"), ("auth", "83Kp27vN591")]
        rows = [
            (ksr[0], "setdhcpip", [("name", "Gate 1")] + with_nonce),
            (ksr[1], "setdhcpip", [("name", "KSR Lobby 2")]),
            (ksr[3], "setstaticip", [("name", "Dock"), ("ipaddress", ksr[3]["ip"]), ("netmask", "255.255.0.0"),
                                     ("gateway", "10.77.0.254")]),
        ]
        for e, action, pairs in rows:
            with self.subTest(action, mac=e["mac"]):
                line = self.text_line(e["expected"]["mac"], action, *pairs)
                fields = dict([("source", "127.0.0.1"), ("dest", e["expected"]["mac"]), ("action", action)] + pairs)
                wanted = {"kind": "text-" + action, "mac": e["mac"], "fields": fields}
                if action == "setstaticip":
                    wanted["took"] = e["ip"]  # its own address: nothing changes
                self.assertEqual(self.send_text(line), wanted)

    def test_text_messages_for_no_device_ignored(self):
        e = self.entries("ksr")[2]
        mac = e["expected"]["mac"]
        rows = [("MAC of no device", self.text_line("00:26:5A:04:FF:FF", "setdhcpip")),
                ("MAC of a NAS camera", self.text_line(self.entries("sbcam")[0]["mac"], "setdhcpip")),
                ("unknown action", self.text_line(mac, "setname", ("name", "x"))),
                ("discovery with a dest", self.text_line(mac, "discovery")),
                ("no dest", b"source=127.0.0.1&action=setdhcpip&name=x")]
        for label, line in rows:
            with self.subTest(label):
                self.assertIsNone(self.send_text(line))

    def test_static_address_taken_or_refused(self):
        ksr = self.entries("ksr")
        rows = [  # (label, ipaddress value or None for none, refused)
            ("lab host range", "10.77.0.9", True),
            ("another device's address", ksr[0]["ip"], True),
            ("outside the lab", "192.168.1.50", True),
            ("not an address", "10.77.300.1", True),
            ("no ipaddress", None, True),
            ("free address", "10.77.201.5", False),
        ]
        e = ksr[6]
        for label, ip, refused in rows:
            with self.subTest(label):
                pairs = [("name", label)] + ([("ipaddress", ip)] if ip is not None else [])
                cfg = self.send_text(self.text_line(e["expected"]["mac"], "setstaticip", *pairs))
                self.assertEqual(cfg["took"], None if refused else ip)
                self.assertEqual("refused" in cfg, refused, cfg)

    def test_reboot_on_the_new_address(self):
        cams = [next(e for e in self.entries("ksr") if e["http"]["auth"] == auth) for auth in ("basic", "digest")]
        new = {e["mac"]: "10.77.200.%d" % (k + 1) for k, e in enumerate(cams)}

        def reboot(e, ip, auth, password=PASSWORD, mark=""):
            return webtest.request(ip, e["config"]["reboot"]["port"], e["config"]["reboot"]["target"], auth, password,
                                   headers={"X-Mark": mark})

        before = self.fetch(*(reboot(e, new[e["mac"]], e["http"]["auth"]) for e in cams))
        self.assertTrue(all("error" in a for a in before), "nothing on the new addresses yet: %s" % before)
        for e in cams:
            cfg = self.send_text(self.text_line(e["expected"]["mac"], "setstaticip", ("name", "moved"),
                                                ("ipaddress", new[e["mac"]]), ("netmask", "255.255.0.0"),
                                                ("gateway", "10.77.0.254")))
            self.assertEqual(cfg["took"], new[e["mac"]])
        for e in cams:
            auth, ip = e["http"]["auth"], new[e["mac"]]
            rows = [("new address", ip, auth, PASSWORD, 200),
                    ("old address", e["ip"], auth, PASSWORD, 200),
                    ("new address, wrong password", ip, auth, "admin124", 401),
                    ("new address, no login", ip, None, PASSWORD, 401)]
            if auth == "basic":  # urllib itself gives up on a Digest challenge with only a Basic handler
                rows.append(("new address, Digest answer to Basic", ip, "digest", PASSWORD, 401))
            answers = self.fetch(*(reboot(e, ip, login, password, label) for label, ip, login, password, _ in rows))
            for (label, *_, status), a in zip(rows, answers):
                with self.subTest(label, auth=auth):
                    self.assertEqual(a.get("status"), status, a)
            log = [x for x in self.L.received() if x["proto"] == "http" and x["headers"].get("x-mark") == "new address"
                   and x["mac"] == e["mac"]]
            self.assertEqual({(x["method"], x["path"], x["port"], x["dst"]) for x in log},
                             {("GET", "/cgi-bin/reboot.cgi", 80, ip)})
            self.assertEqual(log[-1]["authorization"].split()[0].lower(), auth)

    # binary frames

    def test_binary_frames_logged(self):
        qv, krx, kvp = (self.entries(f) for f in ("qv", "krx", "kvp"))
        payload, values = binary_set_payload(qv[3]["mac"])
        broken = bytearray(binary_frame(0x52, 12, bytes.fromhex(kvp[0]["mac"].replace(":", ""))))
        broken[47] ^= 1
        rows = [  # (label, frame, device, kind, checksum bytes, checksum right, set values)
            ("set", binary_frame(0x43, 9, bytes.fromhex(qv[3]["mac"].replace(":", "")), payload), qv[3], "qv-set",
             True, values),
            ("reboot, recorder", binary_frame(0x52, 10, bytes.fromhex(krx[1]["mac"].replace(":", ""))), krx[1],
             "qv-reboot", True, None),
            ("reboot, KVP recorder", binary_frame(0x52, 11, bytes.fromhex(kvp[0]["mac"].replace(":", ""))), kvp[0],
             "qv-reboot", True, None),
            ("second checksum byte wrong", bytes(broken), kvp[0], "qv-reboot", False, None),
        ]
        for label, frame, e, kind, ok, values in rows:
            with self.subTest(label):
                self.assertEqual(self.udp(frame, 1000, 1000, 1000, wait=0.25), [], "no answer")
                wanted = {"kind": kind, "mac": e["mac"], "sender_mac": "AA:BB:CC:DD:EE:FF",
                          "sequence": frame[8:12].hex(), "payload_length": 410 if values else 0,
                          "checksum": frame[46:48].hex(), "checksum_ok": ok}
                wanted.update(values or {})
                self.assertEqual(self.config_of(frame), wanted)

    def test_binary_frames_for_no_device_ignored(self):
        target = bytes.fromhex(self.entries("qv")[0]["mac"].replace(":", ""))
        rows = [("MAC of no device", binary_frame(0x52, 20, bytes.fromhex("001c2701ffff"))),
                ("MAC of a NAS camera", binary_frame(0x52, 21, bytes.fromhex(
                    self.entries("sbcam")[0]["mac"].replace(":", "")))),
                ("command 0x44", binary_frame(0x44, 22, target)),
                ("1023 bytes", binary_frame(0x52, 23, target)[:1023]),
                ("other magic", b"\xb6\xaf\x4e\x47" + binary_frame(0x52, 24, target)[4:])]
        for label, frame in rows:
            with self.subTest(label):
                self.assertEqual(self.udp(frame, 1000, 1000, 1000, wait=0.25), [])
                self.assertIsNone(self.config_of(frame))

    def test_discovery_probe_still_answered(self):
        probe = bytearray(binary_frame(0x42, 30, bytes(6)))
        probe[32] = 0x51
        answers = self.udp(bytes(probe), 1000, 1000, 1000)
        self.assertEqual(sorted(a["src"] for a in answers),
                         sorted("%s:1000" % e["ip"] for e in self.entries("qv", "krx", "kvp")))
        self.assertIsNone(self.config_of(bytes(probe)))

    def test_mini_set_answered_like_a_set(self):
        devices = self.entries("mini")[:3] + [e for e in self.entries("iscsi") if e["config"].get("mini_set")][:2]
        self.assertEqual({len(bytes.fromhex(e["expected"]["rawReply"])) for e in devices}, {659})
        rows = [(e, (PASSWORD, FACTORY_PASSWORD)[k % 2], True) for k, e in enumerate(devices)]
        rows.append((devices[0], "admin124", False))
        for k, (e, password, ok) in enumerate(rows):
            with self.subTest(e["family"], mac=e["mac"], password=password):
                settings = dict(MINI_SETTINGS, ip="10.77.5.%d" % (k + 1))
                msg = nas_message(2000, bytes.fromhex(e["expected"]["rawReply"]), "mini", password, settings, size=659)
                status = e["config"]["set_status"] if ok else 5
                answers = self.udp(msg, 40013, 40014, 40013)
                self.assertEqual([(a["src"], len(a["data"]), struct.unpack_from("<II", a["data"]),
                                   text_at(a["data"], 72, 24)) for a in answers],
                                 [("%s:40013" % e["ip"], 371, (5, status), e["mac"])])
                self.assertEqual(answers[0]["dst"], BROADCAST if e["answers"] == "broadcast" else WORKSTATION)
                self.assertEqual(self.config_of(msg), dict(
                    settings, kind="nas-set-mini", mac=e["mac"], user="mini", password_ok=ok, status=status,
                    md5=hashlib.md5(password.encode()).hexdigest(), tail_matches_reply=True))

    def test_set_bytes_outside_its_fields_compared_with_the_reply(self):
        short, mini = self.entries("nas")[3], self.entries("mini")[3]
        rows = [  # (label, device, command, size, settings, offset of a changed byte or None, matches)
            ("set as built", short, 5, 371, NAS_SETTINGS, None, True),
            ("set, model text changed", short, 5, 371, NAS_SETTINGS, 100, False),
            ("set, byte 370 changed", short, 5, 371, NAS_SETTINGS, 370, False),
            ("set, padding after the MD5 changed", short, 5, 371, NAS_SETTINGS, 60, True),
            ("MINI set as built", mini, 2000, 659, MINI_SETTINGS, None, True),
            ("MINI set, DNS text changed", mini, 2000, 659, MINI_SETTINGS, 330, False),
            ("MINI set, a port changed", mini, 2000, 659, MINI_SETTINGS, 362, False),
            ("MINI set, phone field's padding changed", mini, 2000, 659, MINI_SETTINGS, 658, True),
        ]
        for label, e, command, size, settings, offset, matches in rows:
            with self.subTest(label):
                msg = bytearray(nas_message(command, bytes.fromhex(e["expected"]["rawReply"]), label[:30], PASSWORD,
                                            settings, size))
                if offset is not None:
                    msg[offset] ^= 0x5A
                self.udp(bytes(msg), 40013, 40014, 40013, wait=0.1)
                self.assertEqual(self.config_of(bytes(msg))["tail_matches_reply"], matches)

    def test_mini_set_near_misses_ignored(self):
        mini = self.entries("mini")[4]
        short = next(e for e in self.entries("iscsi") if not e["config"].get("mini_set"))
        reply = bytes.fromhex(mini["expected"]["rawReply"])
        other = bytearray(reply)
        field(other, 72, 24, "00:11:32:07:FF:FF")
        rows = [("device with a 371-byte reply", nas_message(2000, bytes.fromhex(short["expected"]["rawReply"]), "m1",
                                                              settings=MINI_SETTINGS, size=659)),
                ("MAC of no device", nas_message(2000, other, "m2", settings=MINI_SETTINGS, size=659)),
                ("command 5 in 659 bytes", nas_message(5, reply, "m3", settings=MINI_SETTINGS, size=659)),
                ("command 2000 in 371 bytes", nas_message(2000, reply, "m4", settings=MINI_SETTINGS)),
                ("658 bytes", nas_message(2000, reply, "m5", settings=MINI_SETTINGS, size=659)[:658]),
                ("660 bytes", nas_message(2000, reply, "m6", settings=MINI_SETTINGS, size=659) + b"\0")]
        for label, msg in rows:
            with self.subTest(label):
                self.assertEqual(self.udp(msg, 40013, 40014, 40013, wait=0.25), [])
                self.assertIsNone(self.config_of(msg))

    # Hitron

    def test_hitron_set_and_reboot_answered_on_20001(self):
        hitron, rkhd = self.entries("hitron"), self.entries("rkhd16")
        self.assertNotEqual(hitron[0]["config"]["mac_text"], hitron[0]["mac"], "a reply with a lower-case MAC text")
        rows = [  # (device, command, MAC text sent)
            (hitron[0], 1004, hitron[0]["mac"]),  # upper case, as the program sends what it found
            (hitron[0], 1006, hitron[0]["config"]["mac_text"]),
            (hitron[1], 1004, hitron[1]["mac"]),
            (hitron[1], 1006, hitron[1]["mac"]),
            (rkhd[2], 1004, rkhd[2]["mac"]),
            (rkhd[3], 1006, rkhd[3]["config"]["mac_text"]),
        ]
        for k, (e, command, mac_text) in enumerate(rows):
            with self.subTest(e["family"], mac=e["mac"], command=command):
                msg = hitron_message(command, mac_text, e["ip"], "10.77.7.%d" % (k + 1), "255.255.0.0", "10.77.0.254")
                answers = self.udp(msg, 20000, 20001, 20001)
                self.assertEqual([(a["src"], a["dst"]) for a in answers],
                                 [("%s:20000" % e["ip"], BROADCAST if e["answers"] == "broadcast" else WORKSTATION)])
                data = answers[0]["data"]
                self.assertEqual((len(data), struct.unpack_from("<I", data)[0], text_at(data, 132, 20),
                                  text_at(data, 152, 32), text_at(data, 480, 180)),
                                 (740, command + 1, e["config"]["mac_text"], e["ip"], e["expected"]["name"]))
                wanted = {"kind": "hitron-set" if command == 1004 else "hitron-reboot", "mac": e["mac"],
                          "mac_text": mac_text, "found_ip": e["ip"]}
                if command == 1004:
                    wanted.update(ip="10.77.7.%d" % (k + 1), text660="0", netmask="255.255.0.0", gateway="10.77.0.254")
                self.assertEqual(self.config_of(msg), wanted)

    def test_hitron_messages_for_no_device_ignored(self):
        e = self.entries("hitron")[4]
        good = hitron_message(1004, e["mac"], e["ip"], "10.77.7.50", "255.255.0.0", "10.77.0.254")
        rows = [("MAC of no device", hitron_message(1004, "00:0B:82:0B:FF:FF", e["ip"], "10.77.7.51")),
                ("MAC of a TVT device", hitron_message(1006, self.entries("tvt")[0]["mac"], e["ip"])),
                ("739 bytes", good[:739]),
                ("741 bytes", good + b"\0"),
                ("answer code 1005", hitron_message(1005, e["mac"], e["ip"])),
                ("discovery code with a MAC", hitron_message(1000, e["mac"], e["ip"]))]
        for label, msg in rows:
            with self.subTest(label):
                self.assertEqual(self.udp(msg, 20000, 20001, 20001, wait=0.25), [])
                self.assertIsNone(self.config_of(msg))

    def test_hitron_set_answer_by_index(self):
        self.assertEqual([e["config"]["set_answer"] for e in self.entries("hitron")],
                         [1005, 1005, 1005, 1001, 1005, 1009, 1005])
        rows = [(e, index) for family in ("hitron", "rkhd16") for index, e in enumerate(self.entries(family))
                if index in (1, 3, 5)]
        for k, (e, index) in enumerate(rows):
            with self.subTest(e["family"], index=index):
                word = e["config"]["set_answer"]
                self.assertEqual(word, {1: 1005, 3: 1001, 5: 1009}[index])
                msg = hitron_message(1004, e["mac"], e["ip"], "10.77.62.%d" % (k + 1), "255.255.0.0", "10.77.0.254")
                answers = self.udp(msg, 20000, 20001, 20001)
                self.assertEqual([(a["src"], len(a["data"]), struct.unpack_from("<I", a["data"])[0],
                                   text_at(a["data"], 132, 20), text_at(a["data"], 152, 32)) for a in answers],
                                 [("%s:20000" % e["ip"], 740, word, e["config"]["mac_text"], e["ip"])])
                self.assertEqual(self.config_of(msg)["kind"], "hitron-set")

    # pages behind the device's login

    def test_hitron_cgi_pages(self):
        family = self.entries("hitron")
        cgi = [e for e in family if e["config"]["cgi"]]
        self.assertEqual([e["config"]["auth"] for e in cgi], ["basic", "digest", "basic", "digest"])
        self.assertEqual({e["config"]["probe_body"] for e in cgi}, {"RES=200\nnet_dhcp=0\n", "res=200\nnet_dhcp=0\n"})
        self.assertEqual([e["config"]["dhcp_body"] for e in cgi], ["res=200", "res=200\n", "res=200", "res=200"])
        self.assertEqual({e["expected"]["httpsEnabled"] for e in cgi}, {True, False})
        rows = []
        for e in cgi + [x for x in self.entries("rkhd16") if x["config"]["cgi"]][:2]:
            c, name = e["config"], "%s %s: " % (e["family"], e["mac"])
            port, auth, mac = c["cgi_port"], c["auth"], e["mac"]
            self.assertEqual((port, c["probe_target"]), (int(e["expected"]["webPort"]), "/setup.cgi" if "RKHD" in
                             e["expected"]["name"] else "/system/network.php?app=get"))
            rows += [
                (name + "probe", self.page(e, port, c["probe_target"], auth), 200, c["probe_body"].encode(),
                 {"kind": "hitron-probe", "mac": mac}),
                (name + "dhcp", self.page(e, port, "/system/network.php?app=set&net_dhcp=1", auth), 200,
                 c["dhcp_body"].encode(), {"kind": "hitron-dhcp", "mac": mac,
                                           "query": [["app", "set"], ["net_dhcp", "1"]]}),
                (name + "restart", self.page(e, port, "/system/restart.php", auth), 200, b"res=200",
                 {"kind": "hitron-restart", "mac": mac}),
                (name + "default", self.page(e, port, "/system/default.php", auth), 200, b"res=200",
                 {"kind": "hitron-default", "mac": mac}),
                (name + "default, port 80", self.page(e, c["default_port"], "/system/default.php", auth), 200,
                 b"res=200", {"kind": "hitron-default", "mac": mac}),
                (name + "probe, wrong password", self.page(e, port, c["probe_target"], auth, "admin124"), 401, None,
                 None),
                (name + "restart, no login", self.page(e, port, "/system/restart.php", None), 401, None, None)]
            if "RKHD" in e["expected"]["name"]:
                rows.append((name + "other model's probe", self.page(e, port, "/system/network.php?app=get", auth),
                             404, None, None))
        for e in [x for x in self.entries("hitron", "rkhd16") if not x["config"]["cgi"]][:4]:
            c = e["config"]
            has_snapshot = "snapshot" in e.get("http", {})  # its port is open, the CGI pages are not there
            rows.append(("%s %s: no CGI" % (e["family"], e["mac"]), self.page(e, c["cgi_port"], c["probe_target"],
                         c["auth"]), 404 if has_snapshot else None, None, None))
        self.check_pages(rows)

    def test_etro_pages(self):
        rows = []
        for e in self.entries("etro")[:2]:
            c, name, auth = e["config"], "etro %s: " % e["mac"], e["http"]["auth"]
            query = "dhcp=off&ip=10.77.8.%s&netmask=255.255.0.0&gateway=10.77.0.254&dns1=..." % e["mac"][-1]
            network = (c["network"]["port"], c["network"]["target"] + "?" + query)
            rows += [
                (name + "network", self.page(e, *network, auth), 200, b"OK\n",
                 {"kind": "etro-network", "mac": e["mac"], "query": [
                     ["dhcp", "off"], ["ip", "10.77.8." + e["mac"][-1]], ["netmask", "255.255.0.0"],
                     ["gateway", "10.77.0.254"], ["dns1", "..."]]}),
                (name + "reboot", self.page(e, c["reboot"]["port"], c["reboot"]["target"], auth), 200, b"OK\n",
                 {"kind": "etro-reboot", "mac": e["mac"]}),
                (name + "network, wrong password", self.page(e, *network, auth, "root"), 401, None, None),
                (name + "reboot, no login", self.page(e, c["reboot"]["port"], c["reboot"]["target"], None), 401,
                 None, None)]
        self.assertEqual({r["device_auth"] for _, r, *_ in rows}, {"basic", "digest"})
        self.check_pages(rows)

    def test_tvt_reboot_page(self):
        rows = []
        for e in self.entries("tvt")[:2]:
            reboot, name, auth = e["config"]["reboot"], "tvt %s: " % e["mac"], e["http"]["auth"]
            self.assertEqual(reboot["port"], int(e["expected"]["webPort"]))
            rows += [(name + "reboot", self.page(e, reboot["port"], reboot["target"], auth), 200,
                      b'<?xml version="1.0"?><response status="success"/>', {"kind": "tvt-reboot", "mac": e["mac"]}),
                     (name + "wrong password", self.page(e, reboot["port"], reboot["target"], auth, "x"), 401, None,
                      None),
                     (name + "no login", self.page(e, reboot["port"], reboot["target"], None), 401, None, None)]
        self.assertEqual({r["device_auth"] for _, r, *_ in rows}, {"basic", "digest"})
        self.check_pages(rows)

    def test_nas_rpc(self):
        body = ('{"service": "Meridio","method": "setAdminPassword","params":[{"password": "%s",'
                '"encryption": false}]}')
        headers = {"Content-Type": "application/json", "X-Requested-With": "XMLHttpRequest"}
        answers = [(p, {"error": {"code": int(p)}}) for p in ("5001", "5002", "5003", "5004", "5005", "42")]
        answers += [("no-error", {"result": True}), ("secret", {"error": None}), ("not-json", "<html>oops</html>")]
        rows = []
        for e in self.entries("iscsi")[:2]:
            rpc, auth = e["config"]["rpc"], e["http"]["auth"]
            for password, answer in answers if auth == "basic" else answers[-2:]:
                text = body % password
                rows.append(("rpc %s: %s" % (e["mac"], password), self.page(
                    e, rpc["port"], rpc["target"], auth, method="POST", body=text, headers=headers), 200,
                    answer.encode() if isinstance(answer, str) else None,
                    {"kind": "nas-rpc", "mac": e["mac"], "json": json.loads(text)}, answer))
            rows += [("rpc %s: quote in the password" % e["mac"], self.page(
                e, rpc["port"], rpc["target"], auth, method="POST", body=body % 'a"b', headers=headers), 200, None,
                {"kind": "nas-rpc", "mac": e["mac"], "json": None}, {"error": {"code": 400}}),
                ("rpc %s: wrong login" % e["mac"], self.page(e, rpc["port"], rpc["target"], auth, "admin124",
                                                            method="POST", body=body % "x", headers=headers),
                 401, None, None, None)]
        for (label, *_, answer), a in zip(rows, self.check_pages([row[:5] for row in rows])):
            with self.subTest(label):
                if a.get("status") == 200:
                    self.assertEqual(a["headers"]["Content-Type"], "application/json")
                if isinstance(answer, dict):
                    self.assertEqual(json.loads(bytes.fromhex(a["body"])), answer)

    # TVT user modification through the recorder's session

    def test_tvt_modify_user(self):
        tvt = self.entries("tvt")
        login = {"op": "login", "user": "admin", "password": PASSWORD}
        good = modify_user_xml("admin", PASSWORD, "N3w~Pass!")
        rows = [  # (label, device, logs in, xml, output or None for a refusal of the session, config fields)
            ("accepted", tvt[0], True, good, "success",
             dict(well_formed=True, user_name="admin", old_password=PASSWORD, password="N3w~Pass!", mac_bind="false")),
            ("accepted, no namespace, markup in the new password", tvt[1], True,
             modify_user_xml("admin", PASSWORD, "a<b&c>1D!", namespace=""), "success",
             dict(well_formed=True, user_name="admin", old_password=PASSWORD, password="a<b&c>1D!", mac_bind="false")),
            ("wrong old password", tvt[2], True, modify_user_xml("admin", "admin124", "N3w~Pass!"), "fail",
             dict(well_formed=True, user_name="admin", old_password="admin124", password="N3w~Pass!",
                  mac_bind="false")),
            ("refused new password", tvt[0], True, modify_user_xml("admin", PASSWORD, "Refuse-1Ab"), "fail",
             dict(well_formed=True, user_name="admin", old_password=PASSWORD, password="Refuse-1Ab", mac_bind="false")),
            ("malformed XML", tvt[1], True, good[:len(good) // 2], "fail",
             dict(well_formed=False, user_name=None, old_password=None, password=None, mac_bind=None)),
            ("not logged in", tvt[2], False, modify_user_xml("nobody", PASSWORD, "N3w~Pass!"), None, None),
        ]
        for label, e, logs_in, xml, status, fields in rows:
            with self.subTest(label):
                request = {"op": "transparentConfig", "command": "ModifyUser", "xml": xml}
                answers = self.session(e["ip"], *([login] if logs_in else []), request, {"op": "logout"})
                answer = answers[-3]
                if status is None:
                    self.assertEqual(answer, {"ok": False, "error": 11})
                else:
                    self.assertEqual(answer, {"ok": True, "output": '<response status="%s"/>' % status})
                self.assertEqual(answers[-2:], [{"ok": True}, {"closed": True}])
                line = (json.dumps(request) + "\n").encode()
                log = [x for x in self.L.received() if x["hex"] == line.hex()]
                self.assertEqual([(x["proto"], x["port"], x["dst"], x["mac"]) for x in log],
                                 [("tcp", TVT_DATA_PORT, e["ip"], e["mac"])])
                self.assertEqual(log[0].get("config"), fields and dict(fields, kind="tvt-modify-user", mac=e["mac"],
                                                                       status=status))

    # TVT multicast

    def test_tvt_messages_to_the_group(self):
        tvt = self.entries("tvt")
        static = ("10.77.9.20", "255.255.0.0", "10.77.0.254")
        set_static = tvt_message(3, tvt[0]["mac"], "p\u00e4ssw\u00f6rd", static)
        zero = "0.0.0.0"
        rows = [  # (label, datagram, config or None)
            ("set static", set_static, {
                "kind": "tvt-set", "mac": tvt[0]["mac"], "command": 3, "ip": static[0], "netmask": static[1],
                "gateway": static[2], "password": "p\u00e4ssw\u00f6rd", "password_b64": "cORzc3f2cmQ=",
                "dns1": static[2], "dns2": "8.8.8.8", "dhcp_digit": ""}),
            ("set DHCP", tvt_message(3, tvt[1]["mac"], PASSWORD), {
                "kind": "tvt-set", "mac": tvt[1]["mac"], "command": 3, "ip": zero, "netmask": zero, "gateway": zero,
                "password": PASSWORD, "password_b64": "YWRtaW4xMjM=", "dns1": zero, "dns2": zero, "dhcp_digit": "1"}),
            ("reset", tvt_message(23, tvt[2]["mac"]), {
                "kind": "tvt-reset", "mac": tvt[2]["mac"], "command": 23, "ip": zero, "netmask": zero,
                "gateway": zero, "password": "", "password_b64": "", "dns1": zero, "dns2": zero, "dhcp_digit": ""}),
            ("MAC of no device", tvt_message(3, "00:18:AE:12:FF:FF", PASSWORD, static), None),
            ("MAC of a Hitron device", tvt_message(23, self.entries("hitron")[0]["mac"]), None),
            ("139 bytes", set_static[:139], None),
            ("command 4", tvt_message(4, tvt[3]["mac"], PASSWORD, static), None),
            ("other version word", set_static[:4] + struct.pack("<I", 65543) + set_static[8:], None),
            ("other magic", b"MHEE" + set_static[4:], None),
        ]
        self.multicast(*(msg for _, msg, _ in rows))
        for label, msg, cfg in rows:
            with self.subTest(label):
                self.assertEqual(self.config_of(msg, dst=TVT_GROUP), cfg)
        self.assertEqual(self.logged(set_static)[0]["src"], "%s:%d" % (WORKSTATION, TVT_PORT))

    def test_without_the_move_flag_accepted_changes_move_nothing(self):
        for k, (kind, family, send, dialect) in enumerate(MOVES):
            e = self.entries(family)[0]
            with self.subTest(kind, family=family):
                cfg = send(self, e, "10.77.61.%d" % (k + 1))
                self.assertEqual(cfg["kind"], kind)
                self.assertNotIn("moved_to", cfg)
                self.assertEqual(self.found_at(e, dialect), (e["ip"], e["ip"]))

    # Cellinx set-network

    def test_cellinx_set_network(self):
        cams = self.entries("cellinx")
        mac_bytes = [bytes.fromhex(e["expected"]["macBytes"]) for e in cams]
        dhcp = dict(CELLINX_SETTINGS, mode=cams[1]["expected"]["cellinxMode"], address_mode=0, dns_type=0)
        refused = dict(CELLINX_SETTINGS, root_password="admin124")
        other_id = dict(CELLINX_SETTINGS, root_id="root")
        record = cellinx_record(mac_bytes[0], CELLINX_SETTINGS).hex()
        rows = [  # (label, camera, "mac" of the request, record, result or None for no answer, decoded or None)
            ("accepted", cams[0], cams[0]["mac"], record, 0, CELLINX_SETTINGS),
            ("DHCP, lower-case MAC", cams[1], cams[1]["mac"].lower(), cellinx_record(mac_bytes[1], dhcp).hex(), 0,
             dhcp),
            ("wrong root password", cams[2], cams[2]["mac"], cellinx_record(mac_bytes[2], refused).hex(), 7, refused),
            ("other root ID", cams[3], cams[3]["mac"], cellinx_record(mac_bytes[3], other_id).hex(), 7, other_id),
            ("203 bytes", cams[0], cams[0]["mac"], record[:-2], 22, {"record_length": 203}),
            ("205 bytes", cams[0], cams[0]["mac"], record + "00", 22, {"record_length": 205}),
            ("not hex", cams[0], cams[0]["mac"], "zz" + record[2:], 22, {"record_length": None}),
            ("record of another camera", cams[1], cams[1]["mac"], record, None, None),
            ("MAC of no camera", None, "00:0A:61:13:FF:FF", record, None, None),
            ("no record", None, cams[4]["mac"], None, None, None),
        ]
        for seq, (label, e, mac, rec, result, decoded) in enumerate(rows, 200):
            with self.subTest(label):
                request = {"op": "cellinx.setNetwork", "seq": seq, "mac": mac, "record": rec}
                if rec is None:  # the earlier form, an address without the record
                    request = {"op": "cellinx.setNetwork", "seq": seq, "mac": mac, "addressMode": 1, "ip": "10.77.9.9"}
                request = json.dumps(request).encode()
                answers = self.udp(request, 37601, 40601, 40601, wait=0.4 if result is not None else 0.25)
                self.assertEqual([(a["src"], a["dst"], json.loads(a["data"])) for a in answers],
                                 [] if result is None else [("%s:37601" % e["ip"], WORKSTATION, {
                                     "op": "cellinx.setNetworkResult", "seq": seq, "mac": e["mac"], "result": result})])
                wanted = None
                if result is not None:
                    wanted = dict(decoded, kind="cellinx-set", mac=e["mac"], result=result)
                    if "ip" in decoded:
                        wanted["mac_bytes"] = e["expected"]["macBytes"]
                self.assertEqual(self.config_of(request), wanted)


class MoveOnSetTest(LabCase):
    # six per family: a Hitron device that answers its set with a failure word, a camera with an error status
    LAB = dict(per_family=6, families=sorted({family for _, family, _, _ in MOVES}), seed=5, move_on_set=True)

    def test_accepted_change_moves_the_device(self):
        moved = {}
        for k, (kind, family, send, dialect) in enumerate(MOVES):
            e = self.entries(family)[0]
            new = moved[e["mac"]] = "10.77.60.%d" % (k + 1)
            with self.subTest(kind, family=family):
                self.assertEqual(self.found_at(e, dialect), (e["ip"], e["ip"]), "before")
                cfg = send(self, e, new)
                self.assertEqual((cfg["kind"], cfg["moved_to"], cfg.get("refused")), (kind, new, None))
                self.assertEqual(self.found_at(e, dialect), (new, new), "from then on")
        # both addresses serve the web side and the recorder's sessions; the log names the address asked
        cam, tvt = self.entries("sbcam")[0], self.entries("tvt")[0]
        about = cam["http"]["about"]
        mark = "about after the move"
        answers = self.pages([(mark, webtest.request(ip, about["port"], about["target"], cam["http"]["auth"]))
                              for ip in (moved[cam["mac"]], cam["ip"])])
        self.assertEqual([a.get("status") for a in answers], [200, 200])
        self.assertEqual([x["dst"] for x in self.L.received() if x["proto"] == "http"
                          and x["headers"].get("x-mark") == mark and x["authorization"]],
                         [moved[cam["mac"]], cam["ip"]])
        login = {"op": "login", "user": "admin", "password": PASSWORD}
        for ip in (moved[tvt["mac"]], tvt["ip"]):
            with self.subTest("TVT session", ip=ip):
                self.assertEqual(self.session(ip, login, {"op": "logout"})[0]["ok"], True)

    def test_refused_or_declined_change_does_not_move(self):
        def entry(family, index):
            return self.entries(family)[index]
        other = entry("qv", 0)["ip"]
        rows = [  # (label, device, sender, address, more, refused: the reason starts so; None: declined)
            ("qv-set, lab host", entry("qv", 1), LabCase.send_qv_set, "10.77.0.5", {}, "outside"),
            ("qv-set, DHCP mode", entry("qv", 1), LabCase.send_qv_set, "10.77.63.1", {"mode": "D"}, None),
            ("nas-set, another device's address", entry("sbcam", 1), LabCase.send_nas_set, other, {}, "held by"),
            ("nas-set, wrong password", entry("sbcam", 1), LabCase.send_nas_set, "10.77.63.2",
             {"password": "admin124"}, None),
            ("nas-set, error status", entry("sbcam", 2), LabCase.send_nas_set, "10.77.63.3", {}, None),
            ("nas-set, not an address", entry("dual", 1), LabCase.send_nas_set, "10.77.300.1", {}, "not an"),
            ("text-setstaticip, lab host", entry("ksr", 1), LabCase.send_text_static, "10.77.0.5", {}, "outside"),
            ("hitron-set, another device's address", entry("hitron", 1), LabCase.send_hitron_set, other, {},
             "held by"),
            ("hitron-set, answered 1009", entry("hitron", 5), LabCase.send_hitron_set, "10.77.63.4", {}, None),
            ("etro-network, lab host", entry("etro", 1), LabCase.send_etro_network, "10.77.0.5", {}, "outside"),
            ("etro-network, DHCP", entry("etro", 1), LabCase.send_etro_network, "10.77.63.5", {"dhcp": "on"}, None),
            ("tvt-set, another device's address", entry("tvt", 1), LabCase.send_tvt_set, other, {}, "held by"),
            ("tvt-set, DHCP mode", entry("tvt", 1), LabCase.send_tvt_set, "10.77.63.6", {"static": False}, None),
            ("cellinx-set, lab host", entry("cellinx", 1), LabCase.send_cellinx_set, "10.77.0.5", {}, "outside"),
            ("cellinx-set, wrong root password", entry("cellinx", 1), LabCase.send_cellinx_set, "10.77.63.7",
             {"root_password": "admin124"}, None),
            ("cellinx-set, DHCP mode", entry("cellinx", 1), LabCase.send_cellinx_set, "10.77.63.8",
             {"address_mode": 0}, None),
        ]
        self.assertEqual(entry("hitron", 5)["config"]["set_answer"], 1009)
        self.assertNotEqual(entry("sbcam", 2)["config"]["set_status"], 0)
        for label, e, send, ip, more, refused in rows:
            with self.subTest(label):
                cfg = send(self, e, ip, **more)
                self.assertIsNone(cfg["moved_to"])
                self.assertEqual("refused" in cfg, refused is not None, cfg)
                if refused:
                    self.assertTrue(cfg["refused"].startswith(refused), cfg["refused"])
        dialects = {family: dialect for _, family, _, dialect in MOVES}
        for e in {e["mac"]: e for _, e, *_ in rows}.values():
            with self.subTest("still found at its address", family=e["family"], mac=e["mac"]):
                self.assertEqual(self.found_at(e, dialects[e["family"]]), (e["ip"], e["ip"]))


def send_to_tvt_group(messages):
    """Workstation side: each message from the workstation's own address and port 23456 to the TVT group."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((WORKSTATION, TVT_PORT))
    for message in messages:
        s.sendto(bytes.fromhex(message), (TVT_GROUP, TVT_PORT))
    s.close()


if __name__ == "__main__":
    if sys.argv[1:2] == ["multicast"]:
        send_to_tvt_group(sys.argv[2:])
    else:
        unittest.main()
