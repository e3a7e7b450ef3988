"""Configuration messages and pages of the vendor dialects, decoded into the "config" object of the received log.

Hitron: set and reboot datagrams (UDP 20000, answered on 20001) and, on newer firmware, the CGI pages.
Etrovision: the network and reboot CGI pages. TVT: set and reset datagrams to 234.55.55.55:23456 (never
answered) and the reboot page. NAS RACK: the reserve-space call. Cellinx: set-network of the library stand-in.
Pages answer only after the device's login; a request refused with 401 is logged without "config".
An accepted address change goes through move(device, address text, accepted), which gives the log's fields.
"""
import base64
import binascii
import json
import socket
import struct
import urllib.parse

import devsim_http as http
import devsim_vendor as vendor
from devsim_families import HTTP_PASSWORD, HTTP_USER
from devsim_layouts import put, text_at

BROADCAST = "255.255.255.255"

HITRON_PORT, HITRON_ANSWER_PORT, HITRON_SIZE = 20000, 20001, 740
HITRON_KINDS = {1004: "hitron-set", 1006: "hitron-reboot"}
HITRON_REBOOT_ANSWER = 1007  # a set is answered with the device's set_answer
HITRON_SET_REFUSED = 1009  # the set answer of a device that does not take the change
HITRON_SET_TEXTS = (("ip", 368, 32), ("text660", 660, 16), ("netmask", 676, 32), ("gateway", 708, 32))
HITRON_NETWORK, HITRON_SETUP = "/system/network.php", "/setup.cgi"
HITRON_RESTART, HITRON_DEFAULT = "/system/restart.php", "/system/default.php"
HITRON_OK = b"res=200"
DEFAULT_PORT = 80  # the factory-reset URL names no port

ETRO_PORT, ETRO_NETWORK, ETRO_REBOOT = 80, "/config/network.cgi", "/config/system_reboot.cgi"

TVT_GROUP, TVT_SET_PORT, TVT_SIZE = "234.55.55.55", 23456, 140
TVT_MAGIC, TVT_VERSION = b"MHED", 65542
TVT_KINDS = {3: "tvt-set", 23: "tvt-reset"}
TVT_REBOOT = "/Reboot"
TVT_REBOOTED = b'<?xml version="1.0"?><response status="success"/>'

RPC_PORT, RPC_TARGET = 80, "/rpc"
RPC_ERROR_PASSWORDS = ("5001", "5002", "5003", "5004", "5005", "42")  # answered as that error code

CELLINX_PORT, CELLINX_RECORD_SIZE = 37601, 204
CELLINX_ACCEPTED, CELLINX_REFUSED, CELLINX_BAD_RECORD = 0, 7, 22
CELLINX_TEXTS = (("root_id", 16, 8), ("root_password", 24, 22), ("ppp_user", 64, 32), ("ppp_password", 96, 32),
                 ("ppp_service", 128, 64))
CELLINX_ADDRESSES = (("ip", 48), ("netmask", 52), ("gateway", 56), ("dns", 60), ("dns_server", 200))


def is_rkhd(d):
    return "RKHD" in d.model


def hitron_web_port(d):
    """The port of the record's web port text: the second port when the selector says 1."""
    return int(d.port2 if d.selector == "1" else d.port1)


def hitron_probe_target(d):
    return HITRON_SETUP if is_rkhd(d) else HITRON_NETWORK + "?app=get"


def manifest(d):
    """What the device serves and answers for configuration, merged into the manifest's "config"; None for none."""
    if d.dialect == "hitron":
        return {"cgi": d.cgi, "cgi_port": hitron_web_port(d), "auth": d.http_auth, "default_port": DEFAULT_PORT,
                "probe_target": hitron_probe_target(d), "probe_body": d.cgi_probe_body, "dhcp_body": d.cgi_dhcp_body,
                "mac_text": d.mac_text, "set_answer": d.set_answer}
    if d.family == "etro":
        return {"network": {"port": ETRO_PORT, "target": ETRO_NETWORK},
                "reboot": {"port": ETRO_PORT, "target": ETRO_REBOOT}}
    if d.dialect == "tvt":
        return {"reboot": {"port": d.http_port, "target": TVT_REBOOT}, "multicast": {"group": TVT_GROUP,
                                                                                    "port": TVT_SET_PORT}}
    if d.family == "iscsi":
        return {"rpc": {"port": RPC_PORT, "target": RPC_TARGET}}
    if d.dialect == "cellinx":
        return {"root_id": HTTP_USER, "root_password": HTTP_PASSWORD}
    return None


def dotted(data, offset):
    return socket.inet_ntoa(bytes(data[offset:offset + 4]))


def query_pairs(target):
    """The query's key=value pairs in order, percent escapes decoded."""
    query = urllib.parse.urlsplit(target).query
    return [[urllib.parse.unquote(k) for k in part.partition("=")[::2]] for part in query.split("&") if part]


def plain(body):
    return http.response(200, body, "text/plain")


def as_json(obj):
    return http.response(200, json.dumps(obj).encode(), "application/json")


# pages: page(d, target, body) -> (response, config)

def hitron_network(d, target, body):
    """The probe (app=get, except on RKHD16) and the DHCP request (app=set) share one page."""
    pairs = query_pairs(target)
    app = dict(pairs).get("app")
    if app == "get" and not is_rkhd(d):
        return plain(d.cgi_probe_body.encode()), {"kind": "hitron-probe", "mac": d.mac}
    if app == "set":
        return plain(d.cgi_dhcp_body.encode()), {"kind": "hitron-dhcp", "mac": d.mac, "query": pairs}
    return http.response(404, b"Not Found"), None


def hitron_setup(d, target, body):
    return plain(d.cgi_probe_body.encode()), {"kind": "hitron-probe", "mac": d.mac}


def hitron_restart(d, target, body):
    return plain(HITRON_OK), {"kind": "hitron-restart", "mac": d.mac}


def hitron_default(d, target, body):
    return plain(HITRON_OK), {"kind": "hitron-default", "mac": d.mac}


def etro_reboot(d, target, body):
    return plain(b"OK\n"), {"kind": "etro-reboot", "mac": d.mac}


def tvt_reboot(d, target, body):
    return plain(TVT_REBOOTED), {"kind": "tvt-reboot", "mac": d.mac}


def rpc_password(request):
    try:
        return request["params"][0]["password"]
    except (KeyError, IndexError, TypeError):
        return None


def nas_rpc(d, target, body):
    """The reserve-space call: the server password chooses the answer, so that every outcome can be asked for."""
    try:
        request = json.loads(body.decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        return as_json({"error": {"code": 400}}), {"kind": "nas-rpc", "mac": d.mac, "json": None}
    cfg = {"kind": "nas-rpc", "mac": d.mac, "json": request}
    password = rpc_password(request)
    if password in RPC_ERROR_PASSWORDS:
        return as_json({"error": {"code": int(password)}}), cfg
    if password == "not-json":
        return http.response(200, b"<html>oops</html>", "application/json"), cfg
    if password == "no-error":
        return as_json({"result": True}), cfg
    return as_json({"error": None}), cfg


def device_pages(d, etro_network):
    """[((port, path), method, page)] of the configuration pages the device serves."""
    if d.dialect == "hitron" and d.cgi:
        port = hitron_web_port(d)
        pages = [((port, HITRON_NETWORK), "GET", hitron_network), ((port, HITRON_RESTART), "GET", hitron_restart),
                 ((port, HITRON_DEFAULT), "GET", hitron_default),
                 ((DEFAULT_PORT, HITRON_DEFAULT), "GET", hitron_default)]
        return pages + ([((port, HITRON_SETUP), "GET", hitron_setup)] if is_rkhd(d) else [])
    if d.family == "etro":
        return [((ETRO_PORT, ETRO_NETWORK), "GET", etro_network), ((ETRO_PORT, ETRO_REBOOT), "GET", etro_reboot)]
    if d.dialect == "tvt":
        return [((d.http_port, TVT_REBOOT), "GET", tvt_reboot)]
    if d.family == "iscsi":
        return [((RPC_PORT, RPC_TARGET), "POST", nas_rpc)]
    return []


def behind_login(web, page):
    def serve(method, target, headers, body):
        if not web.logged_in(method, target, headers):
            return web.refuse()
        return page(web.d, target, body)
    return serve


# datagrams

def hitron_answer(d, code):
    """740 bytes: the answer code, the device's MAC text as its discovery reply carries it, its address and name."""
    buf = bytearray(HITRON_SIZE)
    struct.pack_into("<I", buf, 0, code)
    put(buf, 132, d.mac_text, 20)
    put(buf, 152, d.ip, 32)
    put(buf, 480, d.model, 180)
    return bytes(buf)


def base64_text(text):
    """The Latin-1 text a Base64 field carries; None when it is no Base64."""
    try:
        return base64.b64decode(text, validate=True).decode("latin-1")
    except (binascii.Error, ValueError):
        return None


def cellinx_record(record):
    """Every field of the 204-byte network record handed to set-network."""
    fields = {"mac_bytes": record[0:6].hex()}
    fields["mode"], fields["address_mode"] = struct.unpack_from("<II", record, 8)
    fields.update((name, text_at(record, offset, size, "utf-8")) for name, offset, size in CELLINX_TEXTS)
    fields.update((name, dotted(record, offset)) for name, offset in CELLINX_ADDRESSES)
    fields["mtu"] = struct.unpack_from("<I", record, 192)[0]
    fields["dns_type"] = record[196]
    return fields


def hex_bytes(text):
    try:
        return bytes.fromhex(text)
    except (TypeError, ValueError):
        return None


class VendorConfig:
    """Readers of the vendor dialects' datagrams by port, and their pages; schedule(port, device, payload, dest)
    sends answers."""

    def __init__(self, devices, schedule, move):
        self.devices, self.schedule, self.move = devices, schedule, move
        self.hitron = {d.mac_text.upper(): d for d in devices if d.dialect == "hitron"}
        self.tvt = {d.mac_bytes: d for d in devices if d.dialect == "tvt"}
        self.cellinx = {d.mac: d for d in devices if d.dialect == "cellinx"}
        self.readers = {HITRON_PORT: self.hitron_message, TVT_SET_PORT: self.tvt_message,
                        CELLINX_PORT: self.cellinx_message}

    def add_pages(self, webs):
        for d in self.devices:
            web = webs.get(d.ip)
            for key, method, page in device_pages(d, self.etro_network) if web else ():
                web.pages[key] = (method, behind_login(web, page))

    def etro_network(self, d, target, body):
        """The encoder takes the address of a dhcp=off request."""
        pairs = query_pairs(target)
        cfg = {"kind": "etro-network", "mac": d.mac, "query": pairs}
        query = dict(pairs)
        cfg.update(self.move(d, query.get("ip"), query.get("dhcp") == "off"))
        return plain(b"OK\n"), cfg

    def hitron_message(self, data, src):
        """Set or reboot; the MAC text is recognised in any letter case (the program upper-cases what it found)."""
        if len(data) != HITRON_SIZE:
            return None
        command = struct.unpack_from("<I", data, 0)[0]
        d = self.hitron.get(text_at(data, 132, 20).upper())
        if command not in HITRON_KINDS or d is None:
            return None
        cfg = {"kind": HITRON_KINDS[command], "mac": d.mac, "mac_text": text_at(data, 132, 20),
               "found_ip": text_at(data, 152, 32)}
        code = d.set_answer if command == 1004 else HITRON_REBOOT_ANSWER
        dest = (BROADCAST if d.broadcast else src[0], HITRON_ANSWER_PORT)
        self.schedule(HITRON_PORT, d, hitron_answer(d, code), dest)
        if command == 1004:
            cfg.update((name, text_at(data, offset, size)) for name, offset, size in HITRON_SET_TEXTS)
            cfg.update(self.move(d, cfg["ip"], code != HITRON_SET_REFUSED))
        return cfg

    def tvt_message(self, data, src):
        """Set address or factory reset; nothing answers."""
        if len(data) != TVT_SIZE or data[:4] != TVT_MAGIC:
            return None
        version, command = struct.unpack_from("<II", data, 4)
        d = self.tvt.get(bytes(data[32:38]))
        if version != TVT_VERSION or command not in TVT_KINDS or d is None:
            return None
        password_b64 = text_at(data, 84, 28)
        cfg = {"kind": TVT_KINDS[command], "mac": d.mac, "command": command, "ip": dotted(data, 40),
               "netmask": dotted(data, 44), "gateway": dotted(data, 48), "password": base64_text(password_b64),
               "password_b64": password_b64, "dns1": dotted(data, 112), "dns2": dotted(data, 116),
               "dhcp_digit": chr(data[138]) if data[138] else ""}
        if command == 3:  # static mode: no DHCP digit
            cfg.update(self.move(d, cfg["ip"], cfg["dhcp_digit"] == ""))
        return cfg

    def cellinx_message(self, data, src):
        """set-network for the camera named by "mac" whose record starts with its MAC bytes."""
        op, request = vendor.request_op(data)
        if op != "cellinx.setNetwork":
            return None
        d = self.cellinx.get(str(request.get("mac", "")).upper())
        if d is None or "record" not in request:
            return None
        record = hex_bytes(request["record"])
        if record is None or len(record) != CELLINX_RECORD_SIZE:
            cfg = {"kind": "cellinx-set", "mac": d.mac, "record_length": None if record is None else len(record),
                   "result": CELLINX_BAD_RECORD}
        elif record[:6] != d.mac_bytes:
            return None
        else:
            cfg = dict(kind="cellinx-set", mac=d.mac, **cellinx_record(record))
            root_ok = (cfg["root_id"], cfg["root_password"]) == (HTTP_USER, HTTP_PASSWORD)
            cfg["result"] = CELLINX_ACCEPTED if root_ok else CELLINX_REFUSED
        self.answer_cellinx(d, request, src, cfg["result"])
        # a static address in an accepted record
        cfg.update(self.move(d, cfg.get("ip"), cfg["result"] == CELLINX_ACCEPTED and cfg.get("address_mode") == 1))
        return cfg

    def answer_cellinx(self, d, request, src, result):
        self.schedule(CELLINX_PORT, d, vendor.cellinx_set_result(d, request.get("seq"), result), src)
