#!/usr/bin/python3
"""The lab: two network namespaces joined by a veth pair, the device simulator on one side.

    lab.py run [options] -- COMMAND [ARGS...]   run COMMAND on the workstation side
    lab.py shell [options]                      interactive shell on the workstation side

Needs root. See docs/lab.md.
"""
import argparse
import atexit
import itertools
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEVSIM = os.path.join(HERE, "devsim.py")
PYTHON = "/usr/bin/python3"
WORKSTATION_ADDR, DEVICE_SIDE_ADDR = "10.77.0.1/16", "10.77.0.2/16"
READY_TIMEOUT_S = 120
_counter = itertools.count()


def _ip(*args, input=None):
    done = subprocess.run(["ip", *args], input=input, text=True, capture_output=True)
    if done.returncode != 0:
        raise RuntimeError("ip %s: %s" % (" ".join(args[:4]), done.stderr.strip()))
    return done.stdout


def _side_setup(veth, addr):
    return ("link set lo up\naddress add {a} dev {v}\nlink set {v} up\n"
            "route add 255.255.255.255/32 dev {v}\nroute add 224.0.0.0/4 dev {v}\n").format(a=addr, v=veth)


class Lab:
    def __init__(self, per_family=1, families=None, max_delay_ms=0, seed=1, workdir=None, move_on_set=False,
                 onvif_multicast_only=0):
        self.per_family, self.families = per_family, families
        self.max_delay_ms, self.seed = max_delay_ms, seed
        self.move_on_set = move_on_set
        self.onvif_multicast_only = onvif_multicast_only
        self.workdir, self._own_workdir = workdir, workdir is None
        self.namespaces = []
        self.sim = None
        self.manifest = []

    # setup and teardown

    def __enter__(self):
        atexit.register(self.close)
        if signal.getsignal(signal.SIGTERM) in (signal.SIG_DFL, None):
            try:
                signal.signal(signal.SIGTERM, _exit_on_signal)
            except ValueError:  # not the main thread
                pass
        try:
            self._create()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _create(self):
        if self.workdir is None:
            self.workdir = tempfile.mkdtemp(prefix="scoutrix-lab-")
        os.makedirs(self.workdir, exist_ok=True)
        self._make_namespaces()
        self.iface, self.device_iface = self.ns_w, self.ns_d
        self.manifest_path = os.path.join(self.workdir, "manifest.json")
        self.received_path = os.path.join(self.workdir, "received.jsonl")
        ready = os.path.join(self.workdir, "devsim.ready")
        for path in (self.manifest_path, self.received_path, ready):
            if os.path.exists(path):
                os.remove(path)
        cmd = [PYTHON, DEVSIM, "--iface", self.ns_d, "--manifest", self.manifest_path,
               "--received", self.received_path, "--ready", ready, "--per-family", str(self.per_family),
               "--max-delay-ms", str(self.max_delay_ms), "--seed", str(self.seed)]
        if self.families:
            cmd += ["--families", ",".join(self.families)]
        if self.move_on_set:
            cmd.append("--move-on-set")
        if self.onvif_multicast_only:
            cmd += ["--onvif-multicast-only", str(self.onvif_multicast_only)]
        self._sim_log = open(os.path.join(self.workdir, "devsim.log"), "w")
        self.sim = subprocess.Popen(["ip", "netns", "exec", self.ns_d, *cmd], stdout=self._sim_log,
                                    stderr=subprocess.STDOUT, start_new_session=True)
        deadline = time.monotonic() + READY_TIMEOUT_S
        while not os.path.exists(ready):
            if self.sim.poll() is not None:
                with open(self._sim_log.name) as f:
                    raise RuntimeError("device simulator exited (%d): %s" % (self.sim.returncode, f.read()[-2000:]))
            if time.monotonic() > deadline:
                raise RuntimeError("device simulator not ready after %d s" % READY_TIMEOUT_S)
            time.sleep(0.02)
        with open(self.manifest_path) as f:
            self.manifest = json.load(f)
        open(self.received_path, "a").close()

    def _make_namespaces(self):
        for _ in range(20):
            lab_id = "%x%s" % (os.getpid(), next(_counter))
            w, d = "sxw" + lab_id, "sxd" + lab_id
            existing = _ip("netns", "list")
            if any(line.split()[0] in (w, d) for line in existing.splitlines() if line.strip()):
                continue
            _ip("netns", "add", w)
            self.namespaces.append(w)
            _ip("netns", "add", d)
            self.namespaces.append(d)
            self.ns_w, self.ns_d = w, d
            _ip("link", "add", w, "netns", w, "type", "veth", "peer", "name", d, "netns", d)
            _ip("-n", w, "-batch", "-", input=_side_setup(w, WORKSTATION_ADDR))
            _ip("-n", d, "-batch", "-", input=_side_setup(d, DEVICE_SIDE_ADDR))
            return
        raise RuntimeError("no free lab id")

    def close(self):
        if self.sim is not None:
            _stop(self.sim.pid, self.sim)
            self.sim = None
            self._sim_log.close()
        for ns in reversed(self.namespaces):
            # whatever this lab started inside the namespace goes with it
            pids = subprocess.run(["ip", "netns", "pids", ns], text=True, capture_output=True).stdout.split()
            for pid in pids:
                _stop(int(pid))
            subprocess.run(["ip", "netns", "del", ns], capture_output=True)
        self.namespaces = []
        if self._own_workdir and self.workdir and os.path.isdir(self.workdir):
            shutil.rmtree(self.workdir, ignore_errors=True)
            self.workdir = None
        atexit.unregister(self.close)

    # use

    def env(self, extra=None):
        env = dict(os.environ)
        env.update(SCOUTRIX_LAB_IFACE=self.iface, SCOUTRIX_LAB_MANIFEST=self.manifest_path,
                   SCOUTRIX_LAB_RECEIVED=self.received_path)
        env.update(extra or {})
        return env

    def command(self, args):
        return ["ip", "netns", "exec", self.ns_w, *args]

    def run(self, args, timeout=120, env=None):
        """Run args on the workstation side; output captured as text."""
        done = subprocess.run(self.command(args), capture_output=True, text=True, errors="replace",
                              timeout=timeout, env=self.env(env))
        self.check_simulator()
        return done

    def check_simulator(self):
        if self.sim is not None and self.sim.poll() is not None:
            with open(self._sim_log.name) as f:
                raise RuntimeError("device simulator died (%d): %s" % (self.sim.returncode, f.read()[-2000:]))

    def run_attached(self, args):
        """Run args on the workstation side with the caller's terminal; returns its exit status."""
        return subprocess.run(self.command(args), env=self.env()).returncode

    def received(self):
        with open(self.received_path) as f:
            return [json.loads(line) for line in f if line.endswith("\n")]


def _stop(pid, proc=None, grace_s=3.0):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + grace_s
    while time.monotonic() < deadline:
        if proc is not None:
            if proc.poll() is not None:
                return
        else:
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                return
        time.sleep(0.02)
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    if proc is not None:
        proc.wait()


def _exit_on_signal(signum, _frame):
    sys.exit(128 + signum)


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("mode", choices=("run", "shell"))
    p.add_argument("--per-family", type=int, default=1)
    p.add_argument("--families", default=None)
    p.add_argument("--max-delay-ms", type=int, default=0)
    p.add_argument("--seed", default="1")
    p.add_argument("--workdir", default=None)
    p.add_argument("--move-on-set", action="store_true",
                   help="devices that accept an address change take the new address (see docs/lab.md)")
    p.add_argument("--onvif-multicast-only", type=int, default=0, metavar="K",
                   help="one WS-Discovery device in K of each family hears only the multicast group (see docs/lab.md)")
    argv = list(sys.argv[1:] if argv is None else argv)
    command = argv[argv.index("--") + 1:] if "--" in argv else []
    args = p.parse_args(argv[:argv.index("--")] if "--" in argv else argv)
    if args.mode == "run" and not command:
        p.error("run needs a COMMAND after --")
    if args.mode == "shell":
        command = command or [os.environ.get("SHELL", "/bin/bash")]
    signal.signal(signal.SIGTERM, _exit_on_signal)
    families = args.families.split(",") if args.families else None
    try:
        with Lab(args.per_family, families, args.max_delay_ms, args.seed, args.workdir,
                 move_on_set=args.move_on_set, onvif_multicast_only=args.onvif_multicast_only) as L:
            if args.mode == "shell":
                print("lab: workstation side %s, %d devices, manifest %s" % (L.iface, len(L.manifest),
                                                                            L.manifest_path), file=sys.stderr)
                signal.signal(signal.SIGINT, lambda *_: None)  # Ctrl-C belongs to the shell
            return L.run_attached(command)
    except KeyboardInterrupt:
        return 128 + signal.SIGINT


if __name__ == "__main__":
    sys.exit(main())
