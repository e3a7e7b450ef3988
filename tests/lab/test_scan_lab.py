#!/usr/bin/python3
"""Lab tests of scoutrix-scan against the device simulator.

Run as root:  /usr/bin/python3 tests/lab/test_scan_lab.py --scanner PATH [unittest options]
The scanner path may also come from the SCOUTRIX_SCAN environment variable.
"""
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import lab  # noqa: E402

DEFAULT_SCANNER = os.path.join(HERE, "..", "..", "build", "tools", "scoutrix-scan")
SCANNER = os.environ.get("SCOUTRIX_SCAN", DEFAULT_SCANNER)

DEVICE_NAMES = ["all", "qv", "kryx", "tsnas", "tsmini", "onvif"]
WORKSTATION_IP = "10.77.0.1"
BROADCAST, WSD_GROUP = "255.255.255.255", "239.255.255.250"
LOGIN = ["--user", "admin", "--password", "admin123"]

# family -> (type of its record, --devices indexes that list it)
FAMILIES = {
    "qv": ("QV", {0, 1}),
    "krx": ("RORAR", {0, 2}),
    "kvp": ("RORAR", {0, 2}),
    "ksr": ("KSR", {0, 1}),
    "sbcam": ("SB", {0, 1}),
    "nas": ("DEVE", {0, 3}),
    "mini": ("MINI", {0, 4}),
    "iscsi": ("iSCSI", {0, 3}),
    "etro": ("ETRO", {0, 1}),
    "encpsb": ("SB", {0, 1}),
    "hitron": ("HITRON", {0, 1}),
    "rkhd16": ("HITRON", {0, 2}),
    "pravis": ("PRAVIS", {0, 2}),
    "compressor": ("PRAVIS", {0, 2}),
    "onvif": ("ONVIF", {5}),
    "t112": ("PRAVIS", {5}),
    "t114": ("ONVIF", {5}),
    "tvt": ("TVT", {0, 1}),
    "cellinx": ("SB", {0, 1}),
    "dual": ("SB", {0, 1, 5}),
}

# UDP destination ports the scanner must probe for each index (vendor library stand-ins: 37600, 37601)
PROBE_PORTS = {
    0: {20000, 1000, 40013, 32154, 1089, 42221, 37600, 37601},
    1: {20000, 1000, 40013, 32154, 42221, 37600, 37601},
    2: {20000, 1000, 1089},
    3: {40013},
    4: {40013},
    5: {3702},
}

JSON_KEYS = (
    "type deviceClass name ip mac netmask gateway version uptime model status hasNonce dhcp hostAddress "
    "reservedNumber1 reservedNumber2 reservedNumber3 reservedText httpPort platform commandPort livePort "
    "audioPort downloadPort recordingPort webPort dns altDns firstVersion secondVersion pppUser pppPassword "
    "pppService ddnsEnabled ddnsProvider ddnsId ddnsPassword ddnsServer rawReply httpsEnabled audioTxPort "
    "audioRxPort videoPort controlPort ipVersion linkSpeedState registrant company contact email phone "
    "addressModeByte mtu manualDns dnsServer guestAllowed cellinxFlags cellinxMode macBytes sdkPort"
).split()

IPV4 = r"\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}"
# the simulator may log a message this long after the scanner has exited; scans in a row keep twice this apart
LOG_LAG_S = 0.3


def record_type(family, index):
    """The type the scanner shows: the dual device is a plain ONVIF sighting in an ONVIF-only scan."""
    return "ONVIF" if family == "dual" and index == 5 else FAMILIES[family][0]


def scan(L, *args, timeout=120):
    return L.run([SCANNER, *args], timeout=timeout)


def scan_json(L, index, *args):
    """(records, completed process, start time, end time) of one JSON scan of the lab's veth."""
    start = time.time()
    proc = scan(L, "--interface", L.iface, "--devices", DEVICE_NAMES[index], "--format", "json", *args)
    end = time.time()
    records = json.loads(proc.stdout) if proc.returncode == 0 else None
    return records, proc, start, end


def macs(records):
    return [r["mac"].upper() for r in records]


def manifest_macs(manifest, index):
    return {e["mac"].upper() for e in manifest if index in e["filters"]}


def ip_only(host):
    return host.split(":")[0] if re.match(IPV4, host) else host


def onvif_util_ips(stdout):
    return {m.group(1) for m in re.finditer(r"^(%s) " % IPV4, stdout, re.M)}


def nmap_wsdd_ips(stdout):
    return {m.group(1) for m in re.finditer(r"Address: https?://(%s)" % IPV4, stdout)}


def onvif_util(L, timeout=60):
    return L.run(["onvif-util", "-a"], timeout=timeout)


def nmap_wsdd(L, timeout=60):
    return L.run(["nmap", "-n", "--script", "broadcast-wsdd-discover", "-e", L.iface], timeout=timeout)


def workstation_probes(entries, start, end):
    return [e for e in entries if e.get("proto") == "udp" and start <= e["t"] <= end + LOG_LAG_S
            and e["src"].rsplit(":", 1)[0] == WORKSTATION_IP]


def bursts(times, gap=0.5):
    """Number of groups of time stamps separated by more than gap seconds."""
    times = sorted(times)
    return sum(1 for i, t in enumerate(times) if i == 0 or t - times[i - 1] > gap)


def field_mismatches(record, expected):
    return ["%s %s: expected %r, got %r" % (record.get("mac"), key, value, record.get(key, "<missing>"))
            for key, value in expected.items() if record.get(key, "<missing>") != value]


class LabCase(unittest.TestCase):
    lab_args = {}

    @classmethod
    def setUpClass(cls):
        cls._lab = lab.Lab(**cls.lab_args)
        cls.L = cls._lab.__enter__()
        cls.addClassCleanup(cls._lab.__exit__, None, None, None)
        cls.manifest = cls.L.manifest
        cls.by_mac = {e["mac"].upper(): e for e in cls.manifest}

    def assertScanned(self, proc):
        self.assertEqual(proc.returncode, 0, "scanner failed:\n" + proc.stderr[-2000:])


class DeviceFilterTest(LabCase):
    """Eight devices of every family (each variant of a family, answering by unicast and by broadcast); the
    WS-Discovery devices at indexes 2 and 5 hear probes only on the multicast group."""
    lab_args = {"per_family": 8, "onvif_multicast_only": 3}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.scans = {}
        for index in range(6):
            cls.scans[index] = scan_json(cls.L, index)
            time.sleep(2 * LOG_LAG_S)

    def records(self, index):
        records, proc, _, _ = self.scans[index]
        self.assertScanned(proc)
        return records

    def test_manifest_agrees_with_filter_table(self):
        for entry in self.manifest:
            with self.subTest(family=entry["family"], mac=entry["mac"]):
                kind, filters = FAMILIES[entry["family"]]
                self.assertEqual(set(entry["filters"]), filters)
                self.assertEqual(entry["expected"].get("type"), kind)

    def test_found_devices_per_index(self):
        for index in range(6):
            with self.subTest(devices=DEVICE_NAMES[index]):
                found = set(macs(self.records(index)))
                wanted = manifest_macs(self.manifest, index)
                missing = sorted("%s (%s)" % (m, self.by_mac[m]["family"]) for m in wanted - found)
                extra = sorted("%s (%s)" % (m, self.by_mac.get(m, {}).get("family", "?")) for m in found - wanted)
                self.assertEqual((missing, extra), ([], []), "missing / not admitted by the filter")

    def test_types_per_index(self):
        for index in range(6):
            with self.subTest(devices=DEVICE_NAMES[index]):
                wrong = ["%s %s: %s" % (r["mac"], self.by_mac[r["mac"].upper()]["family"], r["type"])
                         for r in self.records(index) if r["mac"].upper() in self.by_mac
                         and r["type"] != record_type(self.by_mac[r["mac"].upper()]["family"], index)]
                self.assertEqual(wrong, [])

    def test_expected_fields_per_index(self):
        for index in range(6):
            with self.subTest(devices=DEVICE_NAMES[index]):
                problems = []
                for record in self.records(index):
                    entry = self.by_mac.get(record["mac"].upper())
                    if entry is None:
                        continue
                    expected = entry["expected"]
                    if entry["family"] == "dual" and index == 5:
                        expected = {"type": "ONVIF", "mac": expected.get("mac", entry["mac"]), "ip": entry["ip"]}
                    problems += ["%s %s" % (entry["family"], p) for p in field_mismatches(record, expected)]
                self.assertEqual(problems, [], "\n".join(problems[:40]))

    def test_each_device_listed_once_after_three_cycles(self):
        records = self.records(0)
        listed = macs(records)
        self.assertEqual(sorted(m for m in set(listed) if listed.count(m) > 1), [])
        self.assertEqual(len(records), len(manifest_macs(self.manifest, 0)))
        self.assertEqual([r["mac"] for r in records if r["status"] != 0], [], "status kept from the first sighting")

    def test_sorted_by_mac(self):
        listed = [r["mac"] for r in self.records(0)]
        self.assertEqual(listed, sorted(listed))

    def test_probes_and_cycles_per_index(self):
        log = self.L.received()
        for index in range(6):
            with self.subTest(devices=DEVICE_NAMES[index]):
                _, proc, start, end = self.scans[index]
                probes = workstation_probes(log, start, end)
                self.assertEqual({e["port"] for e in probes}, PROBE_PORTS[index])
                cycles = 1 if index == 5 else 3
                per_port = {port: bursts(e["t"] for e in probes if e["port"] == port) for port in PROBE_PORTS[index]}
                self.assertEqual(per_port, dict.fromkeys(PROBE_PORTS[index], cycles))

    def test_multicast_only_devices_listed_once(self):
        group_only = {e["mac"].upper(): e for e in self.manifest if e.get("multicast_only")}
        self.assertEqual(sorted({e["family"] for e in group_only.values()}), ["dual", "onvif", "t112", "t114"])
        for index in (0, 5):
            with self.subTest(devices=DEVICE_NAMES[index]):
                listed = macs(self.records(index))
                wanted = {m for m, e in group_only.items() if index in e["filters"]}
                self.assertTrue(wanted)
                self.assertEqual({m: listed.count(m) for m in wanted}, dict.fromkeys(wanted, 1))
                # the others answer the broadcast and the group probe: still one row each
                self.assertEqual(sorted(m for m in set(listed) if listed.count(m) > 1), [])

    def test_onvif_probe_to_broadcast_and_group(self):
        _, _, start, end = self.scans[5]
        probes = [e for e in workstation_probes(self.L.received(), start, end) if e["port"] == 3702]
        self.assertEqual(sorted(e["dst"] for e in probes), [WSD_GROUP, BROADCAST])
        self.assertEqual(len({e["hex"] for e in probes}), 1, "one message, one message ID, to both")

    def test_onvif_sighting_keeps_vendor_record(self):
        duals = [e for e in self.manifest if e["family"] == "dual"]
        self.assertTrue(duals, "the lab has no dual device")
        for index, kind in ((0, FAMILIES["dual"][0]), (5, "ONVIF")):
            with self.subTest(devices=DEVICE_NAMES[index]):
                shown = {r["mac"].upper(): r["type"] for r in self.records(index)}
                self.assertEqual({e["mac"].upper(): shown.get(e["mac"].upper()) for e in duals},
                                 {e["mac"].upper(): kind for e in duals})


class RecorderLoginTest(LabCase):
    lab_args = {"per_family": 2, "families": ["tvt"]}

    def session_requests(self, start, end):
        """The JSON requests the recorders received over their sessions during one scan."""
        text = "".join(bytes.fromhex(e["hex"]).decode("utf-8", "replace") for e in self.L.received()
                       if e.get("proto") == "tcp" and start <= e["t"] <= end + LOG_LAG_S)
        return [json.loads(line) for line in text.splitlines() if line.strip()]

    def test_login_rows(self):
        rows = [
            ("no user", [], "expected", "none"),
            ("right password", LOGIN, "expected_with_login", "admin123"),
            ("wrong password", ["--user", "admin", "--password", "wrong"], "expected", "wrong"),
        ]
        for label, args, key, password in rows:
            with self.subTest(label):
                time.sleep(2 * LOG_LAG_S)
                records, proc, start, end = scan_json(self.L, 0, *args)
                self.assertScanned(proc)
                self.assertEqual(sorted(macs(records)), sorted(self.by_mac))
                problems = []
                for record in records:
                    entry = self.by_mac[record["mac"].upper()]
                    problems += field_mismatches(record, entry.get(key, entry["expected"]))
                self.assertEqual(problems, [], "\n".join(problems))
                if key == "expected":
                    self.assertEqual({r["name"] for r in records}, {"Quorvane"})
                requests = self.session_requests(start, end)
                logins = [r for r in requests if r.get("op") == "login"]
                logouts = [r for r in requests if r.get("op") == "logout"]
                if password == "none":
                    self.assertEqual(logins, [])
                else:
                    self.assertTrue(logins, "no login request reached the recorders")
                    self.assertEqual({r.get("password") for r in logins}, {password})
                if password == "admin123":
                    self.assertEqual(len(logouts), len(logins), "every successful login ends with one logout")


class PeerOnvifTest(LabCase):
    """Independent WS-Discovery clients see the same devices as the ONVIF-only scan."""
    lab_args = {"per_family": 2, "families": ["onvif", "t112", "t114", "dual"]}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        records, proc, _, _ = scan_json(cls.L, 5)
        cls.scanner_ips = {ip_only(r["ip"]) for r in records or []}
        cls.scanner_proc = proc

    def test_peers_find_the_scanned_devices(self):
        rows = [
            ("onvif-util -a", "onvif-util", onvif_util, onvif_util_ips),
            ("nmap broadcast-wsdd-discover", "nmap", nmap_wsdd, nmap_wsdd_ips),
        ]
        self.assertScanned(self.scanner_proc)
        wanted = {e["ip"] for e in self.manifest if 5 in e["filters"]}
        for label, program, run, parse in rows:
            with self.subTest(label):
                if shutil.which(program) is None:
                    self.skipTest("%s is not installed" % program)
                try:
                    proc = run(self.L)
                except subprocess.TimeoutExpired:
                    self.skipTest("%s did not finish within 60 s" % label)
                found = parse(proc.stdout)
                self.assertEqual(found, self.scanner_ips, "manifest has %s\n%s output:\n%s"
                                 % (sorted(wanted), label, proc.stdout[-3000:]))


class CommandLineTest(LabCase):
    lab_args = {"per_family": 2, "families": ["onvif"]}
    no_ipv4 = "sxnoip0"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # a link that is up but has no address (a veth pair: not every kernel here has the dummy driver)
        made = cls.L.run(["sh", "-c", "ip link add {0} type veth peer name {0}p && ip link set {0} up "
                          "&& ip link set {0}p up".format(cls.no_ipv4)])
        if made.returncode != 0:
            raise RuntimeError("cannot create a link without address: " + made.stderr)

    def test_interface_errors(self):
        for label, name in (("unknown interface", "sxnosuch0"), ("no IPv4 address", self.no_ipv4)):
            with self.subTest(label):
                proc = scan(self.L, "--interface", name, "--format", "json")
                self.assertEqual(proc.returncode, 2)
                self.assertEqual(proc.stdout, "")
                self.assertEqual(len(proc.stderr.splitlines()), 1, "stderr:\n" + proc.stderr)

    def test_no_device_of_the_category(self):
        records, proc, _, _ = scan_json(self.L, 1)
        self.assertScanned(proc)
        self.assertEqual(records, [])

    def test_list_interfaces(self):
        proc = scan(self.L, "--list-interfaces")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(proc.stdout.splitlines(), [self.L.iface])

    def test_default_interface_is_the_lab_veth(self):
        proc = scan(self.L, "--devices", "onvif", "--format", "json")
        self.assertScanned(proc)
        self.assertEqual(sorted(macs(json.loads(proc.stdout))), sorted(manifest_macs(self.manifest, 5)))

    def test_json_keys(self):
        records, proc, _, _ = scan_json(self.L, 5)
        self.assertScanned(proc)
        self.assertTrue(records)
        for record in records:
            self.assertEqual(sorted(record), sorted(JSON_KEYS))

    def test_text_formats_one_line_per_device(self):
        wanted = sorted(manifest_macs(self.manifest, 5))
        for fmt in ("csv", "table"):
            with self.subTest(fmt):
                proc = scan(self.L, "--interface", self.L.iface, "--devices", "onvif", "--format", fmt)
                self.assertScanned(proc)
                lines = [line for line in proc.stdout.splitlines() if line.strip()]
                self.assertEqual(len(lines), len(wanted) + 1, proc.stdout)
                if fmt == "csv":
                    rows = list(csv.reader(io.StringIO(proc.stdout)))
                    self.assertEqual(rows[0], JSON_KEYS)
                    column = rows[0].index("mac")
                    self.assertEqual(sorted(row[column].upper() for row in rows[1:]), wanted)
                else:
                    self.assertEqual(sorted(m for line in lines[1:] for m in wanted if m in line.upper()), wanted)


def main():
    global SCANNER
    argv = list(sys.argv)
    if "--scanner" in argv:
        at = argv.index("--scanner")
        SCANNER = argv[at + 1]
        del argv[at:at + 2]
    SCANNER = os.path.abspath(SCANNER)
    if not os.access(SCANNER, os.X_OK):
        sys.exit("scoutrix-scan not found at %s (give --scanner PATH or SCOUTRIX_SCAN)" % SCANNER)
    unittest.main(argv=argv)


if __name__ == "__main__":
    main()
