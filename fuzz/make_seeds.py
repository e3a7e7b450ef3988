#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/seeds/<target>/) from the lab simulator's own reply builders,
so that every seed is a message a simulated device really sends.

    python3 fuzz/make_seeds.py [--out DIR]

Files named regression-* are inputs that once broke a check (moved here from fuzz/findings/ once fixed); they
are kept when the seeds are written again.

The targets that take structures (records, SDK reports) read their input through libFuzzer's FuzzedDataProvider;
their seeds are written by Provider below, which lays values out the way the provider takes them back.
"""
import argparse
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "lab"))

import devsim_config2 as config2  # noqa: E402
import devsim_families as families  # noqa: E402
import devsim_http as http  # noqa: E402
import devsim_layouts as layouts  # noqa: E402
import devsim_onvif as onvif  # noqa: E402
import devsim_vendor as vendor  # noqa: E402

SEED = "fuzz-seeds"
REGRESSION_PREFIX = "regression-"
PER_FAMILY = 4
PROBER_MAC = bytes.fromhex("02005e0a0b0c")


class Provider:
    """Bytes that FuzzedDataProvider gives back as the values put in, in the same order: strings are taken from
    the front (a backslash doubled, ended by a backslash and another byte), integers from the back, most
    significant byte last."""

    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()  # in the order the provider takes the bytes

    def string(self, raw):
        raw = raw if isinstance(raw, bytes) else raw.encode("latin-1")
        self.front += raw.replace(b"\\", b"\\\\") + b"\\;"

    def integer(self, value, size, signed=False):
        # a signed value is taken as its distance from the type's minimum
        raw = value + (1 << (8 * size - 1)) if signed else value
        self.back += (raw & ((1 << (8 * size)) - 1)).to_bytes(size, "big")

    def boolean(self, value):
        self.integer(1 if value else 0, 1)

    def in_range(self, value, low, high):
        span, size = high - low, 0
        while span >> (8 * size):
            size += 1
        self.integer(value - low, size)

    def data(self):
        return bytes(self.front) + bytes(reversed(self.back))


def devices(family):
    return families.build_devices([family], PER_FAMILY, SEED)


def ipv4(text):
    return struct.unpack(">I", bytes(int(p) for p in text.split(".")))[0]


def binary_probe():
    probe = bytearray(1024)
    probe[0:4] = layouts.BINARY_MAGIC
    probe[8:12] = b"\x07\x00\x00\x00"
    probe[16:22] = PROBER_MAC
    probe[28:33] = b"\x42\x00\x00\x00\x51"
    return bytes(probe)


def wsd_reply(d, number):
    text = onvif.probe_matches_template(d).replace("{MSGID}", "5f3c9a10-0d2e-4b7a-8c61-%012x" % number)
    return text.replace("{NUMBER}", str(number)).replace("{RELATES}", "uuid:7b3a1c52-2f0e-4d8a-9c11-5e6f7a8b9c0d")


def png(width, height, rows=None):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = rows if rows is not None else b"".join(b"\0" + bytes((230, 120, 30)) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def bmp(width, height):
    row = bytes((30, 120, 230)) * width
    row += bytes(-len(row) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def snapshots():
    return {
        "jpeg-8x8": http.JPEG,
        "png-8x8": png(8, 8),
        "png-wide-400x20": png(400, 20),
        # a small file stating a huge image: refused from its header
        "png-states-60000x60000": png(60000, 60000, rows=b""),
        "bmp-4x3": bmp(4, 3),
        "ppm-2x2": b"P6\n2 2\n255\n" + bytes((230, 120, 30)) * 4,
        "gif-1x1": bytes.fromhex("47494638396101000100800000e6781e00000021f90401000000002c00000000010001000002024401003b"),
        "svg-circle": b'<svg xmlns="http://www.w3.org/2000/svg" width="64" height="48">'
                      b'<circle cx="32" cy="24" r="20" fill="#e6781e"/></svg>',
    }


def cellinx_network_record(d, root_id, root_password):
    record = bytearray(204)
    record[0:6] = d.mac_bytes
    struct.pack_into("<II", record, 8, d.mode, d.addr_mode)
    for (_, offset, size), text in zip(config2.CELLINX_TEXTS,
                                       (root_id, root_password, d.texts[0], d.texts[1], d.texts[2])):
        layouts.put(record, offset, text.encode("utf-8"), size)
    for (_, offset), text in zip(config2.CELLINX_ADDRESSES, (d.ip, d.netmask, d.gateway, d.dns, d.dns_server)):
        struct.pack_into(">I", record, offset, ipv4(text))
    struct.pack_into("<I", record, 192, d.numbers[0])
    record[196] = 0 if d.numbers[1] else 1
    return bytes(record)


def cellinx_camera(d):
    p = Provider()
    for byte in d.mac_bytes:
        p.integer(byte, 1)
    for text in (d.ip, d.netmask, d.gateway, d.dns, d.dns_server):
        p.integer(ipv4(text), 4)
    p.integer(d.addr_mode, 1)
    p.integer(d.mode, 1)
    p.integer(d.port, 2)
    p.integer(d.flags, 4)
    p.integer(d.numbers[0], 4)
    p.integer(d.numbers[1], 4)
    p.string(d.name)
    for text in d.texts:
        p.string(text)
    return p.data()


def recorder(d, with_login):
    p = Provider()
    for byte in d.mac_bytes:
        p.integer(byte, 1)
    p.integer(d.data_port, 2)
    p.integer(d.http_port, 2)
    for text in (d.ip, d.netmask, d.gateway):
        p.string(text)
    p.boolean(with_login)
    if with_login:
        p.string(d.device_name)
        p.string(bytes.fromhex(vendor.tvt_config(d)))
    return p.data()


# camInfo's text fields in the order fuzz/FuzzRecords.h fills them
RECORD_TEXTS = ("type", "deviceClass", "name", "ip", "mac", "netmask", "gateway", "version", "uptime", "model",
                "dhcp", "reservedText", "httpPort", "platform", "commandPort", "livePort", "audioPort",
                "downloadPort", "recordingPort", "webPort", "dns", "altDns", "firstVersion", "secondVersion",
                "pppUser", "pppPassword", "pppService", "ddnsProvider", "ddnsId", "ddnsPassword", "ddnsServer",
                "audioTxPort", "audioRxPort", "videoPort", "controlPort", "ipVersion", "registrant", "company",
                "contact", "email", "phone", "dnsServer", "sdkPort")


def records(texts_list):
    p = Provider()
    p.in_range(len(texts_list), 0, 3)
    for texts in texts_list:
        for name in RECORD_TEXTS:
            p.string(texts.get(name, ""))
        p.integer(0, 4)  # status
        p.boolean(False)  # hasNonce
        p.boolean(True)  # a host address
        p.integer(ipv4(texts.get("ip", "0.0.0.0")), 4)
        for _ in range(3):
            p.integer(0, 4, signed=True)  # reserved numbers
        p.boolean(False)  # DDNS
        p.string(texts.get("rawReply", b""))
        p.boolean(False)  # HTTPS
        p.integer(0, 4, signed=True)  # link speed state
        p.integer(ord("D"), 4, signed=True)  # address mode byte
        p.integer(1500, 4)  # MTU
        p.integer(0, 4)  # manual DNS
        p.boolean(False)  # guest
        p.integer(0, 4)  # Cellinx flags
        p.integer(0, 1)  # Cellinx mode
        p.string(texts.get("macBytes", b""))
    return p.data()


def record_texts(d, **extra):
    texts = {"type": "QV", "name": getattr(d, "name", d.place), "ip": d.ip, "mac": d.mac, "netmask": d.netmask,
             "gateway": d.gateway, "version": "1.2.3.4", "uptime": "-- --", "model": getattr(d, "model", "QV-IP2M"),
             "dhcp": "true" if d.dhcp else "false", "httpPort": str(d.http_port), "webPort": str(d.http_port)}
    texts.update(extra)
    return texts


def seeds():
    """{target: {file name: bytes}}"""
    out = {}
    probe = binary_probe()
    out["qvbinary_reply"] = {"%s-%d" % (d.family, d.index): layouts.binary_reply(d, probe)
                             for family in ("qv", "krx", "kvp") for d in devices(family)}
    out["text_reply"] = {"ksr-%d" % d.index: layouts.text_reply(d) for d in devices("ksr")}
    out["nas_reply"] = {"%s-%d" % (d.family, d.index): layouts.nas_reply(d)
                        for family in ("sbcam", "nas", "mini", "iscsi", "dual") for d in devices(family)}
    nas_answers = {}
    for d in devices("sbcam"):
        answer = bytearray(layouts.nas_reply(d)[:371])
        struct.pack_into("<II", answer, 0, 5, d.set_status)
        nas_answers["sbcam-%d-status-%d" % (d.index, d.set_status)] = bytes(answer)
    out["nas_answer"] = nas_answers
    out["hitron_reply"] = {"%s-%d" % (d.family, d.index): layouts.hitron_reply(d)
                           for family in ("hitron", "rkhd16") for d in devices(family)}
    out["hitron_answer"] = {"hitron-%d-%d" % (d.index, code): config2.hitron_answer(d, code)
                            for d in devices("hitron")[:2] for code in (d.set_answer, config2.HITRON_REBOOT_ANSWER)}
    out["pravis_reply"] = {"%s-%d" % (d.family, d.index): layouts.pravis_reply(d)
                           for family in ("pravis", "compressor") for d in devices(family)}
    encp = {}
    for family in ("etro", "encpsb"):
        for d in devices(family):
            encp["%s-%d" % (family, d.index)] = b"\x00" + bytes(int(p) for p in d.ip.split(".")) + layouts.encp_reply(d)
    d = devices("etro")[0]
    encp["etro-ipv6-sender"] = b"\x01" + bytes.fromhex("fe80000000000000021c27fffe010001") + layouts.encp_reply(d)
    out["encp_reply"] = encp
    wsd = {}
    for family in ("onvif", "t112", "t114", "dual"):
        for d in devices(family)[:2]:
            reply = wsd_reply(d, d.index + 1).encode("utf-8")
            wsd["%s-%d" % (family, d.index)] = bytes((d.index % 2,)) + reply
    out["wsdiscovery_probematch"] = wsd
    out["cellinx_network_record"] = {"cellinx-%d" % d.index: cellinx_network_record(d, "root", "pelto-%d" % d.index)
                                     for d in devices("cellinx")}
    uptime = {}
    for d in devices("sbcam")[:3]:
        uptime["sbcam-variant-%d" % d.about_variant] = http.about_body(d, {"model": d.model, "version": d.version})
    out["uptime_body"] = uptime
    d = devices("cellinx")[0]
    out["cellinx_value"] = {name: ('"%s",\r\n' % value).encode()
                            for name, value in (("firmware", d.firmware), ("netmask", d.current_netmask),
                                                ("gateway", d.current_gateway), ("dns", d.current_dns))}
    names = ("A1_v2.img", "A2_v1.img", "QV_EN_1M.img", "QV_EN_2M.img", "EN3M.img", "A1x.IMG", "S_flex.img",
             "P_harrow.img", "readme.txt", "A4_edge.img", "SB_EN_3.1.22_1205.img")
    out["firmware_listing"] = {"crlf": "".join(n + "\r\n" for n in names).encode(),
                               "lf": "\n".join(names).encode(), "empty": b""}
    labwire = {}
    for d in devices("cellinx")[:2]:
        labwire["cellinx-camera-%d" % d.index] = vendor.cellinx_camera(d)
        labwire["cellinx-result-%d" % d.index] = vendor.cellinx_set_result(d, d.index + 1, 0)
    for d in devices("tvt")[:2]:
        labwire["tvt-device-%d" % d.index] = vendor.tvt_device(d)
        labwire["tvt-config-answer-%d" % d.index] = b'{"ok":true,"data":"%s"}\n' % vendor.tvt_config(d).encode()
    labwire["login-answer"] = b'{"ok":true,"deviceName":"TVT-NVR Lobby 1"}\n'
    labwire["refused-answer"] = b'{"ok":false,"error":10}\n'
    # Qt 5.15's parser leaks on a duplicate key whose first value is a non-empty object or array: decode must
    # refuse these before Qt parses them.
    labwire["duplicate-key-object"] = b'{"op":"x","a":{"b":1},"a":1}'
    labwire["duplicate-key-array"] = b'{"op":"tvt.device","mac":"00:18:AE:12:00:01","a":[1],"a":1}'
    out["labwire"] = labwire
    out["snapshot_thumbnail"] = snapshots()
    out["cellinx_camera_record"] = {"cellinx-%d" % d.index: cellinx_camera(d) for d in devices("cellinx")}
    out["recorder_record"] = {"tvt-%d%s" % (d.index, "-login" if login else ""): recorder(d, login)
                              for d in devices("tvt")[:2] for login in (False, True)}
    qv = devices("qv")
    hostile = record_texts(qv[1], name='Gate "North", 2\r\nfloor', model="QV\tIP\x1b[2J", version="\x7f\x85\\",
                           rawReply=layouts.binary_reply(qv[1], probe)[:40], macBytes=qv[1].mac_bytes)
    scan = {"none": records([]), "one": records([record_texts(qv[0])]),
            "hostile-texts": records([record_texts(qv[0]), hostile])}
    for target in ("scan_json", "scan_csv", "scan_table"):
        out[target] = scan
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(HERE, "seeds"))
    args = parser.parse_args()
    for target, files in sorted(seeds().items()):
        folder = os.path.join(args.out, target)
        os.makedirs(folder, exist_ok=True)
        # Inputs that once broke a check stay: every run replays them.
        for name in os.listdir(folder):
            if not name.startswith(REGRESSION_PREFIX):
                os.remove(os.path.join(folder, name))
        for name, data in sorted(files.items()):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        print("%-24s %d seeds" % (target, len(files)))


if __name__ == "__main__":
    main()
