#!/usr/bin/python3
"""The simulator's WS-Discovery side with devices that hear probes only on the multicast group, seen from the
workstation side of a lab, without Scoutrix.

Run as root:  /usr/bin/python3 tests/lab/test_devsim_onvif.py
"""
import json
import os
import sys
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import lab  # noqa: E402
from test_devsim import BROADCAST, WORKSTATION, wsd_probe  # noqa: E402

GROUP = "239.255.255.250"
WSD_FAMILIES = ("onvif", "t112", "t114", "dual")

# Sends each datagram of argv[2:] (hex) from one socket on port 3702 to its destination (argv[1]: comma-separated, one
# a datagram) and prints the datagrams that arrive within argv[0] seconds as JSON: [{"src", "dst", "hex"}].
CLIENT = r"""
import json, socket, sys, time
IP_PKTINFO = getattr(socket, "IP_PKTINFO", 8)
wait, destinations, datagrams = float(sys.argv[1]), sys.argv[2].split(","), sys.argv[3:]
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
s.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
s.bind(("0.0.0.0", 3702))
sent = [bytes.fromhex(h) for h in datagrams]
for to, data in zip(destinations, sent):
    s.sendto(data, (to, 3702))
got, deadline = [], time.monotonic() + wait
while time.monotonic() < deadline:
    s.settimeout(max(0.001, deadline - time.monotonic()))
    try:
        data, anc, _, src = s.recvmsg(65536, socket.CMSG_SPACE(12))
    except socket.timeout:
        break
    if data in sent:
        continue  # our own broadcast
    dst = next(socket.inet_ntoa(c[8:12]) for level, kind, c in anc if kind == IP_PKTINFO)
    got.append({"src": "%s:%d" % src, "dst": dst, "hex": data.hex()})
json.dump(got, sys.stdout)
"""


def index_of(entry):
    """The device's index within its family: the MAC's last two bytes hold index + 1."""
    return int(entry["mac"][-5:].replace(":", ""), 16) - 1


class MulticastOnlyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._lab = lab.Lab(per_family=6, families=list(WSD_FAMILIES) + ["sbcam"], onvif_multicast_only=3, seed=3)
        cls.L = cls._lab.__enter__()
        cls.addClassCleanup(cls._lab.__exit__, None, None, None)
        cls.wsd = [e for e in cls.L.manifest if e["family"] in WSD_FAMILIES]

    def probe(self, destinations, wait=0.5):
        """The replies to one Probe message sent to each destination in turn, from one socket."""
        msgid, data = wsd_probe()
        proc = self.L.run([lab.PYTHON, "-c", CLIENT, str(wait), ",".join(destinations)]
                          + [data.hex()] * len(destinations))
        self.assertEqual(proc.returncode, 0, proc.stderr)
        replies = json.loads(proc.stdout)
        for r in replies:
            self.assertEqual(r["dst"], WORKSTATION, "replies go by unicast to the prober")
            root = ET.fromstring(bytes.fromhex(r["hex"]))
            self.assertEqual(root.findtext(".//{*}RelatesTo"), msgid)
        return sorted(r["src"].split(":")[0] for r in replies)

    def test_manifest_marks_one_in_three(self):
        self.assertEqual({(e["family"], index_of(e)): e["multicast_only"] for e in self.wsd},
                         {(e["family"], index_of(e)): index_of(e) % 3 == 2 for e in self.wsd})
        self.assertEqual([e["mac"] for e in self.L.manifest if e["family"] == "sbcam" and "multicast_only" in e], [])

    def test_answers_by_probe_destination(self):
        everyone = [e["ip"] for e in self.wsd]
        listening = [e["ip"] for e in self.wsd if not e["multicast_only"]]
        rows = [
            ("broadcast only", [BROADCAST], listening),
            ("group only", [GROUP], everyone),
            # the same message to both, as the scanner sends it: each datagram a device hears is answered
            ("broadcast then group", [BROADCAST, GROUP], listening + everyone),
        ]
        for label, destinations, answering in rows:
            with self.subTest(label):
                self.assertEqual(self.probe(destinations), sorted(answering))

    def test_group_probe_logged_with_its_destination(self):
        _, data = wsd_probe("<d:Types>x:NetworkVideoDisplay</d:Types>")  # unanswered, but logged
        proc = self.L.run([lab.PYTHON, "-c", CLIENT, "0.1", GROUP, data.hex()])
        self.assertEqual(proc.returncode, 0, proc.stderr)
        logged = [(e["port"], e["src"], e["dst"]) for e in self.L.received() if e["hex"] == data.hex()]
        self.assertEqual(logged, [(3702, WORKSTATION + ":3702", GROUP)])


if __name__ == "__main__":
    unittest.main()
