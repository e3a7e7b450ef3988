"""The record the scanner must make of each simulated device, worked out from the reply parse rules.

Keys are the scanner's JSON keys; only fields the discovery path sets are listed.
"""
import ipaddress

import devsim_config as config
import devsim_http as http
import devsim_layouts as layouts

UNKNOWN = "-- --"
KRX_NAMES = {"KRX09": "KRYX IP PLUS 9CH", "KRX12": "KRYX IP PLUS 12CH", "KRX16": "KRYX IP PLUS 16CH"}
SB_PLATFORM_BY_VERSION = (("A1", "amba2M"), ("A2", "amba4M"), ("A4", "ambaCaas"), ("S", "surround"), ("P", "harrow"))
EN2M_MODELS = ("T206", "T208", "T209", "T210", "T207", "T211")
EN1M_MODELS = ("T215", "T216", "T217")


def dotted_high_first(four):
    return ".".join(str(b) for b in reversed(four))


def last_octet_one(ip):
    try:
        return str(ipaddress.IPv4Address(ip)).rsplit(".", 1)[0] + ".1"
    except ValueError:
        return "0.0.0.1"


def base(d, kind):
    return {"type": kind, "mac": d.mac, "ip": d.ip, "netmask": d.netmask, "gateway": d.gateway,
            "uptime": UNKNOWN, "status": 0, "hasNonce": False}


def binary(d):
    key = d.model_key
    e = base(d, "RORAR" if "KRX" in key or "KVP" in key else "QV")
    name = KRX_NAMES.get(key, key)
    ports = dict(zip(("commandPort", "livePort", "audioPort", "downloadPort", "httpPort", "recordingPort"),
                     map(str, d.ports)))
    e.update(ports, name=name, model=name, webPort=ports["httpPort"], dhcp="true" if d.dhcp else "false",
             dns=d.dns, altDns=d.alt_dns, pppUser=d.ppp_user, pppPassword=d.ppp_password,
             ddnsEnabled=d.ddns_enabled, ddnsProvider=d.ddns_provider, ddnsId=d.ddns_id,
             ddnsPassword=d.ddns_password, ddnsServer=d.ddns_server,
             firstVersion=dotted_high_first(d.first_version), secondVersion=dotted_high_first(d.second_version),
             version=dotted_high_first(d.second_version))
    return e


def text(d):
    e = base(d, "KSR")
    e.update(platform="ksr", name=d.name, mac=d.mac_text, model=d.model, version=d.version or UNKNOWN,
             uptime=d.uptime or UNKNOWN, hasNonce=d.nonce is not None, dhcp="true" if d.dhcp_text == "enabled" else "false",
             httpPort=d.http_text or "80", reservedNumber3=0)
    return e


def nas_platform(d):
    platform = next((p for prefix, p in SB_PLATFORM_BY_VERSION if d.version.startswith(prefix)), "cpro")
    if any(m in d.model for m in EN2M_MODELS):
        return "en2M"
    if any(m in d.model for m in EN1M_MODELS):
        return "en1M"
    return platform


def nas(d):
    if "HDD" in d.dev_class:
        kind, name = "DEVE", "Tessarin NAS"
    elif "MINI" in d.dev_class:
        kind, name = "MINI", "Tessarin MINI"
    elif "iSCSI" in d.dev_class:
        kind, name = "iSCSI", "Tessarin NAS RACK" if d.size == 371 else "TessaRin NAS RACK"
    else:
        kind, name = "SB", d.model
    e = base(d, kind)
    e.update(name=name, model=d.model, deviceClass=d.dev_class, version=d.version, dhcp="true" if d.dhcp else "false",
             dns=d.dns, httpPort=str(d.http_port), webPort=str(d.http_port),
             controlPort=str(d.ports4[0]), videoPort=str(d.ports4[1]), audioRxPort=str(d.ports4[2]),
             audioTxPort=str(d.ports4[3]), rawReply=layouts.nas_reply(d).hex(),
             platform=nas_platform(d) if d.size == 371 else "")
    if kind in ("DEVE", "MINI"):
        e.update(linkSpeedState=d.word224, ipVersion="")
    else:
        e.update(ipVersion="IPv6" if d.word224 == 0 else "IPv4")
    if d.size == 659:
        e.update(zip(("registrant", "company", "contact", "email", "phone"), d.extra))
    return e


def encp(d):
    sb = "00:0A:61:" in d.mac
    e = base(d, "SB" if sb else "ETRO")
    v = d.version3
    e.update(name=d.t1 if sb else d.t2, model=d.t1, version="-" if sb else "%d.%d.%d" % (v[2], v[1], v[0]),
             dhcp="true" if d.addr_mode == 0 else "false", addressModeByte=d.addr_mode, dns=d.dns,
             pppUser=d.texts[0], pppPassword=d.texts[1], pppService=d.texts[2], mtu=d.mtu, manualDns=d.manual_dns,
             dnsServer=d.dns_server, guestAllowed=d.guest != 0, videoPort=str(d.video_port), httpPort=str(d.http_port))
    return e


def hitron(d):
    e = base(d, "HITRON")
    port = d.port2 if d.selector == "1" else d.port1
    e.update(name=d.model, model=d.model, mac=d.mac_text.upper(), version=d.version, gateway=last_octet_one(d.ip),
             httpPort=port, webPort=port, httpsEnabled=d.selector == "1", dhcp="false" if d.addr_mode == "0" else "true")
    return e


def pravis(d):
    e = base(d, "PRAVIS")
    name = "QV-RPHD16" if "COMPRESSOR" in d.name else d.name
    w = d.version4
    e.update(name=name, model=name, version="%d.%d.0.%d.%d" % (w[0], w[1], w[2], w[3]),
             dhcp="true" if d.addr_mode in (4, 5, 6) else "false", netmask="255.255.255.0",
             gateway=d.ip.rsplit(".", 1)[0] + ".1", uptime="--", httpPort=str(d.http_word & 0xFFFF),
             webPort=str(d.http_word & 0xFFFF))
    return e


def onvif(d):
    model, ip = d.hardware, d.ip
    if "QVC-T114" in model:
        model = "QVC-T114"
        ip = "%s:%d" % (d.ip, d.port) if d.port else d.ip
    e = base(d, "PRAVIS" if model == "QVC-T112" else "ONVIF")
    e.update(name=d.onvif_name, model=model, ip=ip, mac=d.uuid.rsplit("-", 1)[1].upper()[:12],
             netmask="255.255.255.0", gateway=last_octet_one(ip), version=UNKNOWN, dhcp=UNKNOWN)
    e["mac"] = ":".join(e["mac"][k:k + 2] for k in range(0, 12, 2))
    if model == "QVC-T112":
        e["ipVersion"] = "IPV4"
    return e


def tvt(d, login):
    e = base(d, "TVT")
    e.update(name=d.device_name if login else "Quorvane", model="", version="-",
             dhcp=("true" if d.dhcp_word else "false") if login else "-",
             httpPort=str(d.http_port), webPort=str(d.http_port), sdkPort=str(d.data_port))
    return e


def cellinx(d):
    e = base(d, "SB")
    port = str(d.port) if d.port else ""
    e.update(name=d.name, model=d.name, dns=d.dns, dnsServer=d.dns_server, macBytes=d.mac_bytes.hex(), version="-",
             dhcp={0: "true", 1: "STATIC", 2: "PPPoE"}.get(d.addr_mode, "false"), cellinxMode=d.mode,
             httpPort=port, webPort=port, cellinxFlags=d.flags, guestAllowed=bool(d.flags & 0x80),
             pppUser=d.texts[0], pppPassword=d.texts[1], pppService=d.texts[2], mtu=d.numbers[0],
             manualDns=d.numbers[1])
    return e


def table(d, record):
    """The cells the device list page fills from the device itself, after a login with the device's own user and
    password: thumbnail ("image", "Login Fail", "logo", "Unsupported" or "" for none), uptime, Cellinx details."""
    kind, model = record["type"], record.get("model", "")
    if http.snapshot_target(record):
        thumbnail = "image" if d.http_behaviour == "jpeg" else "Login Fail"
    elif (kind in ("DEVE", "iSCSI", "MINI", "RORAR") or (kind == "PRAVIS" and model != "QVC-T112")
          or (kind == "HITRON" and "QV-RKHD16" in model)):
        thumbnail = "logo"
    else:
        thumbnail = "Unsupported" if kind == "ONVIF" else ""
    cells = {"thumbnail": thumbnail}
    if http.about_target(record):  # an about page without "uptime=" leaves the discovery value
        cells["uptime"] = record["uptime"] if d.about_variant == 2 else d.uptime_text
    if http.cellinx_target(record):
        cells.update(version=d.firmware, netmask=d.current_netmask, gateway=d.current_gateway)
    return cells


def manifest_entry(d):
    entry = {"family": d.family, "ip": d.ip, "mac": d.mac, "filters": d.filters,
             "answers": "broadcast" if d.broadcast else "unicast"}
    if d.dialect == "tvt":
        entry.update(expected=tvt(d, False), expected_with_login=tvt(d, True))
    elif d.dialect == "nas+wsd":
        entry.update(expected=nas(d), expected_onvif=onvif(d))
    else:
        entry["expected"] = {"binary": binary, "text": text, "nas": nas, "encp": encp, "hitron": hitron,
                             "pravis": pravis, "wsd": onvif, "cellinx": cellinx}[d.dialect](d)
    web = http.manifest(d, entry["expected"])
    if web:
        entry["http"] = web
    entry["expected_table"] = table(d, entry["expected"])
    settings = config.manifest(d)
    if settings:
        entry["config"] = settings
    if "expected_onvif" in entry:
        entry["expected_table_onvif"] = table(d, entry["expected_onvif"])
    return entry
