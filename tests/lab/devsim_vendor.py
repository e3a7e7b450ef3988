"""Device side of the two vendor-library stand-ins: TVT discovery and session, Cellinx search and its answers."""
import json
import struct
import xml.etree.ElementTree as ET

import devsim_firmware as firmware

TVT_USER, TVT_PASSWORD = "admin", "admin123"
ERR_LOGIN, ERR_NOT_LOGGED_IN, ERR_UNKNOWN = 10, 11, 12
MODIFY_USER = "ModifyUser"
USER_MODIFIED, USER_NOT_MODIFIED = '<response status="success"/>', '<response status="fail"/>'
REFUSED_PREFIX = "Refuse"  # a new password starting so is refused, so that a refusal can be asked for
# the chunked firmware upgrade: op -> method of devsim_firmware.TvtUpgrade
UPGRADE_OPS = {"upgradeBegin": "begin", "upgradeChunk": "chunk", "upgradeEnd": "end", "upgradeState": "state"}
# other transparent configuration commands are answered as accepted, unread
OTHER_COMMAND_OUTPUT = '<?xml version="1.0"?><response status="success"/>'


def _json(obj):
    return json.dumps(obj, separators=(",", ":")).encode("utf-8")


def request_op(data):
    try:
        obj = json.loads(data.decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        return None, None
    return (obj.get("op"), obj) if isinstance(obj, dict) else (None, None)


def tvt_device(d):
    """The discovery answer; "version" is the recorder's firmware version (changed by an upgrade)."""
    return _json({"op": "tvt.device", "ip": d.ip, "netmask": d.netmask, "gateway": d.gateway, "mac": d.mac,
                  "dataPort": d.data_port, "httpPort": d.http_port, "version": d.firmware_version})


def tvt_config(d):
    """Network configuration block (command 1537); bytes 4..7 say whether DHCP is on."""
    buf = bytearray(296)
    struct.pack_into("<I", buf, 4, d.dhcp_word)
    return buf.hex()


def _local(tag):
    return tag.rsplit("}", 1)[-1] if isinstance(tag, str) else ""


def user_item(xml_text):
    """(well-formed, {child name: text}) of the first "item" element of a user-modification XML; names without
    namespace, CDATA read as text, an empty element as ""."""
    if not isinstance(xml_text, str):
        return False, {}
    try:
        root = ET.fromstring(xml_text)
    except (ET.ParseError, ValueError):
        return False, {}
    item = next((e for e in root.iter() if _local(e.tag) == "item"), None)
    fields = {}
    for child in item if item is not None else ():
        fields.setdefault(_local(child.tag), child.text or "")
    return True, fields


class TvtSession:
    """One JSON-lines session; answer(line) gives the answer, whether the device then hangs up, and the received
    log's "config" object for a configuration request (None for others). Nothing a session asks for changes the
    device: a user modification is answered and logged, and the login stays admin / admin123."""

    def __init__(self, device):
        self.d = device
        self.logged_in = False
        self.password = None
        self.upgrade = firmware.TvtUpgrade(device)

    def answer(self, line):
        op, req = request_op(line)
        cfg = None
        if op == "login":
            self.logged_in = req.get("user") == TVT_USER and req.get("password") == TVT_PASSWORD
            self.password = req.get("password") if self.logged_in else None
            reply = {"ok": True, "deviceName": self.d.device_name} if self.logged_in else {"ok": False, "error": ERR_LOGIN}
        elif op == "logout":
            return _json({"ok": True}) + b"\n", True, None
        elif not self.logged_in:
            reply = {"ok": False, "error": ERR_NOT_LOGGED_IN}
        elif op == "getConfig" and req.get("command") == 1537:
            reply = {"ok": True, "data": tvt_config(self.d)}
        elif op == "transparentConfig" and req.get("command") == MODIFY_USER:
            cfg = self.modify_user(req.get("xml"))
            reply = {"ok": True, "output": USER_MODIFIED if cfg["status"] == "success" else USER_NOT_MODIFIED}
        elif op == "transparentConfig":
            reply = {"ok": True, "output": OTHER_COMMAND_OUTPUT}
        elif op == "upgradeIPC":  # the single-message upgrade of earlier clients
            self.upgrade.forget()
            reply = {"ok": True}
        elif op in UPGRADE_OPS:
            reply, cfg = getattr(self.upgrade, UPGRADE_OPS[op])(req)
            if reply is None:  # upgradeState without an upgrade: as it always answered
                reply = {"ok": True, "state": 1, "progress": 100}
        else:
            reply = {"ok": False, "error": ERR_UNKNOWN}
        return _json(reply) + b"\n", False, cfg

    def modify_user(self, xml_text):
        """Accepted when the XML is well-formed, its old password is the one this session logged in with and the
        new one does not start with "Refuse"."""
        well_formed, item = user_item(xml_text)
        cfg = {"kind": "tvt-modify-user", "mac": self.d.mac, "well_formed": well_formed,
               "user_name": item.get("userName"), "old_password": item.get("oldPassword"),
               "password": item.get("password"), "mac_bind": item.get("macBindSwitch")}
        accepted = (well_formed and cfg["old_password"] == self.password and cfg["password"] is not None
                    and not cfg["password"].startswith(REFUSED_PREFIX))
        cfg["status"] = "success" if accepted else "fail"
        return cfg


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
