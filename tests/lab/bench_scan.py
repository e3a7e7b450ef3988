#!/usr/bin/python3
"""Lab benchmark of scoutrix-scan: devices found and scan wall time per family and lab size, and by the ONVIF
search over the whole lab.

Run as root:  /usr/bin/python3 tests/lab/bench_scan.py [--sizes 50,200,500] [--runs N] [--onvif-multicast-only K]
                                                       [--scanner PATH]
Prints figures only; it never fails on time.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import lab  # noqa: E402
import test_scan_lab as sl  # noqa: E402

TARGET_S = 3.3  # three one-second cycle waits plus 10%


def timed(call):
    start = time.monotonic()
    try:
        result = call()
    except subprocess.TimeoutExpired:
        result = None
    return result, time.monotonic() - start


def receive_queue_overflows(L):
    """Datagrams the workstation side's kernel dropped so far because a socket's receive queue was full."""
    lines = [line.split() for line in L.run(["cat", "/proc/net/snmp"]).stdout.splitlines() if line.startswith("Udp:")]
    return dict(zip(lines[0][1:], map(int, lines[1][1:]))).get("RcvbufErrors", 0)


def scans_by_index(L, indexes):
    """index -> (set of MACs found or None on failure, wall seconds, receive-queue overflows during the scan)."""
    out = {}
    for index in indexes:
        overflows = receive_queue_overflows(L)
        # The scanner process from start to exit; reading its JSON afterwards is the benchmark's own cost.
        records, proc, start, end = sl.scan_json(L, index)
        wall = end - start
        overflows = receive_queue_overflows(L) - overflows
        if proc.returncode != 0:
            print("scan --devices %s failed (%d): %s" % (sl.DEVICE_NAMES[index], proc.returncode,
                                                      proc.stderr.strip()[-500:]))
        out[index] = (set(sl.macs(records)) if records is not None else None, wall, overflows)
    return out


def family_table(L):
    families = sorted({e["family"] for e in L.manifest})
    # the full scan covers every family it admits; the ONVIF-only scan covers the rest
    covering = {f: 0 if any(0 in e["filters"] for e in L.manifest if e["family"] == f) else 5 for f in families}
    onvif = [e for e in L.manifest if 5 in e["filters"]]
    scans = scans_by_index(L, sorted(set(covering.values()) | ({5} if onvif else set())))
    print("%-12s %-6s %9s %7s %8s" % ("family", "scan", "expected", "found", "wall s"))
    all_found = True

    def row(label, index, entries):
        nonlocal all_found
        found, wall, _ = scans[index]
        expected = {e["mac"].upper() for e in entries}
        hits = len(expected & found) if found is not None else 0
        all_found &= hits == len(expected)
        print("%-12s %-6s %9d %7d %8.2f" % (label, sl.DEVICE_NAMES[index], len(expected), hits, wall))

    for family in families:
        index = covering[family]
        row(family, index, [e for e in L.manifest if e["family"] == family and index in e["filters"]])
    if onvif:
        # every WS-Discovery device of the lab by the ONVIF search, the dual devices too
        row("ONVIF, all", 5, onvif)
        row("  group-only", 5, [e for e in onvif if e.get("multicast_only")])
    slowest = max(wall for _, wall, _ in scans.values())
    walls = ", ".join("%s %.2f s" % (sl.DEVICE_NAMES[i], w) for i, (_, w, _) in sorted(scans.items()))
    overflows = ", ".join("%s %d" % (sl.DEVICE_NAMES[i], n) for i, (_, _, n) in sorted(scans.items()))
    met = all_found and slowest <= TARGET_S
    print("target: every device found and scan <= %.1f s: %s (%s%s)"
          % (TARGET_S, "MET" if met else "MISSED", walls, "" if all_found else "; devices missing"))
    print("datagrams dropped by full receive queues on the workstation side: %s" % overflows)


def scanner_onvif_ips(stdout):
    return {sl.ip_only(r["ip"]) for r in json.loads(stdout)}


def exit_note(proc):
    if proc.returncode < 0:
        return "killed by signal %d" % -proc.returncode
    return "exit status %d" % proc.returncode if proc.returncode else ""


def onvif_clients_table(L):
    wanted = {e["ip"] for e in L.manifest if 5 in e["filters"]}
    rows = [("scoutrix-scan --devices onvif", sl.SCANNER,
             lambda: sl.scan(L, "--interface", L.iface, "--devices", "onvif", "--format", "json"), scanner_onvif_ips),
            ("onvif-util -a", "onvif-util", lambda: sl.onvif_util(L, 120), sl.onvif_util_ips),
            ("nmap broadcast-wsdd-discover", "nmap", lambda: sl.nmap_wsdd(L, 120), sl.nmap_wsdd_ips)]
    print("%-30s %9s %7s %8s  %s" % ("ONVIF client", "expected", "found", "wall s", "note"))
    for label, program, call, parse in rows:
        if shutil.which(program) is None:
            print("%-30s %9d %7s %8s  not installed" % (label, len(wanted), "-", "-"))
            continue
        proc, wall = timed(call)
        if proc is None:
            print("%-30s %9d %7s %8.2f  timed out" % (label, len(wanted), "-", wall))
            continue
        try:
            found = len(parse(proc.stdout) & wanted)
        except ValueError:
            found = 0
        print("%-30s %9d %7d %8.2f  %s" % (label, len(wanted), found, wall, exit_note(proc)))


def run_size(size, args):
    print("\n== %d devices per family, replies delayed 0..%d ms, one WS-Discovery device in %s hearing only the "
          "multicast group ==" % (size, args.max_delay_ms, args.onvif_multicast_only or "none"))
    lab_options = dict(max_delay_ms=args.max_delay_ms, seed=args.seed, onvif_multicast_only=args.onvif_multicast_only)

    def repeated(L):
        for run in range(args.runs):
            if args.runs > 1:
                print("-- run %d of %d" % (run + 1, args.runs))
            family_table(L)

    with_lab(dict(per_family=size, families=args.families, **lab_options), repeated)
    print("\n-- %d ONVIF devices --" % size)
    with_lab(dict(per_family=size, families=["onvif"], **lab_options), onvif_clients_table)


def with_lab(options, body):
    start = time.monotonic()
    with lab.Lab(**options) as L:
        print("lab of %d devices ready in %.1f s" % (len(L.manifest), time.monotonic() - start))
        body(L)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="50,200,500", help="devices per family, comma-separated")
    parser.add_argument("--max-delay-ms", type=int, default=300)
    parser.add_argument("--families", default=None, help="comma-separated family keys (default: all)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--runs", type=int, default=1, help="scans of each kind in the same lab")
    parser.add_argument("--onvif-multicast-only", type=int, default=4, metavar="K",
                        help="one WS-Discovery device in K hears only the multicast group (0: none)")
    parser.add_argument("--scanner", default=sl.SCANNER)
    args = parser.parse_args()
    args.families = args.families.split(",") if args.families else None
    sl.SCANNER = os.path.abspath(args.scanner)
    if not os.access(sl.SCANNER, os.X_OK):
        sys.exit("scoutrix-scan not found at %s (give --scanner PATH or SCOUTRIX_SCAN)" % sl.SCANNER)
    for size in (int(s) for s in args.sizes.split(",")):
        run_size(size, args)


if __name__ == "__main__":
    main()
