"""Probe recognition and reply bytes of the UDP discovery dialects (device side)."""
import socket
import struct

BINARY_MAGIC = bytes.fromhex("b6af4e46")
TEXT_PROBE = b"source=127.0.0.1&action=discovery"
NAS_PROBE = struct.pack("<I", 3) + bytes(367)
ENCP_PROBE = bytes.fromhex("41444354050c0003ffe00000")
HITRON_PROBE = struct.pack("<I", 1000) + bytes(736)
PRAVIS_PROBE = bytes.fromhex("5a3f000040000000") + bytes(104)


def is_binary_probe(data):
    # the header carries the prober's sequence, MAC and checksum; the payload is all zero
    return (len(data) == 1024 and data[:4] == BINARY_MAGIC and data[28:33] == b"\x42\x00\x00\x00\x51"
            and not any(data[48:]))


def put(buf, offset, value, size):
    """Write bytes or ASCII text into a fixed field, cut to the field (no terminator when it fills it)."""
    raw = value if isinstance(value, bytes) else value.encode("ascii")
    raw = raw[:size]
    buf[offset:offset + len(raw)] = raw


def text_at(data, offset, size, encoding="latin-1"):
    """The text of a fixed field, up to its first zero byte."""
    return data[offset:offset + size].split(b"\0", 1)[0].decode(encoding, "replace")


def addr_last_first(text):
    """Four address bytes that read back as text when written dotted, highest offset first."""
    return socket.inet_aton(text)[::-1]


def binary_reply(d, probe):
    buf = bytearray(1024)
    buf[0:4] = BINARY_MAGIC
    buf[8:12] = probe[8:12]  # the probe's sequence
    buf[12:16] = b"\x01\x00\x01\x00"
    buf[16:22] = d.mac_bytes
    buf[22:28] = probe[16:22]  # back to the prober's MAC
    buf[28:33] = b"\x43\x00\x00\x00\x51"  # reply code; never taken for a probe
    p = 48
    if d.second_places_only:
        put(buf, p + 146, d.ip, 16)
        put(buf, p + 16, d.model_key, 32)
    else:
        put(buf, p + 0, d.ip, 16)
        put(buf, p + 411, d.model_key, 32)
    put(buf, p + 80, "D" if d.dhcp else "S", 2)
    put(buf, p + 82, d.ppp_user, 32)
    put(buf, p + 114, d.ppp_password, 32)
    put(buf, p + 162, d.netmask, 16)
    put(buf, p + 178, d.mac, 20)
    put(buf, p + 198, d.gateway, 16)
    put(buf, p + 214, d.dns, 16)
    put(buf, p + 230, d.alt_dns, 16)
    put(buf, p + 246, "0001" if d.ddns_enabled else "0000", 4)
    put(buf, p + 250, d.ddns_provider, 4)
    put(buf, p + 254, d.ddns_id, 32)
    put(buf, p + 286, d.ddns_password, 32)
    put(buf, p + 318, d.ddns_server, 64)
    struct.pack_into("<6H", buf, p + 382, *d.ports)
    buf[p + 394:p + 398] = d.first_version
    buf[p + 398:p + 402] = d.second_version
    return bytes(buf)


def text_reply(d):
    pairs = [("name", d.name), ("mac", d.mac_text), ("ipaddress", d.ip), ("netmask", d.netmask),
             ("gateway", d.gateway), ("version", d.version), ("uptime", d.uptime), ("model", d.model),
             ("nonce", d.nonce), ("dhcp", d.dhcp_text), ("http_port", d.http_text)]
    return "&".join("%s=%s" % (k, v) for k, v in pairs if v is not None).encode("ascii")


def nas_reply(d):
    buf = bytearray(d.size)
    struct.pack_into("<I", buf, 0, 4)
    put(buf, 72, d.mac, 24)
    put(buf, 96, d.model, 32)
    put(buf, 128, d.dev_class, 64)
    put(buf, 192, d.version, 32)
    struct.pack_into("<II", buf, 224, d.word224, 1 if d.dhcp else 0)
    put(buf, 232, d.ip, 32)
    put(buf, 264, d.netmask, 32)
    put(buf, 296, d.gateway, 32)
    put(buf, 328, d.dns, 32)
    struct.pack_into("<5H", buf, 360, d.http_port, *d.ports4)
    if d.size == 659:
        for offset, size, text in zip((371, 403, 467, 531, 595), (32, 64, 64, 64, 64), d.extra):
            put(buf, offset, text, size)
    return bytes(buf)


def _lv(text):
    raw = text.encode("ascii")
    return bytes((len(raw),)) + raw


def encp_reply(d):
    out = bytearray(b"ENCP" + bytes.fromhex("050d000300"))
    out += d.mac_bytes + bytes((d.addr_mode, 0))
    out += _lv(d.t1) + _lv(d.t2) + _lv(d.t3)
    for addr in (d.ip, d.netmask, d.gateway, d.dns):
        out += addr_last_first(addr)
    for text in d.texts:
        out += _lv(text)
    out += struct.pack("<IB", d.mtu, d.manual_dns) + addr_last_first(d.dns_server) + bytes((d.guest,))
    out += bytes(6) + struct.pack("<HH", d.video_port, d.http_port) + d.version3
    return bytes(out)


def hitron_reply(d):
    buf = bytearray(740)
    struct.pack_into("<I", buf, 0, 1001)
    put(buf, 132, d.mac_text, 20)
    put(buf, 152, d.ip, 32)
    put(buf, 184, d.port1, 56)
    put(buf, 240, d.version, 160)
    put(buf, 400, d.selector, 8)
    put(buf, 408, d.port2, 40)
    put(buf, 448, d.model, 212)
    put(buf, 660, d.addr_mode, 16)
    put(buf, 676, d.netmask, 64)
    return bytes(buf)


def pravis_reply(d):
    buf = bytearray(892)
    buf[0:8] = bytes.fromhex("5a3f000041000000")
    put(buf, 48, d.name, 68)
    buf[116:120] = d.version4
    buf[292:298] = d.mac_bytes
    struct.pack_into(">I", buf, 300, d.addr_mode)
    put(buf, 304, d.ip, 64)
    put(buf, 368, d.netmask, 64)  # the prober ignores these two
    put(buf, 432, d.gateway, 64)
    struct.pack_into(">I", buf, 496, d.http_word)
    return bytes(buf)


# dialect -> (probe port, reply port, probe test, reply builder taking (device, probe))
UDP_DIALECTS = {
    "binary": (1000, 1000, is_binary_probe, binary_reply),
    "text": (42221, 42221, TEXT_PROBE.__eq__, lambda d, p: text_reply(d)),
    "nas": (40013, 40014, NAS_PROBE.__eq__, lambda d, p: nas_reply(d)),
    "encp": (32154, 32153, ENCP_PROBE.__eq__, lambda d, p: encp_reply(d)),
    "hitron": (20000, 20001, HITRON_PROBE.__eq__, lambda d, p: hitron_reply(d)),
    "pravis": (1089, 1088, PRAVIS_PROBE.__eq__, lambda d, p: pravis_reply(d)),
}
