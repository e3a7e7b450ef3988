#!/usr/bin/python3
"""Device simulator of the lab: plays every simulated device on one interface, in one process.

Run inside the lab's device namespace (tests/lab/lab.py does it); see docs/lab.md.
"""
import argparse
import errno
import heapq
import json
import os
import random
import selectors
import signal
import socket
import struct
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devsim_config as config  # noqa: E402
import devsim_expected as expected  # noqa: E402
import devsim_firmware as firmware  # noqa: E402
import devsim_http as http  # noqa: E402
import devsim_layouts as layouts  # noqa: E402
import devsim_onvif as onvif  # noqa: E402
import devsim_vendor as vendor  # noqa: E402
from devsim_families import FAMILIES, build_devices  # noqa: E402

IP_PKTINFO = getattr(socket, "IP_PKTINFO", 8)
SO_RCVBUFFORCE = getattr(socket, "SO_RCVBUFFORCE", 33)
SO_SNDBUFFORCE = getattr(socket, "SO_SNDBUFFORCE", 32)
BUFFER_BYTES = 8 << 20
WSD_PORT, WSD_GROUP = 3702, onvif.GROUP
TVT_PORT, CELLINX_PORT, TVT_DATA_PORT = 37600, 37601, 6036
GROUPS = {WSD_PORT: WSD_GROUP, config.vendor_config.TVT_SET_PORT: config.vendor_config.TVT_GROUP}
BROADCAST = "255.255.255.255"
LOG_LINE = 1024  # a longer session line (a firmware chunk) is logged cut to this many bytes


def foreign_interfaces(iface):
    """Interfaces besides lo and IFACE: a lab namespace has none, a host namespace has its real links."""
    return sorted({name for _, name in socket.if_nameindex()} - {"lo", iface})


def add_addresses(iface, ips):
    batch = "".join("address add %s/16 dev %s\n" % (ip, iface) for ip in ips)
    done = subprocess.run(["ip", "-force", "-batch", "-"], input=batch, text=True, capture_output=True)
    if done.returncode != 0 and "File exists" not in done.stderr:
        raise SystemExit("devsim: adding addresses failed: " + done.stderr.strip()[-500:])


def write_atomically(path, text):
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


class Simulator:
    def __init__(self, args, devices):
        self.iface = args.iface
        self.ifindex = socket.if_nametoindex(args.iface)
        self.max_delay = args.max_delay_ms / 1000.0
        self.rng = random.Random("delays/%s" % args.seed)
        self.devices = devices
        self.by_ip = {d.ip: d for d in devices}
        self.by_dialect = {}
        for d in devices:
            for dialect in d.dialect.split("+"):
                self.by_dialect.setdefault(dialect, []).append(d)
        self.pktinfo = {d.ip: struct.pack("i4s4s", self.ifindex, socket.inet_aton(d.ip), bytes(4)) for d in devices}
        self.replies = {}  # (dialect, ip) -> fixed reply bytes
        self.wsd_templates = {d.ip: onvif.probe_matches_template(d) for d in self.by_dialect.get("wsd", [])}
        self.cellinx = {d.mac: d for d in self.by_dialect.get("cellinx", [])}
        self.wsd_number = 0
        self.heap, self.seq = [], 0
        self.sel = selectors.DefaultSelector()
        self.udp = {}
        self.sessions = {}
        self.log = open(args.received, "a", buffering=1)
        self.stats = {"received": 0, "replies": 0, "send_errors": 0}
        self.handlers = {port: self.on_udp_probe for port, *_ in layouts.UDP_DIALECTS.values()}
        self.handlers.update({WSD_PORT: self.on_wsd, TVT_PORT: self.on_tvt, CELLINX_PORT: self.on_cellinx,
                              config.vendor_config.TVT_SET_PORT: self.on_configuration_only})
        self.dialect_of_port = {v[0]: k for k, v in layouts.UDP_DIALECTS.items()}
        self.http = http.HttpSide(self.sel, self.write_log)
        self.config = config.ConfigSide(devices, self.iface, self.schedule, self.by_ip, self.http,
                                        move_on_set=args.move_on_set, moved=self.device_moved)
        self.firmware = firmware.FirmwareSide(devices, self.http, self.device_changed, args.reboot_seconds)

    # sockets

    def open_sockets(self):
        for port in self.handlers:
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
            s.setsockopt(socket.SOL_SOCKET, SO_RCVBUFFORCE, BUFFER_BYTES)
            s.setsockopt(socket.SOL_SOCKET, SO_SNDBUFFORCE, BUFFER_BYTES)
            s.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
            s.bind(("0.0.0.0", port))
            if port in GROUPS:
                mreqn = struct.pack("4s4si", socket.inet_aton(GROUPS[port]), bytes(4), self.ifindex)
                s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreqn)
            s.setblocking(False)
            self.udp[port] = s
            self.sel.register(s, selectors.EVENT_READ, ("udp", port))
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("0.0.0.0", TVT_DATA_PORT))
        listener.listen(256)
        listener.setblocking(False)
        self.sel.register(listener, selectors.EVENT_READ, ("listen", TVT_DATA_PORT))
        self.http.open()

    def write_log(self, entry):
        self.log.write(json.dumps(dict(t=time.time(), **entry)) + "\n")

    def record(self, proto, port, src, dst, data, cfg=None, cut_at=None):
        d = self.by_ip.get(dst)
        entry = {"proto": proto, "port": port, "src": "%s:%d" % src, "dst": dst, "hex": data[:cut_at].hex(),
                 "mac": d.mac if d else ""}
        if cut_at is not None and len(data) > cut_at:
            entry.update(length=len(data), cut=True)
        if cfg is not None:
            entry["config"] = cfg
        self.write_log(entry)

    def device_changed(self, d):
        """The device's discovery answers changed (a firmware upgrade): build them anew."""
        for key in [key for key in self.replies if self.by_ip.get(key[1]) is d]:
            del self.replies[key]

    def device_moved(self, d):
        """The device announces d.ip from now on: its replies leave from there, its ONVIF answer names it."""
        self.pktinfo[d.ip] = struct.pack("i4s4s", self.ifindex, socket.inet_aton(d.ip), bytes(4))
        if d.ip not in self.wsd_templates and "wsd" in d.dialect.split("+"):
            self.wsd_templates[d.ip] = onvif.probe_matches_template(d)

    def schedule(self, port, device, payload, dest):
        due = time.monotonic() + self.rng.random() * self.max_delay
        self.seq += 1
        heapq.heappush(self.heap, (due, self.seq, port, device.ip, payload, dest))

    def send_due(self):
        now = time.monotonic()
        while self.heap and self.heap[0][0] <= now:
            _, _, port, ip, payload, dest = heapq.heappop(self.heap)
            try:
                if callable(payload):
                    payload = payload()
                self.udp[port].sendmsg([payload], [(socket.IPPROTO_IP, IP_PKTINFO, self.pktinfo[ip])], 0, dest)
                self.stats["replies"] += 1
            except (BlockingIOError, InterruptedError):  # socket buffer full: try again shortly
                return self.retry_soon(now, port, ip, payload, dest)
            except OSError as e:
                if e.errno == errno.ENOBUFS:  # the transmit queue is full for a moment, like the socket buffer
                    return self.retry_soon(now, port, ip, payload, dest)
                self.count_send_error(ip, dest, e)
            except Exception as e:
                self.count_send_error(ip, dest, e)

    def retry_soon(self, now, port, ip, payload, dest):
        self.seq += 1
        heapq.heappush(self.heap, (now + 0.002, self.seq, port, ip, payload, dest))

    def count_send_error(self, ip, dest, e):
        self.stats["send_errors"] += 1
        if self.stats["send_errors"] <= 5:
            print("devsim: send from %s to %s: %s" % (ip, dest, e), file=sys.stderr)

    def read_udp(self, port):
        s = self.udp[port]
        while True:
            try:
                data, anc, _, src = s.recvmsg(65536, socket.CMSG_SPACE(12))
            except (BlockingIOError, InterruptedError):
                return
            if src[0] in self.by_ip:
                continue  # our own broadcast reply, looped back to the port it was sent to
            dst = ""
            for level, kind, cdata in anc:
                if level == socket.IPPROTO_IP and kind == IP_PKTINFO and len(cdata) >= 12:
                    dst = socket.inet_ntoa(cdata[8:12])
            self.stats["received"] += 1
            try:
                cfg = self.config.take(port, data, src)
            except Exception:
                cfg = None
                traceback.print_exc()
            self.record("udp", port, src, dst, data, cfg)
            try:
                self.handlers[port](port, data, src, dst)
            except Exception:  # a strange datagram must not take every device down
                traceback.print_exc()

    # UDP dialects

    def on_udp_probe(self, port, data, src, dst):
        dialect = self.dialect_of_port[port]
        _, reply_port, is_probe, build = layouts.UDP_DIALECTS[dialect]
        if not is_probe(data):
            return
        for d in self.by_dialect.get(dialect, ()):
            if firmware.rebooting(d):
                continue  # a device that installs its firmware answers nobody
            if dialect == "binary":
                payload = build(d, data)
            else:
                payload = self.replies.get((dialect, d.ip))
                if payload is None:
                    payload = self.replies[(dialect, d.ip)] = build(d, data)
            self.schedule(port, d, payload, (BROADCAST if d.broadcast else src[0], reply_port))

    def on_wsd(self, port, data, src, dst):
        request = onvif.probe_request(data)
        if request is None:
            return
        relates, scopes = request
        for d in self.by_dialect.get("wsd", ()):
            if onvif.hears(d, dst) and onvif.in_scope(d, scopes):
                self.wsd_number += 1
                template, number = self.wsd_templates[d.ip], self.wsd_number
                self.schedule(port, d, lambda t=template, n=number: onvif.probe_matches(t, relates, n), src)

    def on_tvt(self, port, data, src, dst):
        if vendor.request_op(data)[0] == "tvt.discover":
            for d in self.by_dialect.get("tvt", ()):
                self.schedule(port, d, vendor.tvt_device(d), src)

    def on_cellinx(self, port, data, src, dst):
        for d, answer in vendor.cellinx_answers(data, self.cellinx):
            self.schedule(port, d, answer, src)

    def on_configuration_only(self, port, data, src, dst):
        """A port that carries configuration messages only: the configuration side has taken the datagram."""

    # TVT sessions (TCP, JSON lines)

    def accept(self, listener):
        while True:
            try:
                conn, src = listener.accept()
            except (BlockingIOError, InterruptedError):
                return
            d = self.by_ip.get(conn.getsockname()[0])
            if d is None or d.dialect != "tvt":
                conn.close()
                continue
            conn.setblocking(False)
            self.sessions[conn] = {"session": vendor.TvtSession(d), "src": src, "dst": conn.getsockname()[0],
                                   "in": bytearray(), "scanned": 0, "out": b"", "close": False}
            self.sel.register(conn, selectors.EVENT_READ, ("tcp", TVT_DATA_PORT))

    def serve_session(self, conn, events):
        st = self.sessions[conn]
        if events & selectors.EVENT_READ and not st["close"]:
            try:
                chunk = conn.recv(65536)
            except (BlockingIOError, InterruptedError):
                chunk = None
            except OSError:
                chunk = b""
            if chunk == b"":
                return self.end_session(conn)
            if chunk:
                st["in"] += chunk
                while not st["close"]:
                    end = st["in"].find(b"\n", st["scanned"])
                    if end < 0:
                        st["scanned"] = len(st["in"])  # a long line (a firmware chunk) is searched once
                        break
                    line = bytes(st["in"][:end])
                    del st["in"][:end + 1]
                    st["scanned"] = 0
                    answer, st["close"], cfg = st["session"].answer(line)
                    self.record("tcp", TVT_DATA_PORT, st["src"], st["dst"], line + b"\n", cfg, cut_at=LOG_LINE)
                    st["out"] += answer
        if st["out"]:
            try:
                sent = conn.send(st["out"])
                st["out"] = st["out"][sent:]
            except (BlockingIOError, InterruptedError):
                pass
            except OSError:
                return self.end_session(conn)
        if not st["out"] and st["close"]:
            return self.end_session(conn)
        self.sel.modify(conn, selectors.EVENT_READ | (selectors.EVENT_WRITE if st["out"] else 0), ("tcp", TVT_DATA_PORT))

    def end_session(self, conn):
        self.sel.unregister(conn)
        del self.sessions[conn]
        conn.close()

    # main loop

    def serve(self):
        while True:
            timeout = None
            if self.heap:
                timeout = max(0.0, self.heap[0][0] - time.monotonic())
            for key, events in self.sel.select(timeout):
                kind, port = key.data
                if kind == "udp":
                    self.read_udp(port)
                elif kind == "listen":
                    self.accept(key.fileobj)
                elif kind == "http":
                    self.http.on_event(key.fileobj, events)
                else:
                    self.serve_session(key.fileobj, events)
            self.send_due()


def parse_args(argv):
    p = argparse.ArgumentParser(description="Simulated discovery devices for the lab.")
    p.add_argument("--iface", required=True)
    p.add_argument("--manifest", required=True)
    p.add_argument("--received", required=True)
    p.add_argument("--ready", required=True)
    p.add_argument("--per-family", type=int, default=1)
    p.add_argument("--families", default=",".join(FAMILIES))
    p.add_argument("--max-delay-ms", type=int, default=0)
    p.add_argument("--seed", default="1")
    p.add_argument("--move-on-set", action="store_true",
                   help="a device that accepts an address change takes the new address and announces it")
    p.add_argument("--reboot-seconds", type=float, default=firmware.REBOOT_SECONDS,
                   help="how long a camera stays silent while it installs new firmware")
    p.add_argument("--onvif-multicast-only", type=int, default=0, metavar="K",
                   help="one WS-Discovery device in K of each family (indexes K-1, 2K-1, ...) hears probes only "
                        "on the multicast group; 0: none")
    args = p.parse_args(argv)
    if args.onvif_multicast_only < 0:
        p.error("--onvif-multicast-only takes 0 (none) or a positive K")
    args.families = [f for f in args.families.split(",") if f]
    unknown = [f for f in args.families if f not in FAMILIES]
    if unknown:
        p.error("unknown families: %s (known: %s)" % (",".join(unknown), ",".join(FAMILIES)))
    return args


def main(argv=None):
    args = parse_args(argv)
    others = foreign_interfaces(args.iface)
    if others:
        sys.exit("devsim: refusing to run beside %s; start it in a namespace holding only lo and %s (lab.py does)"
                 % (", ".join(others), args.iface))
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: sys.exit(0))
    devices = build_devices(args.families, args.per_family, args.seed)
    onvif.choose_multicast_only(devices, args.onvif_multicast_only)
    add_addresses(args.iface, [d.ip for d in devices])
    sim = Simulator(args, devices)
    entries = [expected.manifest_entry(d) for d in devices]
    for d, entry in zip(devices, entries):
        if "wsd" in d.dialect.split("+"):
            entry["multicast_only"] = d.multicast_only
    for d, entry in zip(devices, entries):
        sim.http.add(d, entry["expected"])
    sim.config.add_pages()
    sim.firmware.add_pages()
    sim.open_sockets()
    write_atomically(args.manifest, "[\n%s\n]\n" % ",\n".join(json.dumps(e) for e in entries))
    write_atomically(args.ready, "%d\n" % os.getpid())
    try:
        sim.serve()
    finally:
        print("devsim: %(received)d received, %(replies)d replies sent, %(send_errors)d send errors" % sim.stats,
              file=sys.stderr)
        sim.log.close()


if __name__ == "__main__":
    main()
