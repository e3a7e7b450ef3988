#!/usr/bin/python3
"""The simulated devices' web side, seen from the workstation side of a lab, without Scoutrix.

Run as root:  /usr/bin/python3 tests/lab/test_devsim_http.py -v
The Digest check against lighttpd needs the lighttpd and apache2-utils packages; it is skipped without them.
"test_devsim_http.py client JSON" is the workstation-side client the tests run (see http_requests).
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import devsim_http as web  # noqa: E402
import lab  # noqa: E402

WORKSTATION = "10.77.0.1"
USER, PASSWORD = "admin", "admin123"
CELLINX_BODY = ('{"jsonData": {"username":"admin", "password":"pelto", "file":"param", "data":"%s"}}')
JSON_HEADERS = {"Content-Type": "application/json", "Accept": "application/json"}
FIRMWARE = "All.General.FirmwareVersion.VALUE"


def jpeg_frame(data):
    """(width, height, components) from the baseline frame header, walking the segments from SOI to EOI."""
    if data[:2] != b"\xff\xd8" or data[-2:] != b"\xff\xd9":
        raise ValueError("no SOI/EOI")
    pos, frame = 2, None
    while data[pos] == 0xFF and data[pos + 1] != 0xDA:
        marker, length = data[pos + 1], int.from_bytes(data[pos + 2:pos + 4], "big")
        if marker in (0xC1, 0xC2, 0xC3):
            raise ValueError("not baseline")
        if marker == 0xC0:
            frame = (int.from_bytes(data[pos + 7:pos + 9], "big"), int.from_bytes(data[pos + 5:pos + 7], "big"),
                     data[pos + 9])
        pos += 2 + length
    if data[pos + 1] != 0xDA or frame is None:
        raise ValueError("no frame or scan")
    return frame


def uptime_cell(body):
    """What the Uptime column shows for an about page: the text after the first "uptime=", up to a second one,
    read up to the first zero byte; None when there is no "uptime="."""
    text = body.split(b"\0", 1)[0].decode("latin-1")
    return text.split("uptime=")[1] if "uptime=" in text else None


def page_of(record):
    """(port, target) of the thumbnail request for a discovery record; the ports as a URL made of them reaches."""
    kind, mac = record["type"], record["mac"].upper()
    port = lambda key: int(record.get(key) or 80)  # noqa: E731
    rows = [
        (kind == "QV", "httpPort", "/image2/jpeg"),
        (kind == "SB" and mac.startswith("00:0A:61:"), "webPort",
         "/cgi-bin/GetImage.cgi?USER=admin&PWD=pelto&InputNumber=1"),
        (kind == "SB", "httpPort", "/cgi-bin/video.cgi"),
        (kind == "KSR", "httpPort", "/cgi-nopriv/bmp.cgi?type=rgb&single&size=small"),
        (kind == "ETRO", None, "/config/jpeg.cgi"),
        (kind == "HITRON" and "QV-RKHD16" not in record.get("model", ""), "httpPort", "/snapshot/1/snapshot.jpg"),
        (kind == "TVT", "httpPort", "/GetSnapshot"),
    ]
    for match, key, target in rows:
        if match:
            return (port(key) if key else 80), target
    return None


class Client:
    """Runs this file's client on the workstation side with a batch of requests."""

    def __init__(self, L):
        self.L = L

    def __call__(self, *requests):
        proc = self.L.run([lab.PYTHON, os.path.abspath(__file__), "client", json.dumps(list(requests))], timeout=120)
        if proc.returncode != 0:
            raise AssertionError("client failed: " + proc.stderr)
        return json.loads(proc.stdout)


def request(ip, port, target, auth=None, password=PASSWORD, **more):
    return dict(url="http://%s:%d%s" % (ip, port, target), auth=auth, user=USER, password=password, **more)


class JpegTest(unittest.TestCase):
    def test_snapshot_is_a_baseline_8x8_colour_jpeg(self):
        self.assertEqual(jpeg_frame(web.JPEG), (8, 8, 3))

    def test_frame_reader_refuses_broken_files(self):
        for label, data in [("cut", web.JPEG[:-2]), ("progressive", web.JPEG.replace(b"\xff\xc0", b"\xff\xc2", 1))]:
            with self.subTest(label), self.assertRaises(ValueError):
                jpeg_frame(data)


class WebSideTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._lab = lab.Lab(per_family=6, seed=3)  # six: every behaviour under both logins
        cls.L = cls._lab.__enter__()
        cls.addClassCleanup(cls._lab.__exit__, None, None, None)
        cls.fetch = Client(cls.L)

    def with_page(self, kind):
        return [e for e in self.L.manifest if kind in e.get("http", {})]

    def login_for(self, e):
        return e["http"]["auth"] if e["http"]["snapshot"]["credentials"] else None

    def test_pages_follow_the_discovery_record(self):
        for e in self.L.manifest:
            with self.subTest(e["family"], mac=e["mac"]):
                snap = e.get("http", {}).get("snapshot")
                self.assertEqual(page_of(e["expected"]), snap and (snap["port"], snap["target"]))

    def test_every_behaviour_under_both_logins(self):
        seen = {(e["http"]["behaviour"], e["http"]["auth"]) for e in self.with_page("snapshot")}
        self.assertEqual(seen, {(b, a) for b in ("jpeg", "unauthorized-body", "challenge") for a in ("basic", "digest")})
        self.assertEqual({e["expected_table"]["thumbnail"] for e in self.L.manifest},
                         {"image", "Login Fail", "logo", "Unsupported", ""})

    def test_snapshots(self):
        entries = self.with_page("snapshot")
        answers = self.fetch(*(request(e["ip"], e["http"]["snapshot"]["port"], e["http"]["snapshot"]["target"],
                                       self.login_for(e)) for e in entries))
        for e, a in zip(entries, answers):
            behaviour = e["http"]["behaviour"]
            with self.subTest(e["family"], mac=e["mac"], behaviour=behaviour):
                body = bytes.fromhex(a["body"])
                if behaviour == "jpeg":
                    self.assertEqual((a["status"], a["headers"].get("Content-Type")), (200, "image/jpeg"))
                    self.assertEqual(jpeg_frame(body), (8, 8, 3))
                    self.assertEqual(e["expected_table"]["thumbnail"], "image")
                elif behaviour == "unauthorized-body":
                    self.assertEqual(a["status"], 200)
                    self.assertIn(b"Unauthorized", body)
                    self.assertEqual(e["expected_table"]["thumbnail"], "Login Fail")
                else:
                    self.assertEqual(a["status"], 401)
                    self.assertEqual(a["headers"]["WWW-Authenticate"].split()[0].lower(), e["http"]["auth"])
                    self.assertEqual(e["expected_table"]["thumbnail"], "Login Fail")

    def test_logins(self):
        jpeg = [e for e in self.with_page("snapshot") if e["http"]["behaviour"] == "jpeg" and self.login_for(e)]
        basic = next(e for e in jpeg if e["http"]["auth"] == "basic")
        digest = next(e for e in jpeg if e["http"]["auth"] == "digest")
        rows = [  # (label, device, client login, password, tool, status or None for a client error)
            ("basic, right password", basic, "basic", PASSWORD, "urllib", 200),
            ("basic, wrong password", basic, "basic", "admin124", "urllib", 401),
            ("basic, none", basic, None, PASSWORD, "urllib", 401),
            ("basic device, digest client", basic, "digest", PASSWORD, "urllib", 401),
            ("digest, right password", digest, "digest", PASSWORD, "urllib", 200),
            ("digest, wrong password", digest, "digest", "admin124", "urllib", 401),
            ("digest, none", digest, None, PASSWORD, "urllib", 401),
            ("digest device, basic client", digest, "basic", PASSWORD, "urllib", None),  # urllib refuses the scheme
            ("digest, curl", digest, "digest", PASSWORD, "curl", 200),
            ("digest, curl, wrong password", digest, "digest", "x", "curl", 401),
            ("basic, curl", basic, "basic", PASSWORD, "curl", 200),
        ]
        answers = self.fetch(*(request(e["ip"], e["http"]["snapshot"]["port"], e["http"]["snapshot"]["target"],
                                       login, password, tool=tool) for _, e, login, password, tool, _ in rows))
        for (label, e, _, _, _, status), a in zip(rows, answers):
            with self.subTest(label):
                self.assertEqual(a.get("status"), status, a)
                self.assertEqual("error" in a, status is None, a)
        challenges = {e["http"]["auth"]: a["headers"]["WWW-Authenticate"]
                      for (_, e, login, _, _, _), a in zip(rows, answers) if login is None}
        self.assertRegex(challenges["basic"], r'^Basic realm="[^"]+"$')
        self.assertEqual(set(web.auth_params(challenges["digest"][7:])), {"realm", "qop", "algorithm", "nonce", "opaque"})
        self.assertEqual(web.auth_params(challenges["digest"][7:])["qop"], "auth")

    def test_about_pages(self):
        entries = self.with_page("about")
        answers = self.fetch(*(request(e["ip"], e["http"]["about"]["port"], e["http"]["about"]["target"],
                                       e["http"]["auth"]) for e in entries))
        shown = set()
        for e, a in zip(entries, answers):
            with self.subTest(e["family"], mac=e["mac"]):
                self.assertEqual(a["status"], 200)
                cell = uptime_cell(bytes.fromhex(a["body"]))
                self.assertEqual(e["expected_table"]["uptime"], cell if cell is not None else e["expected"]["uptime"])
                shown.add("zero byte" if b"\0" in bytes.fromhex(a["body"]) else cell is not None)
        self.assertEqual(shown, {True, False, "zero byte"})

    def test_cellinx_parameters(self):
        rows = [("All.General.FirmwareVersion.VALUE", "version"), ("All.Network._1.CurrentSubnetMask.VALUE", "netmask"),
                ("All.Network._1.CurrentDefaultGateway.VALUE", "gateway"), ("All.Network._1.CurrentDefaultDns.VALUE", None)]
        entries = self.with_page("cellinx")
        self.assertEqual({e["family"] for e in entries}, {"cellinx", "encpsb"})
        answers = iter(self.fetch(*(request(e["ip"], e["http"]["cellinx"]["port"], e["http"]["cellinx"]["target"],
                                            method="POST", body=CELLINX_BODY % name, headers=JSON_HEADERS)
                                    for e in entries for name, _ in rows)))
        for e in entries:
            for name, column in rows:
                a = next(answers)
                with self.subTest(e["family"], mac=e["mac"], name=name):
                    body = bytes.fromhex(a["body"]).decode()
                    self.assertEqual(a["status"], 200)
                    self.assertRegex(body, r'^"[^"]*",\r\n$')
                    value = body.replace('"', "").replace("\r\n", "").replace(",", "")
                    self.assertEqual(value, e["expected_table"][column] if column else e["expected"]["dns"])
        leased = [e for e in entries if e["expected_table"]["netmask"] != e["expected"]["netmask"]]
        self.assertTrue(leased, "some cameras report current values that differ from their stored settings")

    def test_refusals(self):
        cam = self.with_page("cellinx")[0]
        ip, port, target = cam["ip"], cam["http"]["cellinx"]["port"], cam["http"]["cellinx"]["target"]
        snap = cam["http"]["snapshot"]
        logo = next(e for e in self.L.manifest if e["family"] == "krx")
        digest = next(e for e in self.with_page("about") if e["http"]["auth"] == "digest")
        garbled = ('GET %s HTTP/1.1\r\nAuthorization: Digest username="admin", nonce="\u00e9%s", uri="%s", '
                   'response=\u00e9\r\n\r\n' % (digest["http"]["about"]["target"], "0" * 31, digest["http"]["about"]["target"]))
        rows = [  # (label, request, status or None for a connection that is dropped)
            ("parameters, factory password wrong", request(ip, port, target, method="POST", headers=JSON_HEADERS,
                                                           body=(CELLINX_BODY % FIRMWARE).replace("pelto", "x")), 403),
            ("parameters, unknown name", request(ip, port, target, method="POST", body=CELLINX_BODY % "All.X.VALUE"), 404),
            ("parameters, not JSON", request(ip, port, target, method="POST", body="data=1"), 400),
            ("parameters by GET", request(ip, port, target), 405),
            ("snapshot by POST", request(ip, snap["port"], snap["target"], "basic", method="POST", body=""), 405),
            ("unknown page", request(ip, snap["port"], "/index.html"), 404),
            ("device without web pages", request(logo["ip"], 80, "/"), None),
            ("simulator's own address", request("10.77.0.2", 80, "/"), None),
            ("not HTTP", dict(tool="raw", host=ip, port=80, data="HELLO\r\n\r\n"), 400),
            ("garbled Digest answer", dict(tool="raw", host=digest["ip"], port=80, data=garbled), 401),
        ]
        for (label, _, status), a in zip(rows, self.fetch(*(r for _, r, _ in rows))):
            with self.subTest(label):
                self.assertEqual(a.get("status"), status, a)
                if status is None:
                    self.assertIn("error", a)

    def test_requests_logged(self):
        cam = next(e for e in self.with_page("cellinx") if (e["http"]["auth"], e["http"]["behaviour"]) == ("basic", "jpeg"))
        snap, query = cam["http"]["snapshot"], cam["http"]["cellinx"]
        body = CELLINX_BODY % FIRMWARE
        self.fetch(request(cam["ip"], snap["port"], snap["target"], "basic", headers={"X-Mark": "snapshot"}),
                   request(cam["ip"], query["port"], query["target"], method="POST", body=body,
                           headers=dict(JSON_HEADERS, **{"X-Mark": "query"})))
        marked = [e for e in self.L.received() if e["proto"] == "http" and "x-mark" in e["headers"]]
        basic = "Basic YWRtaW46YWRtaW4xMjM="  # admin:admin123
        got = [(e["headers"]["x-mark"], e["method"], e["path"], e["port"], e["dst"], e["mac"], e["authorization"],
                bytes.fromhex(e["hex"])) for e in marked]
        self.assertEqual(got, [
            ("snapshot", "GET", snap["target"], snap["port"], cam["ip"], cam["mac"], "", b""),  # the challenge
            ("snapshot", "GET", snap["target"], snap["port"], cam["ip"], cam["mac"], basic, b""),
            ("query", "POST", query["target"], query["port"], cam["ip"], cam["mac"], "", body.encode())])
        self.assertEqual(marked[2]["headers"]["content-type"], "application/json")
        self.assertTrue(all(e["src"].startswith(WORKSTATION + ":") and isinstance(e["t"], float) for e in marked))


LIGHTTPD_CONF = """server.document-root = "{root}/www"
server.bind = "127.0.0.1"
server.port = {port}
server.errorlog = "{root}/error.log"
server.modules = ("mod_auth", "mod_authn_file")
auth.backend = "htdigest"
auth.backend.htdigest.userfile = "{root}/htdigest"
auth.require = ("/" => ("method" => "digest", "realm" => "{realm}", "require" => "valid-user"))
"""


class DigestAgainstLighttpdTest(unittest.TestCase):
    """The same Digest client code against lighttpd (mod_auth, htdigest) and against a simulated device."""

    PORT, REALM, TARGET = 8765, "lab", "/snapshot.jpg?size=small"

    @classmethod
    def setUpClass(cls):
        missing = [tool for tool in ("lighttpd", "htdigest") if shutil.which(tool) is None]
        if missing:
            raise unittest.SkipTest("%s not installed (apt-get install lighttpd apache2-utils)" % " and ".join(missing))
        cls._lab = lab.Lab(per_family=4, families=["etro"], seed=3)
        cls.L = cls._lab.__enter__()
        cls.addClassCleanup(cls._lab.__exit__, None, None, None)
        cls.fetch = Client(cls.L)
        root = tempfile.mkdtemp(prefix="scoutrix-lighttpd-")
        cls.addClassCleanup(shutil.rmtree, root, True)
        os.makedirs(os.path.join(root, "www"))
        with open(os.path.join(root, "www", "snapshot.jpg"), "wb") as f:
            f.write(web.JPEG)
        subprocess.run(["htdigest", "-c", os.path.join(root, "htdigest"), cls.REALM, USER], check=True,
                       input="%s\n%s\n" % (PASSWORD, PASSWORD), text=True, capture_output=True)
        conf = os.path.join(root, "lighttpd.conf")
        with open(conf, "w") as f:
            f.write(LIGHTTPD_CONF.format(root=root, port=cls.PORT, realm=cls.REALM))
        log = open(os.path.join(root, "lighttpd.out"), "w")
        cls.addClassCleanup(log.close)
        server = subprocess.Popen(cls.L.command(["lighttpd", "-D", "-f", conf]), stdout=log, stderr=subprocess.STDOUT)

        def stop():
            server.terminate()
            server.wait()
        cls.addClassCleanup(stop)
        ready = cls.fetch(dict(tool="wait-port", host="127.0.0.1", port=cls.PORT))[0]
        if not ready.get("ready"):
            with open(os.path.join(root, "error.log")) as f:
                raise AssertionError("lighttpd did not listen: " + f.read())

    def test_same_client_same_outcome(self):
        device = next(e for e in self.L.manifest if (e["http"]["auth"], e["http"]["behaviour"]) == ("digest", "jpeg"))
        servers = [("lighttpd", "127.0.0.1", self.PORT, self.TARGET),
                   ("simulator", device["ip"], 80, device["http"]["snapshot"]["target"])]
        rows = [("urllib, right password", "urllib", PASSWORD, 200), ("urllib, wrong password", "urllib", "x", 401),
                ("simulator's own hash, right password", "raw-digest", PASSWORD, 200),
                ("simulator's own hash, wrong password", "raw-digest", "x", 401)]
        batch = [request(host, port, target, "digest", password, tool=tool)
                 for _, host, port, target in servers for _, tool, password, _ in rows]
        answers = iter(self.fetch(*batch))
        for server, *_ in servers:
            for label, _, _, status in rows:
                a = next(answers)
                with self.subTest(server=server, case=label):
                    self.assertEqual(a.get("status"), status, a)
                    if status == 200:
                        self.assertEqual(bytes.fromhex(a["body"]), web.JPEG)


# workstation side

def http_requests(requests):
    """Answers to a batch of requests: {"status", "headers", "body" (hex)} or {"error"}. A request is
    {"url", "method", "body", "headers", "auth": "basic"|"digest"|None, "user", "password"} sent by "tool":
    "urllib" (default; the auth handlers answer the challenge), "curl", "raw-digest" (one challenge answered
    with the simulator's own Digest arithmetic), "raw" ({"host", "port", "data"}), "wait-port" ({"host", "port"})."""
    tools = {"urllib": by_urllib, "curl": by_curl, "raw-digest": by_raw_digest, "raw": by_raw, "wait-port": wait_port}
    answers = []
    for r in requests:
        try:
            answers.append(tools[r.get("tool", "urllib")](r))
        except (OSError, ValueError) as e:
            answers.append({"error": "%s: %s" % (type(e).__name__, e)})
    return answers


def answer(status, headers, body):
    return {"status": status, "headers": dict(headers or {}), "body": (body or b"").hex()}


def by_urllib(r):
    import urllib.error
    import urllib.request
    handlers = [urllib.request.ProxyHandler({})]
    if r.get("auth"):
        passwords = urllib.request.HTTPPasswordMgrWithDefaultRealm()
        passwords.add_password(None, r["url"], r["user"], r["password"])
        handlers.append({"basic": urllib.request.HTTPBasicAuthHandler,
                         "digest": urllib.request.HTTPDigestAuthHandler}[r["auth"]](passwords))
    body = r["body"].encode() if r.get("body") is not None else None
    req = urllib.request.Request(r["url"], data=body, method=r.get("method", "GET"), headers=r.get("headers", {}))
    try:
        with urllib.request.build_opener(*handlers).open(req, timeout=10) as resp:
            return answer(resp.status, resp.headers, resp.read())
    except urllib.error.HTTPError as e:
        body = e.read()
        return answer(e.code, e.headers, body if isinstance(body, bytes) else body.encode())


def by_curl(r):
    login = ["--" + r["auth"], "--user", "%s:%s" % (r["user"], r["password"])] if r.get("auth") else []
    done = subprocess.run(["curl", "--silent", "--noproxy", "*", "--max-time", "10", *login, "--output", "-",
                           "--write-out", "\n%{http_code}", r["url"]], capture_output=True)
    body, _, code = done.stdout.rpartition(b"\n")
    return answer(int(code or 0), {}, body) if done.returncode == 0 else {"error": "curl exit %d" % done.returncode}


def by_raw_digest(r):
    import http.client
    import secrets
    import urllib.parse
    url = urllib.parse.urlsplit(r["url"])
    target = url.path + ("?" + url.query if url.query else "")
    conn = http.client.HTTPConnection(url.hostname, url.port or 80, timeout=10)
    conn.request("GET", target)
    challenge = conn.getresponse()
    challenge.read()
    conn.close()
    p = web.auth_params(challenge.getheader("WWW-Authenticate", "").partition(" ")[2])
    cnonce, nc = secrets.token_hex(8), "00000001"
    fields = dict(username=r["user"], realm=p["realm"], nonce=p["nonce"], uri=target, cnonce=cnonce,
                  response=web.digest_response(r["user"], r["password"], p["realm"], "GET", target, p["nonce"], nc,
                                               cnonce))
    if "opaque" in p:
        fields["opaque"] = p["opaque"]
    header = "Digest " + ", ".join('%s="%s"' % kv for kv in fields.items()) + ", qop=auth, nc=" + nc
    conn = http.client.HTTPConnection(url.hostname, url.port or 80, timeout=10)
    conn.request("GET", target, headers={"Authorization": header})
    resp = conn.getresponse()
    return answer(resp.status, resp.getheaders(), resp.read())


def by_raw(r):
    import socket
    with socket.create_connection((r["host"], r["port"]), timeout=10) as s:
        s.sendall(r["data"].encode())
        got = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            got += chunk
    status = re.match(rb"HTTP/1\.\d (\d{3})", got)
    return answer(int(status.group(1)), {}, got) if status else {"error": "no status line: %r" % got[:80]}


def wait_port(r):
    """Connects until something listens (a server started just before); gives up after 20 s."""
    import socket
    import time
    deadline = time.monotonic() + 20
    while True:
        try:
            socket.create_connection((r["host"], r["port"]), timeout=2).close()
            return {"ready": True}
        except OSError:
            if time.monotonic() > deadline:
                return {"ready": False}
            time.sleep(0.05)


if __name__ == "__main__":
    if sys.argv[1:2] == ["client"]:
        json.dump(http_requests(json.loads(sys.argv[2])), sys.stdout)
    else:
        unittest.main()
