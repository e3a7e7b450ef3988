#!/usr/bin/python3
"""Configuration messages to the simulated devices, sent from the workstation side of a lab.

Run as root:  /usr/bin/python3 tests/lab/test_devsim_config.py -v
The messages are built here byte by byte from the message layouts, apart from the simulator's own code.
"""
import hashlib
import json
import os
import struct
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import devsim_config  # noqa: E402
import lab  # noqa: E402
import test_devsim_http as webtest  # noqa: E402  (its workstation-side HTTP client)

CLIENT = os.path.join(HERE, "probe_client.py")
WORKSTATION = "10.77.0.1"
BROADCAST = "255.255.255.255"
MAGIC = bytes.fromhex("b6af4e46")
SENDER_MAC = bytes.fromhex("aabbccddeeff")
FAMILIES = ["sbcam", "nas", "mini", "iscsi", "dual", "ksr", "qv", "krx", "kvp"]
NAS_FAMILIES = ("sbcam", "nas", "mini", "iscsi", "dual")
PASSWORD, FACTORY_PASSWORD = "admin123", "pelto"


def field(buf, offset, size, text):
    raw = text.encode("latin-1")[:size]
    buf[offset:offset + size] = raw + bytes(size - len(raw))


def text_at(data, offset, size):
    return data[offset:offset + size].split(b"\0", 1)[0].decode("latin-1")


def nas_message(command, raw_reply, user="admin", password=PASSWORD, settings=None):
    """371 bytes: the device's own reply with the command, the login and (set only) the new settings over it."""
    msg = bytearray(371)
    msg[:min(371, len(raw_reply))] = raw_reply[:371]
    msg[0:8] = struct.pack("<II", command, 0)
    field(msg, 8, 32, user)
    msg[40:56] = hashlib.md5(password.encode()).digest()
    msg[56:72] = bytes(16)
    if settings:
        msg[228:232] = struct.pack("<I", settings["dhcp"])
        for offset, name in zip((232, 264, 296, 328), ("ip", "netmask", "gateway", "dns")):
            field(msg, offset, 32, settings[name])
        # audio receive before audio transmit
        msg[360:370] = struct.pack("<5H", *(settings["ports"][k] for k in ("web", "control", "video", "audio_rx",
                                                                            "audio_tx")))
    return bytes(msg)


NAS_SETTINGS = {"dhcp": 0, "ip": "10.77.3.3", "netmask": "255.255.0.0", "gateway": "10.77.0.254", "dns": "10.77.0.53",
                "ports": {"web": 8080, "control": 5001, "video": 5002, "audio_rx": 5003, "audio_tx": 5004}}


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


def binary_set_payload(mac_text):
    v = dict(BINARY_SET, mac=mac_text)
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


class ConfigTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._lab = lab.Lab(per_family=7, families=FAMILIES, seed=5)  # seven: every set status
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

    def config_of(self, data):
        hits = self.logged(data)
        self.assertEqual(len(hits), 1, "logged once")
        self.assertEqual((hits[0]["proto"], hits[0]["dst"], hits[0]["mac"]), ("udp", BROADCAST, ""))
        return hits[0].get("config")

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
                    password_ok=True, status=status))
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

    # text protocol

    def text_line(self, mac_text, action, *pairs):
        return ("source=127.0.0.1&dest=%s&action=%s" % (mac_text, action)
                + "".join("&%s=%s" % kv for kv in pairs)).encode("latin-1")

    def send_text(self, line):
        self.assertEqual(self.udp(line, 42221, 42221, 42221, wait=0.25), [], "no answer")
        return self.config_of(line)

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


if __name__ == "__main__":
    unittest.main()
