#!/usr/bin/python3
"""Lab benchmark of scoutrix-cli assign-ip --verify: one run over every device of a lab of devices that take
the address they are given.

Run as root:  /usr/bin/python3 tests/lab/bench_assign.py [--per-family 20] [--families a,b,...]
                                                         [--start 10.77.30.1] [--cli PATH]
Prints the run's wall time, how many devices ended in each status, how many were verified at their new
address, and whether every device's status and verification are what the simulator's manifest predicts.
Prints figures only; it never fails on time.
"""
import argparse
import collections
import ipaddress
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import lab  # noqa: E402
import test_cli_lab as cl  # noqa: E402

RUN_TIMEOUT_S = 600


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--per-family", type=int, default=20)
    p.add_argument("--families", default=",".join(cl.ADDRESSED))
    p.add_argument("--start", default="10.77.30.1", help="first new address; only its last octet counts up")
    p.add_argument("--seed", default="1")
    p.add_argument("--cli", default=cl.CLI)
    args = p.parse_args()
    families = args.families.split(",")
    refused = sorted(set(families) - set(cl.ADDRESSED))
    if refused:
        p.error("families the address run refuses: %s" % ",".join(refused))
    count = args.per_family * len(families)
    last_octet = int(ipaddress.IPv4Address(args.start)) & 0xFF
    if last_octet + count - 1 > 254:
        p.error("%d devices from %s would pass .254" % (count, args.start))
    cli = os.path.abspath(args.cli)
    if not os.access(cli, os.X_OK):
        sys.exit("scoutrix-cli not found at %s (give --cli PATH or SCOUTRIX_CLI)" % cli)
    for name in ("SCOUTRIX_PASSWORD", "SCOUTRIX_NEW_PASSWORD"):
        os.environ.pop(name, None)

    with lab.Lab(per_family=args.per_family, families=families, seed=args.seed, move_on_set=True) as L:
        by_mac = {e["mac"].upper(): e for e in L.manifest}
        macs = [e["mac"] for e in L.manifest]
        command = [cli, "assign-ip", "--interface", L.iface, *cl.LOGIN, "--netmask", cl.NETMASK,
                   "--gateway", cl.GATEWAY, "--start", args.start, "--verify", "--format", "json", *macs]
        started = time.monotonic()
        proc = L.run(command, timeout=RUN_TIMEOUT_S)
        wall = time.monotonic() - started
        time.sleep(cl.LOG_LAG_S)
        moved = {e["config"]["mac"].upper(): e["config"].get("moved_to") for e in L.received()
                 if "config" in e and "moved_to" in e["config"]}

    print("devices: %d (%d per family: %s)" % (len(macs), args.per_family, ",".join(families)))
    print("assign-ip --verify wall time: %.2f s, exit status %d" % (wall, proc.returncode))
    if proc.returncode not in (0, 1):
        print("stderr:\n" + proc.stderr[-3000:])
        return 1
    records = json.loads(proc.stdout)
    statuses = collections.Counter(r["status"] for r in records)
    for status, n in sorted(statuses.items()):
        print("  %-38s %4d" % (status, n))
    verified = sum(1 for r in records if r["verified"])
    print("verified at the new address: %d of %d" % (verified, len(records)))

    new_ips = dict(zip((m.upper() for m in macs), cl.consecutive(args.start, len(macs))))
    mismatches = []
    for record in records:
        entry = by_mac.get(record["mac"])
        if entry is None:
            mismatches.append("%s: not a lab device" % record["mac"])
            continue
        status = cl.predicted_assign_status(entry)
        wanted = (new_ips[record["mac"]], status, cl.is_success(status))
        got = (record["newIp"], record["status"], record["verified"])
        if got != wanted:
            mismatches.append("%s %s (answers by %s, moved to %s): %s, predicted %s"
                              % (entry["family"], record["mac"], entry["answers"], moved.get(record["mac"]),
                                 got, wanted))
    if [r["mac"] for r in records] != [m.upper() for m in macs]:
        mismatches.append("records not one per device in the order given")
    print("every status and verification as the manifest predicts: %s" % ("yes" if not mismatches else
                                                                         "no, %d differ" % len(mismatches)))
    for line in mismatches[:40]:
        print("  " + line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
