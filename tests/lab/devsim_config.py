"""Configuration messages the simulated devices take, decoded into the "config" object of the received log.

NAS and camera messages (UDP 40013): set and the MINI's longer set (answered on 40014), reboot, factory reset.
Text protocol (UDP 42221): setdhcpip, setstaticip; with setstaticip the camera takes its new address too.
Binary frames (UDP 1000): set configuration and reboot. Of these only the NAS sets are answered.
NAS and camera cameras' pages: password change and factory reset through /cgi-bin/admin/system.cgi.
The vendor dialects' messages and pages are in devsim_config2; firmware upgrades in devsim_firmware.

With move_on_set, a device that accepts an address change also announces the new address from then on
(move()); without it only the text-protocol camera takes an address, as a second one.
"""
import hashlib
import ipaddress
import struct
import subprocess

import devsim_config2 as vendor_config
import devsim_firmware as firmware
import devsim_http as http
import devsim_layouts as layouts
from devsim_families import FIRST_DEVICE_IP, NETMASK
from devsim_layouts import text_at

NAS_PORT, NAS_ANSWER_PORT, TEXT_PORT, BINARY_PORT = 40013, 40014, 42221, 1000
BROADCAST = "255.255.255.255"
NAS_SIZE, NAS_MINI_SIZE, NAS_ANSWER_CODE, NAS_SET, NAS_MINI_SET = 371, 659, 5, 5, 2000
NAS_KINDS = {NAS_SET: "nas-set", 6: "nas-reboot", 7: "nas-reset"}
NAS_ADDRESSES = (("ip", 232), ("netmask", 264), ("gateway", 296), ("dns", 328))  # 32-byte texts
NAS_MINI_TEXTS = (("registrant", 371, 32), ("company", 403, 64), ("name", 467, 64), ("email", 531, 64),
                  ("phone", 595, 64))
# (start, end) of the bytes a set writes; the sender copies the device's reply under everything else
NAS_SET_WRITTEN = ((0, 72), (228, 370))
NAS_MINI_SET_WRITTEN = ((0, 72), (228, 328), (371, 659))
NAS_PORTS = ("web", "control", "video", "audio_rx", "audio_tx")  # 16-bit each from offset 360
TEXT_KINDS = {"setdhcpip": "text-setdhcpip", "setstaticip": "text-setstaticip"}
BINARY_SIZE = 1024
BINARY_KINDS = {0x43: "qv-set", 0x52: "qv-reboot"}
BINARY_TEXTS = (("model", 16, 64), ("mode", 80, 2), ("ppp_user", 82, 32), ("ppp_password", 114, 32),
                ("ip", 146, 16), ("netmask", 162, 16), ("mac", 178, 20), ("gateway", 198, 16), ("dns", 214, 16),
                ("alt_dns", 230, 16), ("ddns_id", 254, 32), ("ddns_password", 286, 32), ("ddns_server", 318, 64))
BINARY_PORTS = ("command", "live", "audio", "download", "http", "recording")  # 16-bit each from payload 382
REBOOT_PORT, REBOOT_TARGET = 80, "/cgi-bin/reboot.cgi"
SB_SYSTEM = "/cgi-bin/admin/system.cgi"
SB_USERS_PORT = 80  # the password-change URL names no port; the factory reset goes to the record's web port
SB_USERS_QUERY = "msubmenu=users&action=modify"
SB_RESET_QUERY = "msubmenu=reset&action=defaultset&option=0"
SB_PASSWORD_FIELDS = ("id", "pass", "index", "passhint")  # logged percent-decoded, null when missing
SB_PASSWORD_OK, SB_PASSWORD_NG = b"OK\r\n", b"NG\r\n"
SB_REFUSED_PREFIX = "Refuse"  # a new password starting so is refused, so that a refusal can be asked for
# 10.77.0.x belongs to the lab's own hosts (workstation, simulator, gateways, DNS); devices live above it
DEVICE_RANGE = ipaddress.IPv4Network("%s/%s" % (FIRST_DEVICE_IP, NETMASK), strict=False)


def binary_checksum(frame):
    """Sum of header bytes 0..45 and of the payload, modulo 256; bytes 46 and 47 both carry it."""
    return (sum(frame[:46]) + sum(frame[48:])) % 256


def text_pairs(data):
    pairs = {}
    for part in data.decode("latin-1").split("&"):
        key, _, value = part.partition("=")
        pairs[key] = value
    return pairs


def tail_matches_reply(message, reply, written):
    """Whether every byte outside the written (start, end) ranges is the device's reply byte (zero past its end)."""
    sent, own = bytearray(message), bytearray(reply[:len(message)].ljust(len(message), b"\0"))
    for start, end in written:
        sent[start:end] = own[start:end] = bytes(end - start)
    return sent == own


def is_sb_camera(d):
    """NAS and camera cameras (never a 00:0A:61 one): their web side takes a password change and a factory reset."""
    return d.family in ("sbcam", "dual")


def sb_reset_port(d):
    return d.http_port  # the record's web port


def manifest(d):
    """The manifest's "config" object: what the device answers and serves for configuration; None for others."""
    settings = {}
    if "nas" in d.dialect.split("+"):
        settings.update(set_status=d.set_status, passwords=list(d.config_passwords))
        if d.size == NAS_MINI_SIZE:
            settings["mini_set"] = True
    if is_sb_camera(d):
        settings.update(users={"port": SB_USERS_PORT, "target": SB_SYSTEM + "?" + SB_USERS_QUERY},
                        reset={"port": sb_reset_port(d), "target": SB_SYSTEM + "?" + SB_RESET_QUERY},
                        reset_answer=d.reset_answer)
    if d.dialect == "text":
        settings["reboot"] = {"port": REBOOT_PORT, "target": REBOOT_TARGET}
    settings.update(vendor_config.manifest(d) or {})
    if firmware.manifest(d):
        settings["firmware"] = firmware.manifest(d)
    return settings or None


def nas_login(d, kind, data):
    md5 = data[40:56]
    password_ok = any(hashlib.md5(p.encode("latin-1")).digest() == md5 for p in d.config_passwords)
    return {"kind": kind, "mac": d.mac, "user": text_at(data, 8, 32), "md5": md5.hex(), "password_ok": password_ok}


def reboot_page(web):
    def serve(method, target, headers, body):
        if not web.logged_in(method, target, headers):
            return web.refuse()
        return http.response(200, b"Rebooting\n", "text/plain")
    return serve


def sb_system_page(web, users, reset):
    """/cgi-bin/admin/system.cgi behind the login: the password change where users is set (port 80), the factory
    reset where reset is set (the web port); any other query is logged without "config" and gets 404. Neither
    changes anything."""
    d = web.d

    def serve(method, target, headers, body):
        if not web.logged_in(method, target, headers):
            return web.refuse()
        pairs = vendor_config.query_pairs(target)
        query = dict(pairs)
        submenu, action = query.get("msubmenu"), query.get("action")
        if users and (submenu, action) == ("users", "modify"):
            cfg = {"kind": "sb-password", "mac": d.mac}
            cfg.update((name, query.get(name)) for name in SB_PASSWORD_FIELDS)
            refused = (cfg["pass"] or "").startswith(SB_REFUSED_PREFIX)
            return http.response(200, SB_PASSWORD_NG if refused else SB_PASSWORD_OK, "text/plain"), cfg
        if reset and (submenu, action) == ("reset", "defaultset"):
            cfg = {"kind": "sb-reset", "mac": d.mac, "query": pairs}
            return http.response(200, d.reset_answer.encode(), "text/plain"), cfg
        return http.response(404, b"Not Found")
    return serve


class ConfigSide:
    """Recognises the messages for the simulator's devices; schedule(port, device, payload, dest) sends answers,
    by_ip and web_side are the simulator's address table and web side, extended when a camera takes an address."""

    def __init__(self, devices, iface, schedule, by_ip, web_side, move_on_set=False, moved=None):
        self.iface, self.schedule, self.by_ip, self.web_side = iface, schedule, by_ip, web_side
        self.move_on_set, self.moved = move_on_set, moved or (lambda d: None)
        self.nas = {d.mac: d for d in devices if "nas" in d.dialect.split("+")}
        self.text = {d.mac.upper(): d for d in devices if d.dialect == "text"}
        self.binary = {d.mac_bytes: d for d in devices if d.dialect == "binary"}
        self.readers = {NAS_PORT: self.nas_message, TEXT_PORT: self.text_message, BINARY_PORT: self.binary_frame}
        self.vendor = vendor_config.VendorConfig(devices, schedule, self.move)
        self.readers.update(self.vendor.readers)

    def add_pages(self):
        """Before the web side opens its ports: the text-protocol cameras' reboot page, the NAS and camera cameras'
        system page, the vendor dialects' pages."""
        for d in self.text.values():
            web = self.web_side.webs.get(d.ip)
            if web is not None:
                web.pages[(REBOOT_PORT, REBOOT_TARGET)] = ("GET", reboot_page(web))
        for d in self.nas.values():
            web = self.web_side.webs.get(d.ip)
            if web is not None and is_sb_camera(d):
                reset_port = sb_reset_port(d)
                web.pages[(SB_USERS_PORT, SB_SYSTEM)] = ("GET", sb_system_page(web, True, reset_port == SB_USERS_PORT))
                if reset_port != SB_USERS_PORT:
                    web.pages[(reset_port, SB_SYSTEM)] = ("GET", sb_system_page(web, False, True))
        self.vendor.add_pages(self.web_side.webs)

    def take(self, port, data, src):
        """The "config" object of a configuration message for one of the devices, None for anything else.
        Answers and address changes happen here."""
        read = self.readers.get(port)
        return read(data, src) if read else None

    # NAS and camera

    def nas_message(self, data, src):
        command = struct.unpack_from("<I", data, 0)[0] if len(data) >= 4 else None
        d = self.nas.get(text_at(data, 72, 156))
        if d is None:
            return None
        if len(data) == NAS_SIZE and command in NAS_KINDS:
            return self.nas_short_message(d, command, data, src)
        if len(data) == NAS_MINI_SIZE and command == NAS_MINI_SET and d.size == NAS_MINI_SIZE:
            return self.nas_mini_set(d, data, src)
        return None

    def nas_short_message(self, d, command, data, src):
        cfg = nas_login(d, NAS_KINDS[command], data)
        if command != NAS_SET:
            return cfg
        cfg["dhcp"] = struct.unpack_from("<I", data, 228)[0]
        cfg.update((name, text_at(data, offset, 32)) for name, offset in NAS_ADDRESSES)
        cfg["ports"] = dict(zip(NAS_PORTS, struct.unpack_from("<5H", data, 360)))
        cfg["tail_matches_reply"] = tail_matches_reply(data, layouts.nas_reply(d), NAS_SET_WRITTEN)
        self.answer_nas_set(d, cfg, src)
        cfg.update(self.move(d, cfg["ip"], cfg["status"] == 0 and cfg["dhcp"] == 0))
        return cfg

    def nas_mini_set(self, d, data, src):
        """The 659-byte set: no DNS and no ports, a registration after the 371 bytes."""
        cfg = nas_login(d, "nas-set-mini", data)
        cfg["dhcp"] = struct.unpack_from("<I", data, 228)[0]
        cfg.update((name, text_at(data, offset, 32)) for name, offset in NAS_ADDRESSES[:3])
        cfg.update((name, text_at(data, offset, size)) for name, offset, size in NAS_MINI_TEXTS)
        cfg["tail_matches_reply"] = tail_matches_reply(data, layouts.nas_reply(d), NAS_MINI_SET_WRITTEN)
        self.answer_nas_set(d, cfg, src)
        return cfg

    def answer_nas_set(self, d, cfg, src):
        """371 bytes whatever the set's length: the device's reply with the answer code and the status."""
        cfg["status"] = d.set_status if cfg["password_ok"] else 5
        answer = bytearray(layouts.nas_reply(d)[:NAS_SIZE])
        struct.pack_into("<II", answer, 0, NAS_ANSWER_CODE, cfg["status"])
        self.schedule(NAS_PORT, d, bytes(answer), (BROADCAST if d.broadcast else src[0], NAS_ANSWER_PORT))

    # text protocol

    def text_message(self, data, src):
        fields = text_pairs(data)
        d = self.text.get(fields.get("dest", "").upper())
        if d is None or fields.get("action") not in TEXT_KINDS:
            return None
        cfg = {"kind": TEXT_KINDS[fields["action"]], "mac": d.mac, "fields": fields}
        if fields["action"] == "setstaticip":
            cfg["took"], refused = self.take_address(d, fields.get("ipaddress"))
            if refused:
                cfg["refused"] = refused
            if self.move_on_set:
                cfg["moved_to"] = self.announce(d, cfg["took"])
        return cfg

    def move(self, d, text, accepted=True):
        """With move_on_set: the device takes the address text as its new one, when it accepted the change, and
        the fields that say so in the log's "config": "moved_to" (the address, or null) and "refused" (why the
        address was not taken). Without move_on_set nothing moves: {}. The answer to the message itself is
        already on its way from the old address; the old address keeps working."""
        if not self.move_on_set:
            return {}
        if not accepted:
            return {"moved_to": None}
        ip, refused = self.take_address(d, text)
        fields = {"moved_to": self.announce(d, ip)}
        if refused:
            fields["refused"] = refused
        return fields

    def announce(self, d, ip):
        """The device announces ip (one of its addresses, or None for none) from now on; returns it."""
        if ip is not None and ip != d.ip:
            d.ip = ip
            self.moved(d)
        return ip

    def take_address(self, d, text):
        """(address the device now also answers on, None) or (None, why not)."""
        try:
            ip = ipaddress.IPv4Address(text or "")
        except ValueError:
            return None, "not an IPv4 address"
        if not FIRST_DEVICE_IP <= ip < DEVICE_RANGE.broadcast_address:
            return None, "outside the device range %s..%s" % (FIRST_DEVICE_IP, DEVICE_RANGE.broadcast_address - 1)
        holder = self.by_ip.get(str(ip))
        if holder is d:
            return str(ip), None
        if holder is not None:
            return None, "held by %s" % holder.mac
        done = subprocess.run(["ip", "address", "add", "%s/%d" % (ip, DEVICE_RANGE.prefixlen), "dev", self.iface],
                              capture_output=True, text=True)
        if done.returncode != 0:
            return None, "ip address add: " + done.stderr.strip()
        self.by_ip[str(ip)] = d
        if d.ip in self.web_side.webs:
            self.web_side.also_on(str(ip), d)  # the same pages and login
        return str(ip), None

    # binary frames

    def binary_frame(self, data, src):
        if len(data) != BINARY_SIZE or data[:4] != layouts.BINARY_MAGIC:
            return None
        command = struct.unpack_from("<I", data, 28)[0]
        d = self.binary.get(bytes(data[22:28]))
        if command not in BINARY_KINDS or d is None:
            return None
        cfg = {"kind": BINARY_KINDS[command], "mac": d.mac, "sender_mac": data[16:22].hex(":").upper(),
               "sequence": data[8:12].hex(), "payload_length": struct.unpack_from("<I", data, 4)[0],
               "checksum": data[46:48].hex(), "checksum_ok": data[46] == data[47] == binary_checksum(data)}
        if command == 0x43:
            payload = data[48:]
            cfg.update((name, text_at(payload, offset, size, "utf-8")) for name, offset, size in BINARY_TEXTS)
            cfg.update(ddns_enabled=payload[246:250].hex(), ddns_index=payload[250:254].hex(),
                       ports=dict(zip(BINARY_PORTS, struct.unpack_from("<6H", payload, 382))),
                       versions=payload[394:402].hex())
            # a frame whose checksum is wrong is dropped by the device
            cfg.update(self.move(d, cfg["ip"], cfg["mode"] == "S" and cfg["checksum_ok"]))
        return cfg
