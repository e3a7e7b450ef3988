#!/usr/bin/python3
"""Benchmark of `scoutrix-cli upgrade` in the lab: one large kernel image to many simulated QV cameras at once,
against curl sending the same file to the same pages; and the program's peak memory for two file sizes.

Run as root:  /usr/bin/python3 tests/lab/bench_upgrade.py --cli build/tools/scoutrix-cli
              [--devices 10] [--size-mib 64] [--small-mib 16]

Prints, for the program: its wall time (start to exit: the scan, the uploads, the wait for the cameras to come back
after their reboot), its upload phase and the throughput over it, and its maximum resident set size
(/usr/bin/time -v); for curl (one process per camera, all at once): the wall time and throughput; the ratio of the
two throughputs; then the program's peak memory with the smaller file.

The upload phase runs from the program's first read of the file (sampled from /proc/PID/io every 10 ms) to the
simulator's log entry of the last upload (written when that upload's body has arrived whole); the log entries of
the first and the last upload are printed too.
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import lab  # noqa: E402

USER, PASSWORD = "admin", "admin123"
MIB = 1024 * 1024
KERNEL_PAGE = "/cgi-bin/kernelupgrade.cgi"
# the program starts reading the file for its uploads once it has read this much more than at its start
READ_THRESHOLD = MIB
SAMPLE_S = 0.01


def write_random(path, size):
    with open(path, "wb") as f:
        left = size
        while left:
            block = os.urandom(min(left, 4 * MIB))
            f.write(block)
            left -= len(block)


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(MIB), b""):
            digest.update(block)
    return digest.hexdigest()


def children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def rchar(pid):
    try:
        with open("/proc/%d/io" % pid) as f:
            for line in f:
                if line.startswith("rchar:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


class ReadWatcher(threading.Thread):
    """Finds the program under /usr/bin/time (the child of the process started) and notes when it starts reading
    the firmware file in earnest."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.first_read, self.stop = pid, None, threading.Event()

    def run(self):
        program, baseline = None, None
        while not self.stop.is_set() and self.first_read is None:
            if program is None:
                found = children(self.pid)
                if found:
                    program = found[0]
                    baseline = rchar(program)
            else:
                now = rchar(program)
                if now is None:
                    return
                if baseline is None:
                    baseline = now
                elif now - baseline > READ_THRESHOLD:
                    self.first_read = time.time() - SAMPLE_S / 2
            time.sleep(SAMPLE_S)


def time_v_field(stderr, name):
    m = re.search(r"^\s*%s: (.+)$" % re.escape(name), stderr, re.M)
    return m.group(1).strip() if m else None


def run_program(L, cli, path, macs):
    """(records, wall seconds, max RSS in KiB, first read time or None, log entries of the run)."""
    before = len(L.received())
    cmd = L.command(["/usr/bin/time", "-v", cli, "upgrade", "--interface", L.iface, "--user", USER,
                     "--file", path, "--format", "json", *macs])
    started = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            env=L.env({"SCOUTRIX_PASSWORD": PASSWORD}))
    watcher = ReadWatcher(proc.pid)
    watcher.start()
    out, err = proc.communicate(timeout=900)
    wall = time.monotonic() - started
    watcher.stop.set()
    watcher.join()
    time.sleep(0.5)
    if proc.returncode not in (0, 1):
        sys.exit("scoutrix-cli failed (%d):\n%s" % (proc.returncode, err[-3000:]))
    rss = time_v_field(err, "Maximum resident set size (kbytes)")
    return json.loads(out), wall, int(rss) if rss else None, watcher.first_read, L.received()[before:]


def run_curl(L, path, ips):
    """(wall seconds, HTTP codes) of one curl per camera, all started at once."""
    script = "\n".join(
        ['for ip in %s; do' % " ".join(ips),
         '  curl -sS -o /dev/null -w "%%{http_code}\\n" -u %s:%s -F "kernel_file=@%s" "http://$ip%s" &'
         % (USER, PASSWORD, path, KERNEL_PAGE),
         'done', 'wait'])
    started = time.monotonic()
    proc = L.run(["sh", "-c", script], timeout=900)
    wall = time.monotonic() - started
    return wall, proc.stdout.split(), proc.stderr


def uploads_of(entries):
    return sorted((e for e in entries if e.get("config", {}).get("kind") == "qv-upload"), key=lambda e: e["t"])


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--cli", default=os.environ.get("SCOUTRIX_CLI",
                                                   os.path.join(HERE, "..", "..", "build", "tools", "scoutrix-cli")))
    p.add_argument("--devices", type=int, default=10)
    p.add_argument("--size-mib", type=int, default=64)
    p.add_argument("--small-mib", type=int, default=16)
    args = p.parse_args()
    cli = os.path.abspath(args.cli)
    if not os.access(cli, os.X_OK):
        sys.exit("scoutrix-cli not found at %s" % cli)
    for tool in ("/usr/bin/time", "curl"):
        if shutil.which(tool) is None:
            sys.exit("%s is needed" % tool)

    work = tempfile.mkdtemp(prefix="fwbench-")
    try:
        big = os.path.join(work, "BENCH_Kernel_V1.2.3.4.rom")
        small = os.path.join(work, "BENCHSMALL_Kernel_V1.2.3.5.rom")
        write_random(big, args.size_mib * MIB)
        write_random(small, args.small_mib * MIB)
        # every fourth QV camera never answers an upload: enough cameras for the number that do
        per_family = args.devices + (args.devices + 2) // 3
        with lab.Lab(per_family=per_family, families=["qv"]) as L:
            cams = [e for e in L.manifest if e["config"]["firmware"]["answers_upload"]][:args.devices]
            macs, ips = [e["mac"] for e in cams], [e["ip"] for e in cams]
            total_mib = args.devices * args.size_mib
            print("%d QV cameras, %d MiB file (%d MiB in all)" % (len(cams), args.size_mib, total_mib))

            records, wall, rss, first_read, entries = run_program(L, cli, big, macs)
            uploads = uploads_of(entries)
            statuses = sorted({r["status"] for r in records})
            sums = {e["config"]["sha256"] for e in uploads}
            print("\nscoutrix-cli upgrade")
            print("  statuses: %s; uploads logged: %d, each the file's bytes: %s"
                  % (statuses, len(uploads), "yes" if sums == {sha256_of(big)} else "NO (%d sums)" % len(sums)))
            print("  wall time (start to exit, reboot and rediscovery included): %.2f s" % wall)
            if uploads:
                print("  first to last upload logged: %.2f s" % (uploads[-1]["t"] - uploads[0]["t"]))
            if uploads and first_read:
                print("  first / last upload logged: %.2f s / %.2f s after the first read of the file"
                      % (uploads[0]["t"] - first_read, uploads[-1]["t"] - first_read))
            phase = uploads[-1]["t"] - first_read if uploads and first_read else None
            if phase:
                print("  upload phase (first read of the file to last upload logged): %.2f s" % phase)
                print("  throughput: %.1f MiB/s" % (total_mib / phase))
            print("  maximum resident set size: %s KiB (%.1f MiB)" % (rss, (rss or 0) / 1024))

            time.sleep(4)  # the cameras' reboot silence is over
            curl_wall, codes, curl_err = run_curl(L, big, ips)
            print("\ncurl, %d processes at once" % len(ips))
            print("  HTTP codes: %s%s" % (sorted(set(codes)), ("; stderr: " + curl_err.strip()) if curl_err.strip()
                                         else ""))
            print("  wall time: %.2f s" % curl_wall)
            print("  throughput: %.1f MiB/s" % (total_mib / curl_wall))
            if phase:
                print("\nratio of throughputs, scoutrix-cli / curl: %.2f" % (curl_wall / phase))

            time.sleep(4)
            records, wall, rss_small, _, _ = run_program(L, cli, small, macs)
            print("\nscoutrix-cli upgrade with a %d MiB file" % args.small_mib)
            print("  statuses: %s; wall time %.2f s" % (sorted({r["status"] for r in records}), wall))
            print("  maximum resident set size: %s KiB (%.1f MiB)" % (rss_small, (rss_small or 0) / 1024))
            if rss and rss_small:
                print("\npeak memory, %d MiB file / %d MiB file: %.2f" % (args.size_mib, args.small_mib,
                                                                           rss / rss_small))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
