"""The simulated devices: one Device per (family, index), with the values the device holds.

Values are drawn from a random generator seeded with (seed, family, index), so a device is the
same whatever other families run beside it; only its IP depends on its place in the lab.
"""
import ipaddress
import random

FIRST_DEVICE_IP = ipaddress.IPv4Address("10.77.1.1")
NETMASK = "255.255.0.0"
GATEWAYS = ("10.77.0.254", "10.77.0.1")
DNS = ("10.77.0.53", "10.77.0.54")

# family key -> (dialect, --devices indexes that list it, MAC prefix, code byte after the prefix)
FAMILIES = {
    "qv": ("binary", [0, 1], "00:1C:27", 0x01),
    "krx": ("binary", [0, 2], "00:1C:27", 0x02),
    "kvp": ("binary", [0, 2], "00:1C:27", 0x03),
    "ksr": ("text", [0, 1], "00:26:5A", 0x04),
    "sbcam": ("nas", [0, 1], "00:40:8C", 0x05),
    "nas": ("nas", [0, 3], "00:11:32", 0x06),
    "mini": ("nas", [0, 4], "00:11:32", 0x07),
    "iscsi": ("nas", [0, 3], "00:11:32", 0x08),
    "etro": ("encp", [0, 1], "00:0E:E5", 0x09),
    "encpsb": ("encp", [0, 1], "00:0A:61", 0x0A),
    "hitron": ("hitron", [0, 1], "00:0B:82", 0x0B),
    "rkhd16": ("hitron", [0, 2], "00:0B:82", 0x0C),
    "pravis": ("pravis", [0, 2], "00:24:4C", 0x0D),
    "compressor": ("pravis", [0, 2], "00:24:4C", 0x0E),
    "onvif": ("wsd", [5], "00:12:4B", 0x0F),
    "t112": ("wsd", [5], "00:24:4C", 0x10),
    "t114": ("wsd", [5], "00:24:4C", 0x11),
    "tvt": ("tvt", [0, 1], "00:18:AE", 0x12),
    "cellinx": ("cellinx", [0, 1], "00:0A:61", 0x13),
    # the vendor record (NAS and camera reply) is listed under 0 and 1; index 5 finds the same MAC by ONVIF
    "dual": ("nas+wsd", [0, 1, 5], "00:40:8C", 0x14),
}

HTTP_PORTS = (80, 80, 80, 8080, 8000, 81, 8888, 10080)
HTTP_USER, HTTP_PASSWORD = "admin", "admin123"  # the same login as the TVT sessions
FACTORY_PASSWORD = "pelto"
# status of the answer to a NAS and camera set message, by camera index: every error status occurs
SBCAM_SET_STATUSES = (0, 0, 3, 1, 2, 5, 4)
# body of the camera's answer to a factory reset over HTTP, by index % 3: the third one refuses
SB_RESET_ANSWERS = ("OK\r\n", "OK\r\n", "NG\r\n")
# first word of a Hitron device's answer to a set (1004), by index % 6: 1001 at 3, a failure word at 5
HITRON_SET_ANSWERS = (1005, 1005, 1005, 1001, 1005, 1009)
SNAPSHOT_BEHAVIOURS = ("jpeg", "unauthorized-body", "challenge")
PLACES = ("Lobby", "Gate", "Dock", "Hall", "Yard", "Lab", "Stair", "Roof", "Office", "Parking")


class Device:
    def __init__(self, family, index, ip, rng):
        self.family = family
        self.index = index
        self.ip = ip
        self.dialect, self.filters, prefix, code = FAMILIES[family]
        n = index + 1
        self.mac = "%s:%02X:%02X:%02X" % (prefix, code, (n >> 8) & 0xFF, n & 0xFF)
        self.mac_bytes = bytes(int(p, 16) for p in self.mac.split(":"))
        # even devices answer the prober directly, odd ones by broadcast; WS-Discovery and the two
        # vendor stand-ins always answer the prober directly
        self.broadcast = index % 2 == 1 and self.dialect not in ("wsd", "tvt", "cellinx")
        self.rng = rng
        self.netmask = NETMASK
        self.gateway = rng.choice(GATEWAYS)
        self.dns = DNS[0]
        self.http_port = rng.choice(HTTP_PORTS)
        self.dhcp = rng.random() < 0.5
        self.place = "%s %d" % (rng.choice(PLACES), n)


def version4(rng):
    """Four version bytes in wire order; one in eight has a byte above 127."""
    b = [rng.randrange(0, 10), rng.randrange(0, 30), rng.randrange(1, 9), rng.randrange(1, 5)]
    if rng.random() < 0.125:
        b[rng.randrange(4)] = rng.choice((128, 200, 255))
    return bytes(b)


def _binary(d):
    r, i = d.rng, d.index
    if d.family == "qv":
        d.model_key = r.choice(("QV-IP2M-B1", "QV-IP4M-D2", "QV-IP5M-T3", "QV-PTZ20X", "QV-IP8M-B4"))
        d.second_places_only = i % 2 == 1
    else:
        if d.family == "krx":
            d.model_key = ("KRX09", "KRX12", "KRX16")[i % 3]
        else:
            d.model_key = ("KVP-N08", "QV-KVP16", "KVP32-4K")[i % 3]
        d.second_places_only = False
    d.ppp_user = r.choice(("", "ppp%d" % i, "isp-user"))
    d.ppp_password = "pw%04d" % r.randrange(10000) if d.ppp_user else ""
    d.alt_dns = DNS[1]
    d.ddns_enabled = r.random() < 0.5
    d.ddns_provider = r.choice(("DYN", "NOIP", ""))  # "NOIP" fills its 4-byte field with no terminator
    d.ddns_id = "cam%d.example.net" % i if d.ddns_enabled else ""
    d.ddns_password = "dd%03d" % r.randrange(1000) if d.ddns_enabled else ""
    d.ddns_server = r.choice(("members.dyndns.org", "dynupdate.no-ip.com", ""))
    d.ports = [r.choice((4000, 4100, 5000)) + k for k in range(4)] + [d.http_port, 5100 + r.randrange(10)]
    d.first_version = version4(r)
    d.second_version = version4(r)


def _text(d):
    r, i = d.rng, d.index
    d.name = "KSR %s" % d.place
    d.model = r.choice(("KSR-B2000", "KSR-D4100", "KSR-T3200", "KSR-P5000"))
    d.mac_text = d.mac.lower() if i % 4 == 1 else d.mac
    d.version = r.choice(("2.1.7", "3.0.12", "1.9.0-beta", None))
    d.uptime = r.choice(("3d 04:12:55", "0d 00:01:09", None))
    d.nonce = "%08x" % r.getrandbits(32) if i % 2 == 0 else None
    d.dhcp_text = ("enabled", "Enabled", None)[i % 3]
    d.http_text = None if i % 4 == 3 else str(d.http_port)


SB_VARIANTS = (  # (version, model): one per platform rule
    ("A1.2.13", "SB-IP2M-B"), ("A2.0.4", "SB-IP4M-D"), ("A4.1.1", "SB-CAAS-8"), ("S3.2.0", "SB-SUR360"),
    ("P1.0.7", "SB-HARROW"), ("V3.4.1", "SB-CPRO-5"), ("A2.3.3", "SB-T209-IR"), ("S1.1.0", "SB-T215-D"))


def _nas(d):
    r, i = d.rng, d.index
    d.size = 371
    d.extra = None
    if d.family in ("sbcam", "dual"):
        d.version, d.model = SB_VARIANTS[i % len(SB_VARIANTS)]
        d.dev_class = r.choice(("IPCAM", "NETWORK CAMERA", "DOME"))
    elif d.family == "nas":
        d.version = r.choice(("A2.1.3", "A1.0.9", "V2.0.0", "S1.4.2"))
        d.model, d.dev_class = r.choice((("TSN-204", "HDD NAS 4BAY"), ("TSN-208", "NAS HDD 8BAY")))
    elif d.family == "mini":
        d.version, d.model, d.dev_class, d.size = "M1.2.%d" % r.randrange(9), "TSM-101", "MINI NAS", 659
    else:
        d.version, d.model, d.dev_class = "I2.0.%d" % r.randrange(9), "TSR-416", "iSCSI RACK 16BAY"
        d.size = 371 if i % 2 == 0 else 659
    if d.size == 659:
        d.extra = ("Owner %d" % i, "Tessarin Storage Ltd", "Ops desk", "ops%d@example.com" % i, "+1-555-01%02d" % (i % 100))
    if d.family in ("nas", "mini"):
        d.word224 = r.choice((0, 2))  # link state: 0 usable, 2 below 1 Gbps
    else:
        d.word224 = 0 if i % 5 == 4 else 1  # address family, 0 = IPv6
    d.ports4 = [r.randrange(1024, 9000) for _ in range(4)]
    d.set_status = SBCAM_SET_STATUSES[i % len(SBCAM_SET_STATUSES)] if d.family == "sbcam" else 0
    d.reset_answer = SB_RESET_ANSWERS[i % len(SB_RESET_ANSWERS)] if d.family in ("sbcam", "dual") else None
    d.config_passwords = (HTTP_PASSWORD, FACTORY_PASSWORD)


def _encp(d):
    r, i = d.rng, d.index
    if d.family == "etro":
        d.t1, d.t2 = r.choice(("EV8180U", "EV6120A", "EV3151")), "ETRO %s" % d.place
    else:
        d.t1, d.t2 = r.choice(("SB-IP2M-E", "SB-IP3M-E")), "SBE %s" % d.place
    d.t3 = "site-%d" % r.randrange(100)
    d.addr_mode = 0 if d.dhcp else r.choice((1, 2))
    d.texts = ("ppp%d" % i, "secret%d" % i, r.choice(("", "ISP-A")))
    d.mtu = r.choice((1500, 1492, 1400))
    d.manual_dns = r.choice((0, 1))
    d.dns_server = DNS[1]
    d.guest = r.choice((0, 1, 7))
    d.video_port = r.choice((554, 8554, 6000))
    d.version3 = bytes((r.randrange(30), r.randrange(10), r.randrange(1, 5)))


def _hitron(d):
    r, i = d.rng, d.index
    if d.family == "hitron":
        d.model = r.choice(("QVC-HD2040", "HX-QVC220", "QVC-BX5"))
    else:
        d.model = r.choice(("QV-RKHD16", "QV-RKHD16-B"))
    d.mac_text = d.mac.lower() if i % 3 == 0 else d.mac
    d.port1 = str(d.http_port)
    d.port2 = str(r.choice((8443, 443, 9443)))
    # records from index 4 of every eight announce HTTPS, so both logins occur with either scheme
    d.selector = "1" if i % 8 >= 4 else "0"
    d.version = "HV%d.%d.%d" % (r.randrange(5), r.randrange(10), r.randrange(20))
    d.addr_mode = "0" if not d.dhcp else r.choice(("1", "2"))
    # newer firmware (even indexes) has the CGI pages; every fourth of those answers the probe in upper case
    # and the one at index 2 ends its DHCP answer with a line feed
    d.cgi = i % 2 == 0
    d.cgi_probe_body = ("RES=200\nnet_dhcp=0\n" if (i // 2) % 4 == 0 else "res=200\nnet_dhcp=0\n") if d.cgi else None
    d.cgi_dhcp_body = ("res=200\n" if i == 2 else "res=200") if d.cgi else None
    d.set_answer = HITRON_SET_ANSWERS[i % len(HITRON_SET_ANSWERS)]


def _pravis(d):
    r, i = d.rng, d.index
    if d.family == "pravis":
        d.name = r.choice(("PRAVIS-NVR08", "PRAVIS ENC4", "PRV-DEC1"))
    else:
        d.name = r.choice(("PRAVIS COMPRESSOR 16", "COMPRESSOR-X"))
    d.version4 = version4(r)
    d.addr_mode = r.randrange(0, 8)
    d.http_word = d.http_port | (0x10000 if i % 3 == 2 else 0)  # only the low 16 bits are the port


def _wsd(d):
    r, i = d.rng, d.index
    d.port = None
    if d.family == "onvif":
        d.hardware = r.choice(("DS-2CD2042WD", "IPC-HFW1230S", "M3045-V", "NVT-5200"))
        d.port = r.choice((8000, 8080, 2020))
    elif d.family == "t112":
        d.hardware = "QVC-T112"
        d.port = 8080 if i % 2 else None
    elif d.family == "t114":
        d.hardware = "QVC-T114" if i % 2 == 0 else "QVC-T114W"
        d.port = 8080 if i % 2 else None  # this model's address keeps the port
    else:
        d.hardware = d.model
    d.onvif_name = "%s Cam %s" % (d.family.upper(), d.place)
    d.uuid = "%08x-%04x-%04x-%04x-%s" % (r.getrandbits(32), r.getrandbits(16), 0x1000 | r.getrandbits(12),
                                         0x8000 | r.getrandbits(14), d.mac.replace(":", "").lower())


def _tvt(d):
    r = d.rng
    d.data_port = 6036
    d.device_name = "TVT-NVR %s" % d.place
    d.dhcp_word = r.choice((0, 1, 2)) if d.dhcp else 0
    d.firmware_version = "3.2.%d" % (d.index + 1)  # announced in the discovery answer; an upgrade changes it


def _cellinx(d):
    r, i = d.rng, d.index
    d.name = "CLX-%s" % d.place.replace(" ", "-")
    d.dns_server = DNS[1]
    d.addr_mode = i % 3
    d.mode = r.randrange(256)
    d.port = 0 if i % 4 == 3 else d.http_port
    d.flags = r.getrandbits(32)
    d.texts = ("ppp%d" % i, "pass%d" % i, r.choice(("svc", "")))
    d.numbers = (r.choice((1500, 1492)), r.choice((0, 1)))


def _web(d):
    """What the device's web pages hold; which pages it serves follows from its discovery record."""
    i = d.index
    d.http_user, d.http_password = HTTP_USER, HTTP_PASSWORD
    # Hitron devices with the CGI pages are the even ones: they alternate by pairs so that both logins occur
    d.http_auth = ("basic", "digest")[(i // 2 if d.dialect == "hitron" else i) % 2]
    d.http_behaviour = SNAPSHOT_BEHAVIOURS[i % 3]
    # about page: uptime last (0), uptime then a zero byte and more fields (1), no uptime at all (2)
    d.about_variant = i % 3
    d.uptime_text = "%d days, %02d:%02d:%02d" % ((i * 37 + 3) % 400, (i * 5 + 4) % 24, (i * 11 + 5) % 60,
                                                 (i * 13 + 6) % 60)
    # the JSON parameter page of the 00:0A:61 cameras (ENCP and Cellinx dialects, address mode 0 = DHCP):
    # in DHCP mode the current values come from the lease, not from the stored settings
    d.firmware = "2.%d.0.%d" % (1 + i % 3, 4 + i % 6)
    leased = d.mac.startswith("00:0A:61:") and d.addr_mode == 0
    d.current_netmask = "255.255.255.0" if leased else d.netmask
    d.current_gateway = (GATEWAYS[1] if d.gateway == GATEWAYS[0] else GATEWAYS[0]) if leased else d.gateway
    d.current_dns = d.dns


BUILDERS = {"binary": [_binary], "text": [_text], "nas": [_nas], "encp": [_encp], "hitron": [_hitron],
            "pravis": [_pravis], "wsd": [_wsd], "tvt": [_tvt], "cellinx": [_cellinx], "nas+wsd": [_nas, _wsd]}


def build_devices(families, per_family, seed):
    devices = []
    ip = FIRST_DEVICE_IP
    for family in families:
        for index in range(per_family):
            while str(ip).endswith((".0", ".255")):
                ip += 1
            d = Device(family, index, str(ip), random.Random("%s/%s/%d" % (seed, family, index)))
            for build in BUILDERS[d.dialect]:
                build(d)
            _web(d)
            devices.append(d)
            ip += 1
    return devices
