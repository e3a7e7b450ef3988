#!/usr/bin/python3
"""Lab tests of scoutrix-cli's bulk subcommands (assign-ip, factory-reset, set-password) against the device
simulator: what each command prints and what each simulated device received.

Run as root:  /usr/bin/python3 tests/lab/test_cli_lab.py --cli PATH [unittest options]
The program path may also come from the SCOUTRIX_CLI environment variable.
"""
import csv
import io
import ipaddress
import json
import os
import random
import shutil
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import lab  # noqa: E402

DEFAULT_CLI = os.path.join(HERE, "..", "..", "build", "tools", "scoutrix-cli")
CLI = os.environ.get("SCOUTRIX_CLI", DEFAULT_CLI)

PROGRAM = "scoutrix-cli"
USER, PASSWORD = "admin", "admin123"
LOGIN = ["--user", USER, "--password", PASSWORD]
NETMASK, GATEWAY = "255.255.0.0", "10.77.0.254"
TVT_GROUP = "234.55.55.55"
# the simulator may log a message this long after the program has exited
LOG_LAG_S = 0.5
RUN_TIMEOUT_S = 180
# how long the program is held up after each datagram it sends, in microseconds
SEND_HOLD_US = 30000

NAS_FAMILIES = ("sbcam", "nas", "mini", "iscsi")
# every family the bulk address run takes, and the message that carries each device's new address
ADDRESSED = ("qv", "ksr", "sbcam", "nas", "mini", "iscsi", "hitron", "etro", "tvt", "cellinx")
SET_KIND = {"qv": "qv-set", "ksr": "text-setstaticip", "sbcam": "nas-set", "nas": "nas-set", "mini": "nas-set",
            "iscsi": "nas-set", "hitron": "hitron-set", "etro": "etro-network", "tvt": "tvt-set",
            "cellinx": "cellinx-set"}
# what follows the address message within the same run
FOLLOW_UP = {"qv": ["qv-reboot"], "etro": ["etro-reboot"]}
HITRON_REFUSED = 1009

COLUMNS = {
    "assign-ip": ["mac", "ip", "newIp", "status"],
    "assign-ip --verify": ["mac", "ip", "newIp", "status", "verified"],
    "factory-reset": ["mac", "ip", "status"],
    "set-password": ["mac", "ip", "status"],
}

NAS_STATUS = {0: "Completed", 5: "Login failed"}  # 1 to 4: "Failed"


def predicted_assign_status(entry, password_ok=True):
    """The status assign-ip must show for a manifest device, from what the simulator says it answers."""
    family, config = entry["family"], entry.get("config") or {}
    if family in NAS_FAMILIES:
        status = config["set_status"] if password_ok else 5
        return NAS_STATUS.get(status, "Failed")
    if family in ("hitron", "rkhd16"):
        return "Failed" if config["set_answer"] == HITRON_REFUSED else "Completed"
    if family == "etro":
        return "Completed - Camera will be rebooted" if password_ok else "Login failed"
    if family == "cellinx":
        return "Completed" if password_ok else "Failed"
    return "Completed"  # qv, ksr, tvt: sent is done


def is_success(status):
    return status in ("Completed", "Completed - Camera will be rebooted")


def consecutive(start, count):
    first = ipaddress.IPv4Address(start)
    return [str(first + k) for k in range(count)]


def parse_output(text, fmt, columns):
    """The records a run printed, as dicts of the column names ("verified" as a bool); raises AssertionError when
    the text is not well-formed in its format."""
    if fmt == "json":
        records = json.loads(text)
        assert isinstance(records, list), "not a JSON array"
        for record in records:
            assert sorted(record) == sorted(columns), "keys %s, wanted %s" % (sorted(record), sorted(columns))
        return records
    if fmt == "csv":
        rows = list(csv.reader(io.StringIO(text)))
        assert rows and rows[0] == columns, "csv header %r" % (rows[0] if rows else None)
        records = [dict(zip(columns, row)) for row in rows[1:]]
        assert all(len(row) == len(columns) for row in rows[1:]), "csv row of another width"
    else:
        lines = text.splitlines()
        assert lines and lines[0].split() == columns, "table header %r" % (lines[0] if lines else None)
        starts, at = [], 0
        for name in columns:
            at = lines[0].index(name, at)
            starts.append(at)
            at += len(name)
        records = []
        for line in lines[1:]:
            for start in starts[1:]:
                assert line[start - 2:start] == "  ", "cell not aligned under its header: %r" % line
            bounds = zip(starts, starts[1:] + [None])
            records.append({name: line[a:b].strip() for name, (a, b) in zip(columns, bounds)})
    for record in records:
        if "verified" in record:
            assert record["verified"] in ("true", "false"), "verified %r" % record["verified"]
            record["verified"] = record["verified"] == "true"
    return records


class Run:
    """One finished scoutrix-cli run: its process, its parsed records (None unless it exited 0 or 1) and the
    received-log entries that came in from its start until LOG_LAG_S after its end."""

    def __init__(self, proc, records, entries):
        self.proc, self.records, self.entries = proc, records, entries

    @property
    def configs(self):
        return [e for e in self.entries if "config" in e]

    def configs_for(self, mac):
        return [e for e in self.configs if e["config"]["mac"].upper() == mac.upper()]

    def kinds_for(self, mac):
        return [e["config"]["kind"] for e in self.configs_for(mac)]

    def by_mac(self):
        return {r["mac"]: r for r in self.records}

    def describe(self):
        return "exit %d\nstdout:\n%s\nstderr:\n%s" % (self.proc.returncode, self.proc.stdout[-3000:],
                                                      self.proc.stderr[-2000:])


def run_cli(L, command, *args, fmt="json", env=None, columns=None, wrapper=()):
    """Runs the program on the lab's workstation side (under wrapper, a command prefix, if any)."""
    before = len(L.received())
    proc = L.run([*wrapper, CLI, command, *args, "--format", fmt], timeout=RUN_TIMEOUT_S, env=env)
    time.sleep(LOG_LAG_S)
    entries = L.received()[before:]
    records = None
    if proc.returncode in (0, 1):
        records = parse_output(proc.stdout, fmt, columns or COLUMNS[command])
    return Run(proc, records, entries)


_labs = {}


def shared_lab(args):
    """One lab per set of arguments for the whole module: classes with the same arguments share it."""
    key = json.dumps(args, sort_keys=True)
    if key not in _labs:
        made = lab.Lab(**args)
        _labs[key] = made.__enter__()
        unittest.addModuleCleanup(made.__exit__, None, None, None)
    return _labs[key]


# Seven devices of every family the address run takes (every NAS status, every Hitron answer, every reset
# answer), plus recorders and ONVIF cameras that it refuses; nothing moves
STILL_LAB = {"per_family": 7, "families": list(ADDRESSED) + ["krx", "onvif"]}
# devices that take the address they are given
MOVING_LAB = {"per_family": 6, "families": list(ADDRESSED), "move_on_set": True}


class LabCase(unittest.TestCase):
    lab_args = STILL_LAB
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.L = shared_lab(cls.lab_args)
        cls.manifest = cls.L.manifest
        cls.by_mac = {e["mac"].upper(): e for e in cls.manifest}

    @classmethod
    def family(cls, name):
        return [e for e in cls.manifest if e["family"] == name]

    @classmethod
    def mac(cls, family, index):
        return cls.family(family)[index]["mac"]

    @classmethod
    def assign(cls, start, macs, *extra, fmt="json", login=LOGIN, env=None, verify=False, wrapper=()):
        args = ["--interface", cls.L.iface, *login, "--netmask", NETMASK, "--gateway", GATEWAY]
        args += ["--start", start] if start else []
        args += ["--verify"] if verify else []
        columns = COLUMNS["assign-ip --verify" if verify else "assign-ip"]
        return run_cli(cls.L, "assign-ip", *args, *extra, *macs, fmt=fmt, env=env, columns=columns, wrapper=wrapper)

    def assertRan(self, run, macs, exit_status):
        """The run exited so and printed one record per MAC, in the order given."""
        self.assertEqual(run.proc.returncode, exit_status, run.describe())
        self.assertEqual([r["mac"] for r in run.records], [m.upper() for m in macs], run.describe())

    def assertStatuses(self, run, wanted):
        got = {mac: run.by_mac()[mac.upper()]["status"] for mac in wanted}
        self.assertEqual(got, wanted, run.describe())

    def address_problems(self, run, new_ip):
        """Where the address messages of a run differ from what each device (new address by MAC) must get: one
        message of its family with its new address."""
        problems = []
        for mac, ip in new_ip.items():
            entry = self.by_mac[mac.upper()]
            sets = [e for e in run.configs_for(mac) if e["config"]["kind"] == SET_KIND[entry["family"]]]
            problems += (address_message_problems(entry, ip, sets[0]) if len(sets) == 1
                         else ["%s %s: %d address messages" % (entry["family"], mac, len(sets))])
        return problems

    def assertNothingSent(self, run, problems):
        self.assertEqual(run.proc.returncode, 2, run.describe())
        self.assertEqual(run.proc.stdout, "")
        lines = run.proc.stderr.splitlines()
        self.assertTrue(all(line.startswith(PROGRAM + ": ") for line in lines), run.proc.stderr)
        self.assertEqual([line[len(PROGRAM) + 2:].strip() for line in lines], problems)
        self.assertEqual([e["config"] for e in run.configs], [], "configuration reached a device")


def address_message_problems(entry, new_ip, message, password=PASSWORD):
    """Where the log entry of a device's address message differs from what assign-ip must send it."""
    family, config = entry["family"], message["config"]
    expected = {"kind": SET_KIND[family]}
    if family == "qv":
        expected.update(ip=new_ip, netmask=NETMASK, gateway=GATEWAY, mode="S", checksum_ok=True)
    elif family == "ksr":
        fields = config.get("fields", {})
        with_login = entry["expected"]["hasNonce"]
        config = dict(config, ipaddress=fields.get("ipaddress"), netmask=fields.get("netmask"),
                      gateway=fields.get("gateway"), login=(fields.get("user"), fields.get("pass")))
        expected.update(ipaddress=new_ip, netmask=NETMASK, gateway=GATEWAY,
                        login=(USER, password) if with_login else (None, None))
    elif family in NAS_FAMILIES:
        expected.update(ip=new_ip, netmask=NETMASK, gateway=GATEWAY, dhcp=0, user=USER, password_ok=True,
                        tail_matches_reply=True, status=entry["config"]["set_status"])
    elif family == "hitron":
        expected.update(ip=new_ip, netmask=NETMASK, gateway=GATEWAY)
    elif family == "etro":
        expected["query"] = [["dhcp", "off"], ["ip", new_ip], ["netmask", NETMASK], ["gateway", GATEWAY],
                             ["dns1", entry["expected"]["dns"]]]
    elif family == "tvt":
        config = dict(config, dst=message["dst"])
        expected.update(ip=new_ip, netmask=NETMASK, gateway=GATEWAY, command=3, password=password, dhcp_digit="",
                        dst=TVT_GROUP)
    elif family == "cellinx":
        expected.update(ip=new_ip, netmask=NETMASK, gateway=GATEWAY, address_mode=1, root_id=USER,
                        root_password=password, result=0)
    return ["%s %s: %s is %r, wanted %r" % (family, entry["mac"], key, config.get(key, "<missing>"), value)
            for key, value in expected.items() if config.get(key, "<missing>") != value]


class AssignLabTest(LabCase):
    start = "10.77.20.1"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # every device the run takes, in an order unlike the lab's, so that the addresses follow the command line
        cls.named = [e["mac"] for e in cls.manifest if e["family"] in ADDRESSED]
        random.Random(5).shuffle(cls.named)
        cls.new_ip = dict(zip(cls.named, consecutive(cls.start, len(cls.named))))
        cls.mixed = cls.assign(cls.start, cls.named)

    def test_mixed_run_statuses_and_addresses(self):
        run = self.mixed
        self.assertRan(run, self.named, 1)
        problems = []
        for mac in self.named:
            entry, record = self.by_mac[mac], run.by_mac()[mac]
            wanted = {"ip": entry["ip"], "newIp": self.new_ip[mac], "status": predicted_assign_status(entry)}
            got = {key: record[key] for key in wanted}
            if got != wanted:
                problems.append("%s %s: %s, wanted %s" % (entry["family"], mac, got, wanted))
        self.assertEqual(problems, [], "\n".join(problems))
        # every outcome the families can report occurs in this lab
        self.assertEqual({r["status"] for r in run.records},
                         {"Completed", "Failed", "Login failed", "Completed - Camera will be rebooted"})

    def test_mixed_run_messages(self):
        run = self.mixed
        self.assertEqual(run.proc.returncode, 1, run.describe())
        for family in ADDRESSED:
            with self.subTest(family=family):
                problems = self.address_problems(run, {e["mac"]: self.new_ip[e["mac"]] for e in self.family(family)})
                self.assertEqual(problems, [], "\n".join(problems))
        with self.subTest("devices not named get nothing"):
            self.assertEqual({e["config"]["mac"].upper() for e in run.configs} - set(self.named), set())

    def test_follow_up_messages(self):
        """The QV reboot frame and the Etrovision reboot page come after the address message, once, also in a
        run whose every device is done as soon as it was asked."""
        macs = [self.mac("qv", 1), self.mac("etro", 3), self.mac("etro", 4), self.mac("tvt", 2)]
        run = self.assign("10.77.29.1", macs)
        self.assertRan(run, macs, 0)
        for family, follow_up in FOLLOW_UP.items():
            with self.subTest(family=family):
                kinds = {m: run.kinds_for(m) for m in macs if self.by_mac[m]["family"] == family}
                self.assertEqual(kinds, dict.fromkeys(kinds, [SET_KIND[family]] + follow_up))

    def test_all_good_subset_exits_zero(self):
        """One device of every family whose run succeeds; a Not found MAC alone turns the exit status to 1 and
        takes no address of the range."""
        # the Hitron camera answers by broadcast: test_answers_arriving_while_sending covers unicast answers
        good = [e["mac"] for e in self.manifest if e["family"] in ADDRESSED and is_success(predicted_assign_status(e))
                and (e["family"] != "hitron" or e["answers"] == "broadcast")]
        picked = []
        for family in ADDRESSED:
            picked += [m for m in good if self.by_mac[m]["family"] == family][:1]
        missing = "02:00:5E:10:00:01"
        rows = [
            ("all succeed", picked, "10.77.21.1", 0),
            ("one not found", picked[:3] + [missing] + picked[3:6], "10.77.22.1", 1),
        ]
        for label, macs, start, exit_status in rows:
            with self.subTest(label):
                run = self.assign(start, macs)
                self.assertRan(run, macs, exit_status)
                found = [m for m in macs if m != missing]
                new_ip = dict(zip(found, consecutive(start, len(found))))
                wanted = {m: (new_ip[m], predicted_assign_status(self.by_mac[m])) for m in found}
                wanted.update({missing: ("", "Not found")} if missing in macs else {})
                got = {m: (r["newIp"], r["status"]) for m, r in run.by_mac().items()}
                self.assertEqual(got, wanted)
                if missing in macs:
                    self.assertEqual(run.by_mac()[missing]["ip"], "")
                problems = self.address_problems(run, new_ip)
                self.assertEqual(problems, [], "\n".join(problems))

    @unittest.skipUnless(shutil.which("strace"), "needs strace")
    def test_answers_arriving_while_sending(self):
        """A device may answer before the program is done with the socket it sent from (a busy workstation,
        here the program held up for a moment after each datagram it sends): the answer still counts, whether
        it comes by unicast or by broadcast."""
        picks = [("hitron", 0), ("hitron", 2), ("hitron", 1), ("hitron", 3), ("nas", 0), ("sbcam", 1)]
        macs = [self.mac(f, i) for f, i in picks]
        held = ["strace", "-f", "-o", "/dev/null", "-e", "trace=sendmsg,sendto",
                "-e", "inject=sendmsg,sendto:delay_exit=%d" % SEND_HOLD_US]
        run = self.assign("10.77.28.1", macs, wrapper=held)
        self.assertIsNotNone(run.records, run.describe())
        got = {"%s %d (answers by %s)" % (f, i, self.family(f)[i]["answers"]): run.by_mac()[m]["status"]
               for (f, i), m in zip(picks, macs)}
        self.assertEqual(got, dict.fromkeys(got, "Completed"))
        self.assertEqual([len(run.configs_for(m)) for m in macs], [1] * len(macs))
        self.assertRan(run, macs, 0)

    def test_wrong_password(self):
        """Login failed where the family says so (NAS answer status 5, Etrovision 401); the Cellinx camera's
        refusal is a plain failure."""
        picks = [("sbcam", 0), ("nas", 0), ("mini", 1), ("iscsi", 1), ("etro", 0), ("etro", 1), ("cellinx", 0)]
        macs = [self.mac(f, i) for f, i in picks]
        run = self.assign("10.77.23.1", macs, login=["--user", USER, "--password", "wrong-pw"])
        self.assertRan(run, macs, 1)
        self.assertStatuses(run, {m: predicted_assign_status(self.by_mac[m], password_ok=False) for m in macs})
        for mac in macs:
            family = self.by_mac[mac]["family"]
            with self.subTest(family=family, mac=mac):
                configs = [e["config"] for e in run.configs_for(mac)]
                if family in NAS_FAMILIES:
                    self.assertEqual([(c["kind"], c["password_ok"], c["status"]) for c in configs],
                                     [("nas-set", False, 5)])
                elif family == "etro":
                    # the page refused every try: asked, but nothing accepted and no reboot
                    self.assertEqual(configs, [])
                    asked = [e for e in run.entries if e["proto"] == "http" and e["mac"].upper() == mac]
                    self.assertTrue(asked and all(e["path"].startswith("/config/network.cgi?") for e in asked), asked)
                else:
                    self.assertEqual([(c["kind"], c["root_password"], c["result"]) for c in configs],
                                     [("cellinx-set", "wrong-pw", 7)])

    def test_secrets_from_environment(self):
        """SCOUTRIX_PASSWORD stands in for --password; --password wins over it."""
        rows = [
            ("environment only", ["--user", USER], {"SCOUTRIX_PASSWORD": PASSWORD}, True),
            ("option wins", LOGIN, {"SCOUTRIX_PASSWORD": "wrong-pw"}, True),
            ("wrong in the environment", ["--user", USER], {"SCOUTRIX_PASSWORD": "wrong-pw"}, False),
        ]
        macs = [self.mac("nas", 2), self.mac("cellinx", 2)]
        for k, (label, login, env, password_ok) in enumerate(rows):
            with self.subTest(label):
                run = self.assign("10.77.24.%d" % (1 + 10 * k), macs, login=login, env=env)
                self.assertRan(run, macs, 0 if password_ok else 1)
                self.assertStatuses(run, {m: predicted_assign_status(self.by_mac[m], password_ok) for m in macs})
                nas, cellinx = (run.configs_for(m) for m in macs)
                self.assertEqual([c["config"]["password_ok"] for c in nas], [password_ok])
                self.assertEqual([c["config"]["root_password"] for c in cellinx],
                                 [PASSWORD if password_ok else "wrong-pw"])

    def test_plan_gives_each_device_its_address(self):
        """Header line, dashes, lower case, CRLF line ends; a planned device not named gets nothing."""
        macs = [self.mac(f, i) for f, i in (("qv", 2), ("sbcam", 0), ("hitron", 1), ("tvt", 3), ("ksr", 1))]
        planned = {macs[0]: "10.77.25.40", macs[1]: "10.77.25.7", macs[2]: "10.77.26.3",
                   macs[3]: "10.77.25.200", macs[4]: "10.77.25.8"}
        not_named = self.mac("nas", 3)
        lines = ["MAC,IP"] + ["%s,%s" % (mac.lower().replace(":", "-"), ip) for mac, ip in reversed(planned.items())]
        lines.insert(3, "%s,10.77.25.99" % not_named.lower())
        with tempfile.TemporaryDirectory() as tmp:
            plan = os.path.join(tmp, "plan.csv")
            with open(plan, "w", newline="") as f:
                f.write("\r\n".join(lines) + "\r\n\r\n")
            run = self.assign(None, macs, "--plan", plan)
        self.assertRan(run, macs, 0)
        self.assertEqual({m: r["newIp"] for m, r in run.by_mac().items()}, planned)
        problems = self.address_problems(run, planned)
        self.assertEqual(problems, [], "\n".join(problems))
        self.assertEqual(run.configs_for(not_named), [])

    def test_input_errors_send_nothing(self):
        qv, sbcam, nas, tvt = (self.mac(f, 4) for f in ("qv", "sbcam", "nas", "tvt"))
        iface = ["--interface", self.L.iface]
        net = ["--netmask", NETMASK, "--gateway", GATEWAY]
        krx, onvif = self.family("krx")[0], self.family("onvif")[0]
        with tempfile.TemporaryDirectory() as tmp:
            def plan(*lines):
                path = os.path.join(tmp, "plan%d.csv" % len(os.listdir(tmp)))
                with open(path, "w") as f:
                    f.write("\n".join(lines) + "\n")
                return ["--plan", path]
            rows = [
                ("no interface", [*LOGIN, *net, "--start", "10.77.27.1", qv],
                 ["--interface is required"]),
                ("bad MAC", [*iface, *LOGIN, *net, "--start", "10.77.27.1", qv, "00:1C:27:01:00"],
                 ['"00:1C:27:01:00" is not a MAC address (six hexadecimal pairs joined by ":" or "-")']),
                ("no start", [*iface, *LOGIN, *net, qv], ["--start (or --plan) is required"]),
                ("MAC given twice", [*iface, *LOGIN, *net, "--start", "10.77.27.1", qv, qv.lower().replace(":", "-")],
                 ["MAC %s is given twice" % qv]),
                ("range longer than the devices", [*iface, *LOGIN, *net, "--start", "10.77.27.1",
                                                   "--end", "10.77.27.4", qv, sbcam, nas],
                 ["IP range is different from number of devices selected"]),
                ("range across a third octet", [*iface, *LOGIN, *net, "--start", "10.77.27.1",
                                                "--end", "10.77.28.3", qv, sbcam, nas],
                 ["Configured IP range : 10.77.27.1 - 10.77.28.3"]),
                ("start past .255", [*iface, *LOGIN, *net, "--start", "10.77.27.254", qv, sbcam, nas],
                 ["Configured End IP: (past .255)"]),
                ("bad netmask", [*iface, *LOGIN, "--netmask", "255.255.256.0", "--gateway", GATEWAY,
                                 "--start", "10.77.27.1", qv, sbcam],
                 ["Netmask: 255.255.256.0"]),
                ("recorder among the devices", [*iface, *LOGIN, *net, "--start", "10.77.27.1", qv, krx["mac"], nas],
                 ["not supported for bulk IP assignment: %s (%s)" % (krx["expected"]["name"], krx["mac"])]),
                ("ONVIF camera among the devices", [*iface, *LOGIN, *net, "--start", "10.77.27.1", qv, onvif["mac"]],
                 ["not supported for bulk IP assignment: %s (%s)" % (onvif["expected"]["name"], onvif["mac"])]),
                ("device left out of the plan", [*iface, *LOGIN, *net, *plan("MAC,IP", qv + ",10.77.27.1"), qv, tvt],
                 ["Not in the plan: " + tvt]),
                ("address planned twice", [*iface, *LOGIN, *net,
                                           *plan(qv + ",10.77.27.1", tvt + ",10.77.27.2", nas + ",10.77.27.1"),
                                           qv, tvt, nas],
                 ["Plan line 3: address planned twice: 10.77.27.1"]),
                ("bad plan line", [*iface, *LOGIN, *net, *plan("MAC,IP", qv + ";10.77.27.1", tvt + ",10.77.27.2"),
                                   qv, tvt],
                 ["Plan line 2: not MAC,IP: %s;10.77.27.1" % qv, "Not in the plan: " + qv]),
            ]
            for label, args, problems in rows:
                with self.subTest(label):
                    run = run_cli(self.L, "assign-ip", *args)
                    self.assertNothingSent(run, problems)

    def test_neighbour_table_conflicts(self):
        """An address the workstation's neighbour table holds is refused; a longer address that starts with the
        asked one (.10 listed, .1 asked) is no conflict."""
        ksr, nas, tvt, qv = (self.mac(f, 5) for f in ("ksr", "nas", "tvt", "qv"))
        # the text camera also answers on an address it was given; the workstation then talks to it there
        taken = self.assign("10.77.40.10", [ksr])
        self.assertEqual(taken.proc.returncode, 0, taken.describe())
        self.assertEqual([c["config"].get("took") for c in taken.configs_for(ksr)], ["10.77.40.10"])
        reach = self.L.run(["/usr/bin/python3", "-c",
                            "import socket; socket.create_connection(('10.77.40.10', 80), 10).close()"])
        self.assertEqual(reach.returncode, 0, reach.stderr)
        table = self.L.run(["ip", "neigh", "show", "dev", self.L.iface]).stdout.split("\n")
        self.assertTrue([line for line in table if line.startswith("10.77.40.10 ")], table)
        self.assertFalse([line for line in table if line.startswith("10.77.40.1 ")], table)

        rows = [
            ("the listed address", "10.77.40.10", [nas], ["Conflict IP: 10.77.40.10"]),
            ("a range over it", "10.77.40.8", [nas, tvt, qv, self.mac("nas", 6)], ["Conflict IP: 10.77.40.10"]),
            ("a shorter address", "10.77.40.1", [nas], None),
        ]
        for label, start, macs, problems in rows:
            with self.subTest(label):
                run = self.assign(start, macs)
                if problems:
                    self.assertNothingSent(run, problems)
                else:
                    self.assertRan(run, macs, 0)
                    self.assertEqual([c["config"]["ip"] for c in run.configs_for(nas)], [start])

    def test_output_formats(self):
        """The same run in every format: the same records; json keys, csv header and table columns as named."""
        macs = [self.mac("etro", 2), "02:00:5E:10:00:02", self.mac("sbcam", 3)]
        seen = {}
        for fmt in ("json", "csv", "table"):
            with self.subTest(fmt):
                run = self.assign("10.77.41.1", macs, fmt=fmt)
                self.assertRan(run, macs, 1)
                seen[fmt] = run.records
        self.assertEqual(seen["json"], [
            {"mac": macs[0], "ip": self.by_mac[macs[0]]["ip"], "newIp": "10.77.41.1",
             "status": "Completed - Camera will be rebooted"},
            {"mac": macs[1], "ip": "", "newIp": "", "status": "Not found"},
            {"mac": macs[2], "ip": self.by_mac[macs[2]]["ip"], "newIp": "10.77.41.2",
             "status": predicted_assign_status(self.by_mac[macs[2]])},
        ])
        self.assertEqual(seen["csv"], seen["json"])
        self.assertEqual(seen["table"], seen["json"])


class FactoryResetLabTest(LabCase):

    def reset(self, macs, fmt="json"):
        return run_cli(self.L, "factory-reset", "--interface", self.L.iface, *LOGIN, *macs, fmt=fmt)

    def test_factory_reset_per_family(self):
        sbcams = self.family("sbcam")[:3]  # reset answers OK, OK, NG
        hitrons = [e for e in self.family("hitron") if e["config"]["cgi"]][:2]
        unsupported = [self.mac(f, 0) for f in ("cellinx", "ksr", "nas", "qv", "etro")]
        rows = [
            ("mixed", [e["mac"] for e in sbcams + hitrons] + [self.mac("tvt", 0)] + unsupported, 1),
            ("Hitron alone", [hitrons[0]["mac"]], 0),
            ("TVT alone", [self.mac("tvt", 1)], 0),
        ]
        for label, macs, exit_status in rows:
            with self.subTest(label):
                run = self.reset(macs, fmt="table" if label == "mixed" else "json")
                self.assertRan(run, macs, exit_status)
                wanted, received = {}, {}
                for mac in macs:
                    entry = self.by_mac[mac]
                    family, config = entry["family"], entry.get("config") or {}
                    kinds = run.kinds_for(mac)
                    if family == "sbcam":
                        wanted[mac] = ("Completed" if config["reset_answer"] == "OK\r\n" else "Failed", ["sb-reset"])
                        port = [e["port"] for e in run.configs_for(mac)]
                        self.assertEqual(port, [config["reset"]["port"]] * len(port))
                    elif family == "hitron":
                        wanted[mac] = ("Completed", ["hitron-default"])
                    elif family == "tvt":
                        wanted[mac] = ("Completed", ["tvt-reset"])
                        self.assertEqual([e["dst"] for e in run.configs_for(mac)], [TVT_GROUP] * len(kinds))
                    else:
                        wanted[mac] = ("Not supported", [])
                    received[mac] = (run.by_mac()[mac]["status"], kinds)
                self.assertEqual(received, wanted)
                if label == "mixed":
                    self.assertEqual([c["config"]["query"] for c in run.configs if c["config"]["kind"] == "sb-reset"],
                                     [[["msubmenu", "reset"], ["action", "defaultset"], ["option", "0"]]] * 3)


class PasswordLabTest(LabCase):

    @classmethod
    def change(cls, macs, login=LOGIN, new=None, hint=None, env=None, fmt="json"):
        args = ["--interface", cls.L.iface, *login]
        args += ["--new-password", new] if new is not None else []
        args += ["--hint", hint] if hint is not None else []
        return run_cli(cls.L, "set-password", *args, *macs, fmt=fmt, env=env)

    def supported(self):
        """Two cameras that take the change over their system page (Basic and Digest login), two recorders."""
        return [e["mac"] for family in ("sbcam", "tvt") for e in self.family(family)[:2]]

    def test_password_change_outcomes(self):
        """Outcome, request and XML per device; the new password arrives as typed, the hint without the
        characters that break a URL."""
        hint = 'Desk (drawer) ?&/\\{2}[b]"q\' end'
        cleaned = "Desk drawer 2bq end"
        others = [self.mac(f, 0) for f in ("cellinx", "ksr", "nas", "hitron", "qv", "etro")]
        rows = [
            ("XML and query characters", LOGIN, "Ab1&#]]>x<y", hint, "Success", others),
            ("escapes, plus and space", LOGIN, "P%41s+s w0rd%", "", "Success", []),
            ("refused by the device", LOGIN, "Refuse-Me7", None, "Cannot change password", []),
            ("wrong current password", ["--user", USER, "--password", "wrong-pw"], "Good-Pass7", "x",
             "Invalid credential", []),
        ]
        for label, login, new, sent_hint, outcome, unsupported in rows:
            with self.subTest(label):
                macs = self.supported() + unsupported
                run = self.change(macs, login=login, new=new, hint=sent_hint)
                self.assertRan(run, macs, 1 if unsupported or outcome != "Success" else 0)
                wanted = dict.fromkeys(self.supported(), outcome)
                wanted.update(dict.fromkeys(unsupported, "Not supported"))
                self.assertStatuses(run, wanted)
                for mac in unsupported:
                    asked = [e for e in run.entries if e.get("mac", "").upper() == mac and e["proto"] == "http"]
                    self.assertEqual((run.configs_for(mac), asked), ([], []), "an unsupported device was asked")
                accepted = outcome != "Invalid credential"
                for mac in self.supported():
                    configs = [e["config"] for e in run.configs_for(mac)]
                    if not accepted:
                        self.assertEqual(configs, [])
                    elif self.by_mac[mac]["family"] == "sbcam":
                        self.assertEqual(configs, [{"kind": "sb-password", "mac": mac, "id": USER, "pass": new,
                                                    "index": "0",
                                                    "passhint": cleaned if sent_hint == hint else sent_hint or ""}])
                    else:
                        self.assertEqual(configs, [{"kind": "tvt-modify-user", "mac": mac, "well_formed": True,
                                                    "user_name": USER, "old_password": PASSWORD, "password": new,
                                                    "mac_bind": "false",
                                                    "status": "fail" if new.startswith("Refuse") else "success"}])

    def test_policy_refusal_sends_nothing(self):
        policy = ("Minimum 8 characters with at least three combinations of uppercase letters, lowercase letters, "
                  "numbers and special characters.(~'!^()_-|{};.?/)")
        rows = [
            ("seven characters of every kind", LOGIN, "Ab1-xyz", None, [policy]),
            ("two kinds", LOGIN, "abcdefg12345", None, [policy]),
            ("no new password", LOGIN, None, None, [policy]),
            ("weak password in the environment", LOGIN, None, {"SCOUTRIX_NEW_PASSWORD": "password"}, [policy]),
            ("no user", ["--password", PASSWORD], "Good-Pass7", None, ["Enter the username."]),
        ]
        for label, login, new, env, problems in rows:
            with self.subTest(label):
                macs = self.supported()
                run = self.change(macs, login=login, new=new, env=env)
                self.assertNothingSent(run, problems)
                self.assertEqual(run.entries, [], "the program reached the network")

    def test_secrets_from_environment(self):
        macs = self.supported()
        env = {"SCOUTRIX_PASSWORD": PASSWORD, "SCOUTRIX_NEW_PASSWORD": "Env&Pass#9"}
        run = self.change(macs, login=["--user", USER], env=env, fmt="csv")
        self.assertRan(run, macs, 0)
        self.assertStatuses(run, dict.fromkeys(macs, "Success"))
        sent = {e["config"]["mac"]: (e["config"].get("pass") or e["config"].get("password"),
                                     e["config"].get("old_password", PASSWORD)) for e in run.configs}
        self.assertEqual(sent, dict.fromkeys(macs, ("Env&Pass#9", PASSWORD)))


class VerifyLabTest(LabCase):
    """Devices that take the address they are given; the program rescans for them."""
    lab_args = MOVING_LAB

    def test_every_moved_device_is_verified(self):
        # the Hitron camera answers by broadcast: see AssignLabTest.test_answers_arriving_while_sending
        macs = [self.mac(f, 1 if f == "hitron" else 0) for f in ADDRESSED] + [self.mac("mini", 1), self.mac("iscsi", 1)]
        new_ip = dict(zip(macs, consecutive("10.77.30.1", len(macs))))
        run = self.assign("10.77.30.1", macs, verify=True, fmt="table")
        self.assertRan(run, macs, 0)
        self.assertEqual({m: (r["newIp"], r["status"], r["verified"]) for m, r in run.by_mac().items()},
                         {m: (new_ip[m], predicted_assign_status(self.by_mac[m]), True) for m in macs})
        moved = {m: [c["config"].get("moved_to") for c in run.configs_for(m)
                     if c["config"]["kind"] == SET_KIND[self.by_mac[m]["family"]]] for m in macs}
        self.assertEqual(moved, {m: [new_ip[m]] for m in macs})

    def test_devices_not_at_their_new_address_are_not_verified(self):
        """Declined (Hitron 1009), failed (NAS status 3 and 5) and acknowledged but never taken (an address the
        devices cannot hold) stay unverified; a device that moved beside them is verified."""
        hitron, sbcam_failed, sbcam_login = self.mac("hitron", 5), self.mac("sbcam", 2), self.mac("sbcam", 5)
        qv, tvt = self.mac("qv", 1), self.mac("tvt", 1)
        planned = {hitron: "10.77.31.1", sbcam_failed: "10.77.31.2", sbcam_login: "10.77.31.3",
                   qv: "10.78.31.4", tvt: "10.77.31.5"}
        macs = list(planned)
        with tempfile.TemporaryDirectory() as tmp:
            plan = os.path.join(tmp, "plan.csv")
            with open(plan, "w") as f:
                f.write("".join("%s,%s\n" % item for item in planned.items()))
            run = self.assign(None, macs, "--plan", plan, verify=True)
        self.assertRan(run, macs, 1)
        self.assertEqual({m: (r["newIp"], r["status"], r["verified"]) for m, r in run.by_mac().items()}, {
            hitron: (planned[hitron], "Failed", False),
            sbcam_failed: (planned[sbcam_failed], "Failed", False),
            sbcam_login: (planned[sbcam_login], "Login failed", False),
            qv: (planned[qv], "Completed", False),
            tvt: (planned[tvt], "Completed", True),
        })
        moved = {m: [c["config"].get("moved_to") for c in run.configs_for(m)
                     if c["config"]["kind"] == SET_KIND[self.by_mac[m]["family"]]] for m in macs}
        self.assertEqual(moved, {hitron: [None], sbcam_failed: [None], sbcam_login: [None], qv: [None],
                                 tvt: [planned[tvt]]})


def main():
    global CLI
    argv = list(sys.argv)
    if "--cli" in argv:
        at = argv.index("--cli")
        CLI = argv[at + 1]
        del argv[at:at + 2]
    CLI = os.path.abspath(CLI)
    if not os.access(CLI, os.X_OK):
        sys.exit("scoutrix-cli not found at %s (give --cli PATH or SCOUTRIX_CLI)" % CLI)
    # the tests choose the secrets the program sees
    for name in ("SCOUTRIX_PASSWORD", "SCOUTRIX_NEW_PASSWORD"):
        os.environ.pop(name, None)
    unittest.main(argv=argv)


if __name__ == "__main__":
    main()
