#!/usr/bin/python3
"""Lab tests of `scoutrix-cli upgrade` against the device simulator: what the command prints for every device and
what each simulated device received (the file's bytes, the form it came in, the requests around it).

Run as root:  /usr/bin/python3 tests/lab/test_upgrade_lab.py --cli PATH [unittest options]
The program path may also come from the SCOUTRIX_CLI environment variable.

The slow upgrades (an SB application update needs eleven progress polls six seconds apart; a QV camera that never
answers its upload is given up after the upload's time limit) run at once, each in a lab of its own, so that the
whole file takes about as long as the slowest of them.
"""
import base64
import concurrent.futures
import csv
import hashlib
import io
import json
import math
import os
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
WRONG_PASSWORD = "not-the-password"
COLUMNS = ["mac", "ip", "status", "version"]
UNKNOWN_MAC = "02:5C:00:00:00:99"
# the simulator may log a request this long after the program has exited
LOG_LAG_S = 0.5
# far above the slowest run (about 80 s); only there so that a hung program cannot hang the suite
RUN_TIMEOUT_S = 600

# the firmware files: kind -> (file name, size in bytes, version the device reports once it has taken the file)
FILES = {
    "kernel": ("QVCAM_Kernel_V1.2.3.4.rom", 300001, "1.2.3.4"),
    "server": ("QVCAM_Server_V5.6.7.8.rom", 200003, "5.6.7.8"),
    "ksr": ("KSRCAM_V2.10.0012.qv", 150007, "2.10.0012"),
    "sb-app": ("SBCAM_EN_3.1.22_1205.img", 180011, "3.1.22_1205"),
    "sb-code": ("SBCAM_3.1.23_1206.img", 170013, "3.1.23_1206"),
    # the recorder's discovery record carries no version: it is found again with the one it always shows
    "tvt": ("TVT_NVR_IPC_4.1.2_x.tar", 5 * 65536 + 1234, None),
}
FAMILY_OF_KIND = {"kernel": "qv", "server": "qv", "ksr": "ksr", "sb-app": "sbcam", "sb-code": "sbcam", "tvt": "tvt"}
UPLOAD_KIND = {"kernel": "qv-upload", "server": "qv-upload", "ksr": "ksr-upload", "sb-app": "sb-app-upload",
               "sb-code": "sb-code-upload", "tvt": "tvt-upgrade"}
QV_BOUNDARY = {"kernel": "----WebKitFormBoundary2UgXiY19wHjHLp9u", "server": "----WebKitFormBoundarye3lDzQECAFP7NTuf"}
TVT_MAX_CHUNK = 65536

# what an SB camera's progress page answers, poll by poll, after it took the file
PROGRESS = {
    "sb-app": ["1/0", "1/25", "1/50", "1/75", "1/100", "2/0", "2/25", "2/50", "2/75", "2/100", "0/0"],
    "sb-code": ["status=1&percent=0", "status=50&percent=0", "status=50&percent=25", "status=50&percent=50",
                "status=50&percent=75", "status=100&percent=100"],
}
STUCK_PROGRESS = {"sb-app": "1/10", "sb-code": "status=50&percent=10"}

# more recorders than the workstation has cores, so that upgrades that wait for each other show; capped so that
# the 300 ms between two devices' starts stays well inside one recorder's upgrade
RECORDERS = max(3, (os.cpu_count() or 1) + 1)
RECORDERS_CAP = 16


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def parse_output(text, fmt):
    """The records a run printed, as dicts of COLUMNS; raises AssertionError when the text is not well-formed."""
    if fmt == "json":
        records = json.loads(text)
        assert isinstance(records, list), "not a JSON array"
        for record in records:
            assert sorted(record) == sorted(COLUMNS), "keys %s" % sorted(record)
        return records
    if fmt == "csv":
        rows = list(csv.reader(io.StringIO(text)))
        assert rows and rows[0] == COLUMNS, "csv header %r" % (rows[0] if rows else None)
        assert all(len(row) == len(COLUMNS) for row in rows[1:]), "csv row of another width"
        return [dict(zip(COLUMNS, row)) for row in rows[1:]]
    lines = text.splitlines()
    assert lines and lines[0].split() == COLUMNS, "table header %r" % (lines[0] if lines else None)
    starts, at = [], 0
    for name in COLUMNS:
        at = lines[0].index(name, at)
        starts.append(at)
        at += len(name)
    records = []
    for line in lines[1:]:
        bounds = zip(starts, starts[1:] + [None])
        records.append({name: line[a:b].strip() for name, (a, b) in zip(COLUMNS, bounds)})
    return records


class Run:
    """One finished scoutrix-cli run: its process, its records (None when it did not exit 0 or 1 or its output
    did not parse: problem says why) and the received-log entries from its start until LOG_LAG_S after its end."""

    def __init__(self, label, macs, proc, fmt, entries):
        self.label, self.macs, self.proc, self.entries = label, macs, proc, entries
        self.records, self.problem = None, None
        if proc.returncode in (0, 1):
            try:
                self.records = parse_output(proc.stdout, fmt)
            except (AssertionError, ValueError) as e:
                self.problem = "%s output does not parse: %s" % (fmt, e)

    def configs_for(self, mac, kind=None):
        """The config objects the simulator logged for the device, in the order received."""
        return [e["config"] for e in self.entries if "config" in e and e["config"]["mac"].upper() == mac.upper()
                and (kind is None or e["config"]["kind"] == kind)]

    def entries_for(self, mac, kind):
        return [e for e in self.entries if "config" in e and e["config"]["mac"].upper() == mac.upper()
                and e["config"]["kind"] == kind]

    def by_mac(self):
        return {r["mac"]: r for r in self.records or []}

    def describe(self):
        return "%s: exit %d\nstdout:\n%s\nstderr:\n%s" % (self.label, self.proc.returncode, self.proc.stdout[-3000:],
                                                          self.proc.stderr[-2000:])


def upgrade(L, label, path, macs, login=("--password", PASSWORD), fmt="json", env=None, file_option=True):
    before = len(L.received())
    args = [CLI, "upgrade", "--interface", L.iface, "--user", USER, *login, "--format", fmt]
    args += ["--file", path] if file_option else []
    proc = L.run(args + list(macs), timeout=RUN_TIMEOUT_S, env=env)
    time.sleep(LOG_LAG_S)
    return Run(label, list(macs), proc, fmt, L.received()[before:])


# the labs, each run in a thread of its own; a scenario returns its manifest and its runs by label

def family(manifest, name):
    return [e for e in manifest if e["family"] == name]


def qv_server_scenario(files):
    """Four QV cameras (the fourth never answers its upload), a text camera that cannot take the file and a MAC no
    device has, in one run of the server image."""
    with lab.Lab(per_family=4, families=["qv", "ksr"]) as L:
        qv, ksr = family(L.manifest, "qv"), family(L.manifest, "ksr")
        macs = [e["mac"] for e in qv] + [ksr[0]["mac"], UNKNOWN_MAC]
        return L.manifest, {"server": upgrade(L, "server", files["server"], macs)}


def sb_scenario(kind):
    """Four SB cameras: every Digest challenge variant of the code form, the fourth never finishing."""
    def scenario(files):
        with lab.Lab(per_family=4, families=["sbcam"]) as L:
            macs = [e["mac"] for e in L.manifest]
            return L.manifest, {kind: upgrade(L, kind, files[kind], macs)}
    return scenario


def short_scenario(files):
    """Everything quick, one run after another in one lab: the input errors, the kernel image, the text cameras,
    the recorders, and every family with a wrong password."""
    recorders = min(RECORDERS, RECORDERS_CAP)
    with lab.Lab(per_family=recorders, families=["qv", "ksr", "sbcam", "tvt"]) as L:
        m = L.manifest
        qv, ksr, sb, tvt = ([e["mac"] for e in family(m, f)] for f in ("qv", "ksr", "sbcam", "tvt"))
        runs = {}
        for label, given, path in usage_cases(files):
            runs[label] = upgrade(L, label, path, [qv[0]], file_option=given)
        runs["kernel"] = upgrade(L, "kernel", files["kernel"], qv[:2])
        runs["ksr"] = upgrade(L, "ksr", files["ksr"], ksr[:2], fmt="csv")
        runs["tvt"] = upgrade(L, "tvt", files["tvt"], tvt, login=(), env={"SCOUTRIX_PASSWORD": PASSWORD})
        wrong = ("--password", WRONG_PASSWORD)
        for kind, macs, fmt in (("kernel", qv[:2], "table"), ("ksr", ksr[:2], "json"), ("sb-code", sb[:2], "json"),
                                ("sb-app", sb[:2], "csv"), ("tvt", tvt[:2], "table")):
            runs["wrong " + kind] = upgrade(L, "wrong " + kind, files[kind], macs, login=wrong, fmt=fmt)
        return m, runs


def usage_cases(files):
    """(label, whether --file is given, path) of the runs that must stop before anything is sent."""
    d = files["dir"]
    return [
        ("usage: no --file", False, None),
        ("usage: no such file", True, os.path.join(d, "MISSING_Kernel_V1.2.3.4.rom")),
        ("usage: a directory", True, files["directory"]),
        ("usage: .zip", True, files["zip"]),
        ("usage: upper-case .QV", True, files["upper"]),
        ("usage: .rom naming neither kernel nor server", True, files["plain rom"]),
        ("usage: no suffix", True, files["no suffix"]),
    ]


SCENARIOS = {"qv-server": qv_server_scenario, "sb-app": sb_scenario("sb-app"), "sb-code": sb_scenario("sb-code"),
             "short": short_scenario}
_files = {}
_pool = None
_futures = {}


def make_files(directory):
    files = {"dir": directory}
    for kind, (name, size, _) in FILES.items():
        files[kind] = os.path.join(directory, name)
        with open(files[kind], "wb") as f:
            f.write(os.urandom(size))
    for key, name in (("zip", "KSRCAM_V2.10.0012.zip"), ("upper", "KSRCAM_V2.10.0012.QV"),
                      ("plain rom", "QVCAM_V1.2.3.4.rom"), ("no suffix", "KSRCAM_V2")):
        files[key] = os.path.join(directory, name)
        with open(files[key], "wb") as f:
            f.write(os.urandom(4096))
    files["directory"] = os.path.join(directory, "DIR_Kernel_V1.2.3.4.rom")
    os.mkdir(files["directory"])
    return files


def setUpModule():
    global _pool
    directory = tempfile.mkdtemp(prefix="fwlab-")
    unittest.addModuleCleanup(shutil.rmtree, directory, True)
    _files.update(make_files(directory))
    _pool = concurrent.futures.ThreadPoolExecutor(max_workers=len(SCENARIOS))
    unittest.addModuleCleanup(_pool.shutdown)
    for name, scenario in SCENARIOS.items():
        _futures[name] = _pool.submit(scenario, _files)


def scenario(name):
    return _futures[name].result()


# what each device must end with

def predicted_row(kind, entry, password_ok=True):
    """(statuses allowed, version) the run of a file of this kind must print for a manifest device."""
    fam = entry["family"]
    if fam != FAMILY_OF_KIND[kind]:
        return {"Failed"}, ""
    if not password_ok:
        return {"sbcam": {"Failed login", "Bad password"}, "tvt": {"Failed login"}}.get(fam, {"Bad password"}), ""
    firmware = entry["config"]["firmware"]
    never_done = {"qv": not firmware.get("answers_upload"), "sbcam": not firmware.get("finishes"),
                  "tvt": firmware.get("fails")}.get(fam, False)
    if never_done:
        return {"Failed"}, ""
    version = FILES[kind][2]
    if version is None:
        version = entry.get("expected_with_login", entry["expected"])["version"]
    return {"Completed"}, version


def with_index(manifest):
    """The manifest with each device's index within its family."""
    seen = {}
    out = {}
    for e in manifest:
        out[e["mac"].upper()] = dict(e, index=seen.setdefault(e["family"], 0))
        seen[e["family"]] += 1
    return out


class UpgradeLabTest(unittest.TestCase):
    maxDiff = None

    def runs(self, *names):
        """(device entries by MAC, run) of every run of the scenarios named."""
        for name in names:
            manifest, runs = scenario(name)
            devices = with_index(manifest)
            for run in runs.values():
                yield devices, run

    def upgrade_runs(self, *names):
        for devices, run in self.runs(*names):
            if not run.label.startswith("usage"):
                yield devices, run

    def assertRows(self, devices, run):
        """One record per MAC in the order given, each with its device's address, the status and version its
        device must end with, and the exit status that follows."""
        self.assertIsNone(run.problem, run.problem)
        self.assertIn(run.proc.returncode, (0, 1), run.describe())
        self.assertEqual([r["mac"] for r in run.records], [m.upper() for m in run.macs], run.describe())
        kind = run.label.replace("wrong ", "")
        problems, all_completed = [], True
        for record in run.records:
            entry = devices.get(record["mac"])
            if entry is None:
                statuses, version, ip = {"Not found"}, "", ""
            else:
                statuses, version = predicted_row(kind, entry, password_ok=not run.label.startswith("wrong"))
                ip = entry["ip"]
            all_completed = all_completed and statuses == {"Completed"}
            got = (record["ip"], record["status"], record["version"])
            if record["ip"] != ip or record["status"] not in statuses or record["version"] != version:
                problems.append("%s %s: got %s, wanted (%r, one of %s, %r)" % (
                    entry["family"] if entry else "unknown", record["mac"], got, ip, sorted(statuses), version))
        self.assertEqual(problems, [], run.describe())
        self.assertEqual(run.proc.returncode, 0 if all_completed else 1, run.describe())

    # every row

    def test_rows_and_exit_status(self):
        """Every run of a file: the right devices completed with the version their file names, the others failed
        in their family's way; exit status 0 exactly when every row completed."""
        labels = set()
        for devices, run in self.upgrade_runs("short", "qv-server", "sb-app", "sb-code"):
            labels.add(run.label)
            with self.subTest(run.label):
                self.assertRows(devices, run)
        self.assertEqual(labels, set(FILES) | {"wrong " + k for k in ("kernel", "ksr", "sb-code", "sb-app", "tvt")})

    # the file reached the device whole, in its family's form

    def test_uploads_carry_the_file(self):
        """Each device of the file's family took exactly one upload: the file's name, size and SHA-256, in its
        family's form (fixed boundaries and part order for QV, the text part for text cameras, the part's own
        Content-Type for the SB application form, the Digest-answered single part for the SB code form, chunks of at
        most 64 KiB for recorders)."""
        for devices, run in self.upgrade_runs("short", "qv-server", "sb-app", "sb-code"):
            if run.label.startswith("wrong"):
                continue
            kind = run.label
            path = _files[kind]
            name, size, sha = os.path.basename(path), os.path.getsize(path), sha256_of(path)
            for mac in run.macs:
                entry = devices.get(mac.upper())
                if entry is None or entry["family"] != FAMILY_OF_KIND[kind]:
                    continue
                with self.subTest(run=kind, mac=mac, index=entry["index"]):
                    taken = [c for c in run.configs_for(mac, UPLOAD_KIND[kind]) if upload_taken(c)]
                    self.assertEqual(len(taken), 1, "uploads the device took: %s" % run.configs_for(mac))
                    got = taken[0]
                    wanted = {"name": name, "size": size, "sha256": sha}
                    if kind == "tvt":
                        wanted.update(declared_size=size, chunks=math.ceil(size / TVT_MAX_CHUNK), bad_chunks=0)
                    else:
                        wanted.update(complete=True, multipart_ok=True, problems=[])
                    if kind in QV_BOUNDARY:
                        wanted.update(which=kind, boundary=QV_BOUNDARY[kind], boundary_ok=True,
                                      parts=["Q_UPLOAD_ID", "server_file"] if kind == "server" else ["kernel_file"],
                                      fields={"Q_UPLOAD_ID": "server"} if kind == "server" else {})
                    elif kind == "ksr":
                        wanted.update(parts=["file_1", "text"], fields={"text": "Upload"})
                    elif kind == "sb-app":
                        wanted.update(parts=["upfile"], part_content_type="multipart/form-data")
                    elif kind == "sb-code":
                        # one part without headers; the file's name on the request's own Content-Disposition
                        wanted.update(parts=[None], content_type_ok=True, digest_ok=True)
                    self.assertEqual({k: got.get(k, "<missing>") for k in wanted}, wanted)
                    if kind == "tvt":
                        self.assertGreater(got["chunks"], 1)
                        self.assertLessEqual(got["largest_chunk"], TVT_MAX_CHUNK)

    def test_sb_code_digest_answers_every_challenge_variant(self):
        """The code form: an empty POST draws the challenge, the one answer to it is right, whether the camera
        names a realm or not and whether its nonce is hexadecimal or Base64 ending in "=="."""
        devices, run = next(self.runs("sb-code"))
        variants = set()
        for mac in run.macs:
            fw = devices[mac.upper()]["config"]["firmware"]["code"]
            variants.add((fw["realm"] is None, fw["padded_nonce"]))
            with self.subTest(mac=mac, realm=fw["realm"], padded_nonce=fw["padded_nonce"]):
                posts = run.configs_for(mac, "sb-code-upload")
                self.assertEqual([(c["attempt"], c["digest_problem"], c["status"]) for c in posts],
                                 [(1, "no Authorization", 401), (2, None, 200)])
        self.assertEqual(len(variants), 4, "the lab shows every challenge variant")

    # what follows the upload

    def test_requests_around_the_upload(self):
        """QV: the upload, then the reboot request; text cameras: the page, the upload, the reboot (each as the
        device took it, after any challenge); recorders: the transfer, then state polls up to the end."""
        for devices, run in self.upgrade_runs("short", "qv-server"):
            kind = run.label
            if kind not in ("kernel", "server", "ksr", "tvt"):
                continue
            for mac in run.macs:
                entry = devices.get(mac.upper())
                if entry is None or entry["family"] != FAMILY_OF_KIND[kind]:
                    continue
                with self.subTest(run=kind, mac=mac, index=entry["index"]):
                    configs = run.configs_for(mac)
                    if kind in ("kernel", "server"):
                        answers = entry["config"]["firmware"]["answers_upload"]
                        got = [(c["kind"], c.get("body"), c["status"]) for c in configs]
                        self.assertEqual(got, [("qv-upload", None, 200), ("qv-reboot", "reboot=true", 200)]
                                         if answers else [("qv-upload", None, None)])
                    elif kind == "ksr":
                        taken = [(c["kind"], c.get("body")) for c in configs if c["status"] == 200]
                        self.assertEqual(taken, [("ksr-page", None), ("ksr-upload", None), ("ksr-reboot", "reboot")])
                    else:
                        self.assertEqual([c["kind"] for c in configs][:1], ["tvt-upgrade"])
                        states = [(c["state"], c["progress"]) for c in configs if c["kind"] == "tvt-upgrade-state"]
                        final = (3, 50) if entry["config"]["firmware"]["fails"] else (1, 100)
                        running = [s for s in states if s[0] == 2]
                        # running states first, then the end, which stays as it is
                        self.assertEqual(states, running + [final] * (len(states) - len(running)))
                        self.assertEqual(states[len(running):][:1], [final], states)

    def test_sb_progress_is_followed_to_the_end(self):
        """Every step of the progress report is read once, in order, with the login; the camera that never
        finishes is read until the program gives up on it."""
        login = "Basic " + base64.b64encode(("%s:%s" % (USER, PASSWORD)).encode()).decode()
        for devices, run in self.runs("sb-app", "sb-code"):
            kind = run.label
            for mac in run.macs:
                entry = devices[mac.upper()]
                with self.subTest(run=kind, mac=mac, index=entry["index"]):
                    polls = run.entries_for(mac, "sb-progress")
                    counted = [e for e in polls if e["config"]["poll"] is not None]
                    self.assertEqual({e["config"]["which"] for e in polls}, {kind[3:]})
                    self.assertEqual({e["authorization"] for e in counted}, {login})
                    self.assertEqual([e["config"]["poll"] for e in counted], list(range(1, len(counted) + 1)))
                    bodies = [e["config"]["body"] for e in counted]
                    if entry["config"]["firmware"]["finishes"]:
                        self.assertEqual(bodies, PROGRESS[kind])
                    else:
                        self.assertTrue(bodies, "the camera that never finishes was not polled")
                        self.assertEqual(set(bodies), {STUCK_PROGRESS[kind]})

    @unittest.skipIf(RECORDERS > RECORDERS_CAP, "more cores than the lab's recorders: waiting upgrades cannot show")
    def test_recorders_upgrade_at_once(self):
        """Every recorder gets its file before any recorder's upgrade ends: one recorder's upgrade does not wait for
        another's, however many recorders there are for the workstation's cores."""
        devices, run = next((d, r) for d, r in self.runs("short") if r.label == "tvt")
        order = [(e["config"]["kind"], e["config"]["mac"].upper(), e["config"].get("state")) for e in run.entries
                 if "config" in e and e["config"]["kind"] in ("tvt-upgrade", "tvt-upgrade-state")]
        first_end = next((i for i, (kind, _, state) in enumerate(order) if kind == "tvt-upgrade-state"
                          and state in (1, 3)), len(order))
        late = ["recorder %d" % devices[mac]["index"] for i, (kind, mac, _) in enumerate(order)
                if kind == "tvt-upgrade" and i > first_end]
        self.assertEqual(len([o for o in order if o[0] == "tvt-upgrade"]), len(run.macs))
        self.assertEqual(late, [], "%d recorders; transfers that began only after another recorder's upgrade had "
                                   "ended" % len(run.macs))

    # refusals

    def test_wrong_password_takes_nothing(self):
        """With a wrong password no device takes the file or reboots; the login was asked for and refused (the SB
        code form's Digest answers are right in all but the password, and the program gives up after three)."""
        for devices, run in self.upgrade_runs("short"):
            if not run.label.startswith("wrong"):
                continue
            for mac in run.macs:
                entry = devices[mac.upper()]
                with self.subTest(run=run.label, mac=mac, index=entry["index"]):
                    configs = run.configs_for(mac)
                    self.assertEqual([c for c in configs if upload_taken(c) or c.get("rebooting")], [])
                    if entry["family"] == "tvt":
                        self.assertEqual(configs, [], "a refused login gets no upgrade")
                        continue
                    self.assertTrue(configs and not any(c["login_ok"] for c in configs if "login_ok" in c), configs)
                    if run.label == "wrong sb-code":
                        answers = [c["digest_problem"] for c in configs if c["kind"] == "sb-code-upload"
                                   and c["digest_problem"] != "no Authorization"]
                        self.assertEqual(answers, ["response"] * 3)

    def test_other_family_and_unknown_mac_get_nothing(self):
        """A text camera named in a QV run is failed at once and receives nothing; a MAC no device has is "Not
        found"."""
        devices, run = next(self.runs("qv-server"))
        ksr = next(e for e in devices.values() if e["family"] == "ksr")
        self.assertEqual(run.by_mac()[ksr["mac"].upper()], {"mac": ksr["mac"].upper(), "ip": ksr["ip"],
                                                            "status": "Failed", "version": ""})
        self.assertEqual(run.by_mac()[UNKNOWN_MAC], {"mac": UNKNOWN_MAC, "ip": "", "status": "Not found",
                                                     "version": ""})
        self.assertNotIn(UNKNOWN_MAC, devices)
        sent = [e for e in run.entries if e["dst"] == ksr["ip"] and e["proto"] in ("http", "tcp")]
        self.assertEqual(sent + run.configs_for(ksr["mac"]), [])

    def test_input_errors_send_nothing(self):
        """No --file, a file that cannot be read, a file of no known kind: exit status 2, one line on stderr, no
        output, and not even a discovery probe leaves."""
        _, runs = scenario("short")
        for label, _, _ in usage_cases(_files):
            run = runs[label]
            with self.subTest(label):
                self.assertEqual(run.proc.returncode, 2, run.describe())
                self.assertEqual(run.proc.stdout, "")
                lines = run.proc.stderr.splitlines()
                self.assertEqual(len(lines), 1, run.proc.stderr)
                self.assertTrue(lines[0].startswith(PROGRAM + ": "), lines[0])
                self.assertEqual(run.entries, [])


def upload_taken(config):
    """Whether a log entry's config is a file the device accepted."""
    if config["kind"] == "tvt-upgrade":
        return config["ok"]
    return config["kind"] in UPLOAD_KIND.values() and config["status"] == 200 or (
        config["kind"] == "qv-upload" and config["login_ok"] and config["answered"] is False)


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
    os.environ.pop("SCOUTRIX_PASSWORD", None)
    unittest.main(argv=argv)


if __name__ == "__main__":
    main()
