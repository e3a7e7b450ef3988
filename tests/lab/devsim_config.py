"""Configuration messages the simulated devices take, decoded into the "config" object of the received log.

NAS and camera messages (UDP 40013): set and the MINI's longer set (answered on 40014), reboot, factory reset.
Text protocol (UDP 42221): setdhcpip, setstaticip; with setstaticip the camera takes its new address too.
Binary frames (UDP 1000): set configuration and reboot. Of these only the NAS sets are answered.
The vendor dialects' messages and pages are in devsim_config2.
"""
import copy
import hashlib
import ipaddress
import struct
import subprocess

import devsim_config2 as vendor_config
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


def manifest(d):
    """The manifest's "config" object: what the device answers and serves for configuration; None for others."""
    settings = {}
    if "nas" in d.dialect.split("+"):
        settings.update(set_status=d.set_status, passwords=list(d.config_passwords))
        if d.size == NAS_MINI_SIZE:
            settings["mini_set"] = True
    if d.dialect == "text":
        settings["reboot"] = {"port": REBOOT_PORT, "target": REBOOT_TARGET}
    settings.update(vendor_config.manifest(d) or {})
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


class ConfigSide:
    """Recognises the messages for the simulator's devices; schedule(port, device, payload, dest) sends answers,
    by_ip and web_side are the simulator's address table and web side, extended when a camera takes an address."""

    def __init__(self, devices, iface, schedule, by_ip, web_side):
        self.iface, self.schedule, self.by_ip, self.web_side = iface, schedule, by_ip, web_side
        self.nas = {d.mac: d for d in devices if "nas" in d.dialect.split("+")}
        self.text = {d.mac.upper(): d for d in devices if d.dialect == "text"}
        self.binary = {d.mac_bytes: d for d in devices if d.dialect == "binary"}
        self.readers = {NAS_PORT: self.nas_message, TEXT_PORT: self.text_message, BINARY_PORT: self.binary_frame}
        self.vendor = vendor_config.VendorConfig(devices, schedule)
        self.readers.update(self.vendor.readers)

    def add_pages(self):
        """Before the web side opens its ports: the text-protocol cameras' reboot page, the vendor dialects' pages."""
        for d in self.text.values():
            web = self.web_side.webs.get(d.ip)
            if web is not None:
                web.pages[(REBOOT_PORT, REBOOT_TARGET)] = ("GET", reboot_page(web))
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
        return cfg

    def take_address(self, d, text):
        """(address the camera now also answers on, None) or (None, why not)."""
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
        web = self.web_side.webs.get(d.ip)
        if web is not None:
            # the same pages and login; the log names the address the request came to
            alias = copy.copy(web)
            alias.d = copy.copy(d)
            alias.d.ip = str(ip)
            self.web_side.webs[str(ip)] = alias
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
        return cfg
