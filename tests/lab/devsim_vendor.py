"""Device side of the two vendor-library stand-ins: TVT discovery and session, Cellinx search and its answers."""
import json
import struct

TVT_USER, TVT_PASSWORD = "admin", "admin123"
ERR_LOGIN, ERR_NOT_LOGGED_IN, ERR_UNKNOWN = 10, 11, 12


def _json(obj):
    return json.dumps(obj, separators=(",", ":")).encode("utf-8")


def request_op(data):
    try:
        obj = json.loads(data.decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        return None, None
    return (obj.get("op"), obj) if isinstance(obj, dict) else (None, None)


def tvt_device(d):
    return _json({"op": "tvt.device", "ip": d.ip, "netmask": d.netmask, "gateway": d.gateway, "mac": d.mac,
                  "dataPort": d.data_port, "httpPort": d.http_port})


def tvt_config(d):
    """Network configuration block (command 1537); bytes 4..7 say whether DHCP is on."""
    buf = bytearray(296)
    struct.pack_into("<I", buf, 4, d.dhcp_word)
    return buf.hex()


class TvtSession:
    """One JSON-lines session; answer(line) gives the answer and whether the device then hangs up."""

    def __init__(self, device):
        self.d = device
        self.logged_in = False

    def answer(self, line):
        op, req = request_op(line)
        if op == "login":
            self.logged_in = req.get("user") == TVT_USER and req.get("password") == TVT_PASSWORD
            reply = {"ok": True, "deviceName": self.d.device_name} if self.logged_in else {"ok": False, "error": ERR_LOGIN}
        elif op == "logout":
            return _json({"ok": True}) + b"\n", True
        elif not self.logged_in:
            reply = {"ok": False, "error": ERR_NOT_LOGGED_IN}
        elif op == "getConfig" and req.get("command") == 1537:
            reply = {"ok": True, "data": tvt_config(self.d)}
        elif op == "transparentConfig":
            reply = {"ok": True, "output": '<?xml version="1.0"?><response status="success"/>'}
        elif op == "upgradeIPC":
            reply = {"ok": True}
        elif op == "upgradeState":
            reply = {"ok": True, "state": 1, "progress": 100}
        else:
            reply = {"ok": False, "error": ERR_UNKNOWN}
        return _json(reply) + b"\n", False


def cellinx_camera(d):
    return _json({"op": "cellinx.camera", "name": d.name, "mac": d.mac, "ip": d.ip, "netmask": d.netmask,
                  "gateway": d.gateway, "dns": d.dns, "dnsServer": d.dns_server, "addressMode": d.addr_mode,
                  "mode": d.mode, "port": d.port, "flags": d.flags, "text1": d.texts[0], "text2": d.texts[1],
                  "text3": d.texts[2], "number1": d.numbers[0], "number2": d.numbers[1]})


def cellinx_answers(data, cameras_by_mac):
    """[(camera, answer bytes)] for a search on the Cellinx port; set-network is a configuration message."""
    if request_op(data)[0] == "cellinx.search":
        return [(d, cellinx_camera(d)) for d in cameras_by_mac.values()]
    return []


def cellinx_set_result(d, seq, result):
    return _json({"op": "cellinx.setNetworkResult", "seq": seq, "mac": d.mac, "result": result})
