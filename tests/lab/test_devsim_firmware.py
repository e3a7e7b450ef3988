#!/usr/bin/python3
"""Firmware upgrades of the simulated devices, played from the workstation side of a lab.

Run as root:  /usr/bin/python3 tests/lab/test_devsim_firmware.py -v
The requests are built here by hand: request heads, multipart bodies, Digest answers, recorder session lines.
"test_devsim_firmware.py client JSON" is the workstation-side client the tests run (see client_ops).
"""
import base64
import email
import email.policy
import hashlib
import json
import os
import random
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import lab  # noqa: E402
import test_devsim as simtest  # noqa: E402  (its discovery probes)

USER, PASSWORD = "admin", "admin123"
BASIC = "Basic " + base64.b64encode(b"admin:admin123").decode()
WRONG_BASIC = "Basic " + base64.b64encode(b"admin:admin124").decode()
REBOOT_SECONDS = 3.0
FILE_SIZE = 5 << 20
QV_BOUNDARY = {"kernel": "----WebKitFormBoundary2UgXiY19wHjHLp9u", "server": "----WebKitFormBoundarye3lDzQECAFP7NTuf"}
LIBRARY_BOUNDARY = "boundary_.oOo._MTk4NzY1NDMyMQ==MjAyNDA1MDYwNw=="  # the HTTP library's kind: quoted in the head
ACCEPT = "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,*/*;q=0.8"
OCTETS = ("Content-Type", "application/octet-stream")
SB_CODE = "/cgi-bin/admin/code_update"
FORGED_NONCE = "00000001" + "0" * 24
APP_PROGRESS = ["1/0", "1/25", "1/50", "1/75", "1/100", "2/0", "2/25", "2/50", "2/75", "2/100", "0/0"]
CODE_PROGRESS = ["status=1&percent=0", "status=50&percent=0", "status=50&percent=25", "status=50&percent=50",
                 "status=50&percent=75", "status=100&percent=100"]
# (probe, to port, listen port, from port) of each camera family's discovery dialect
PROBES = {family: next((probe, to, listen, frm) for d, probe, to, listen, frm, families, _ in simtest.UDP_ROWS
                       if family in families) for family in ("qv", "ksr", "sbcam", "tvt")}


def md5(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def digest_response(user, realm, password, method, uri, nonce, nc, cnonce, qop):
    """RFC 2617, qop=auth: MD5(HA1:nonce:nc:cnonce:qop:HA2)."""
    return md5(":".join((md5("%s:%s:%s" % (user, realm, password)), nonce, nc, cnonce, qop,
                         md5("%s:%s" % (method, uri)))))


def challenge_items(challenge):
    """The code form's client reading of a challenge: (realm, nonce, qop), defaults "IP Camera", "", "auth"."""
    realm, nonce, qop = "IP Camera", "", "auth"
    for item in challenge.replace(", ", ",").replace('"', "").split(","):
        if "=" in item:
            value = item.split("=", 1)[1]
            if "realm" in item:
                realm = value
            elif "nonce" in item:
                nonce = value
            elif "qop" in item:
                qop = value
    return realm, nonce, qop


def code_form_authorization(challenge, password=PASSWORD, realm=None, cnonce="0a4f113b"):
    """The hand-made Authorization of the SB code form; realm overrides the one read from the challenge."""
    got_realm, nonce, qop = challenge_items(challenge)
    realm = got_realm if realm is None else realm
    nc = "00000001"
    response = digest_response(USER, realm, password, "POST", SB_CODE, nonce, nc, cnonce, qop)
    return ('Digest username="%s",realm="%s",nonce="%s",uri="%s",cnonce="%s",nc=%s,response="%s",qop=%s,'
            'charset=utf-8,algorithm="MD5"' % (USER, realm, nonce, SB_CODE, cnonce, nc, response, qop))


def params(challenge):
    """key=value parameters of an RFC 7616 challenge."""
    return {m.group(1).lower(): m.group(2) if m.group(2) is not None else m.group(3)
            for m in re.finditer(r'(\w+)=(?:"([^"]*)"|([^\s,]*))', challenge)}


def rfc7616_authorization(challenge, method, uri, password=PASSWORD):
    p = params(challenge)
    cnonce, nc = "6b8b4567", "00000001"
    response = digest_response(USER, p["realm"], password, method, uri, p["nonce"], nc, cnonce, "auth")
    return ('Digest username="%s", realm="%s", nonce="%s", uri="%s", qop=auth, nc=%s, cnonce="%s", response="%s", '
            'opaque="%s", algorithm=MD5' % (USER, p["realm"], p["nonce"], uri, nc, cnonce, response, p["opaque"]))


def form(boundary, parts, close=True):
    """Body segments of a multipart/form-data body; parts: (part headers [(name, value)], content segment)."""
    segments = []
    for headers, content in parts:
        segments.append({"text": "--%s\r\n%s\r\n" % (boundary, "".join("%s: %s\r\n" % h for h in headers))})
        segments += [content, {"text": "\r\n"}]
    if close:
        segments.append({"text": "--%s--\r\n" % boundary})
    return segments


def disposition(name, filename=None):
    return ("Content-Disposition", 'form-data; name="%s"' % name + ('; filename="%s"' % filename if filename else ""))


def text(value):
    return {"text": value}


def body_bytes(segments):
    """The bytes of small text-only segments (for the reader's own tests)."""
    return b"".join(s["text"].encode("latin-1") for s in segments)


def binary_versions(reply):
    """(first, second) version texts of a binary reply: payload 394..397 and 398..401, highest offset first."""
    return tuple(".".join(str(b) for b in reversed(reply[48 + at:48 + at + 4])) for at in (394, 398))


def text_version(reply):
    return dict(p.split("=", 1) for p in reply.decode("latin-1").split("&")).get("version")


def nas_version(reply):
    return reply[192:224].split(b"\0", 1)[0].decode("latin-1")


def tvt_version(reply):
    return json.loads(reply)["version"]


VERSION_OF_REPLY = {"qv": binary_versions, "ksr": text_version, "sbcam": nas_version, "tvt": tvt_version}


class MultipartReaderTest(unittest.TestCase):
    """The simulator's incremental reader against the email package's whole-message parser, cut anywhere."""

    def setUp(self):
        import devsim_firmware
        self.fw = devsim_firmware

    def whole(self, boundary, body):
        head = b'Content-Type: multipart/form-data; boundary="%s"\r\n\r\n' % boundary.encode()
        msg = email.message_from_bytes(head + body, policy=email.policy.HTTP)
        return [(p.get_param("name", header="content-disposition"), p.get_filename(),
                 hashlib.sha256(p.get_payload(decode=True)).hexdigest()) for p in msg.iter_parts()]

    def read(self, boundary, body, cuts):
        reader = self.fw.MultipartReader(boundary)
        for a, b in zip([0] + cuts, cuts + [len(body)]):
            reader.feed(body[a:b])
        reader.close()
        return reader

    def test_same_parts_wherever_the_body_is_cut(self):
        rng = random.Random(5)
        payload = bytes(rng.randrange(256) for _ in range(3000)) + b"\r\n--" + LIBRARY_BOUNDARY[:-1].encode()
        boundary = LIBRARY_BOUNDARY
        body = body_bytes(form(boundary, [([disposition("Q_UPLOAD_ID")], text("server")),
                                          ([disposition("server_file", "a b.rom"), OCTETS],
                                           text(payload.decode("latin-1"))),
                                          ([disposition("text")], text("Upload"))]))
        wanted = self.whole(boundary, body)
        self.assertEqual([w[:2] for w in wanted], [("Q_UPLOAD_ID", None), ("server_file", "a b.rom"), ("text", None)])
        marker = body.index(b"\r\n--" + boundary.encode(), 100)
        cut_rows = [("whole", []), ("every byte", list(range(1, len(body)))),
                    ("inside each delimiter", [m + k for m in (0, marker) for k in (1, 3, 9)]),
                    ("random", sorted(rng.sample(range(1, len(body)), 40)))]
        for label, cuts in cut_rows:
            with self.subTest(label):
                reader = self.read(boundary, body, cuts)
                self.assertTrue(reader.ok(), reader.problems)
                self.assertEqual([(p.name, p.filename, p.hash.hexdigest()) for p in reader.parts], wanted)
                self.assertEqual(reader.describe()["fields"], {"Q_UPLOAD_ID": "server", "text": "Upload"})

    def test_broken_framing_is_told(self):
        b = "xyz"
        good = body_bytes(form(b, [([disposition("f", "n")], text("data"))]))
        rows = [  # (label, body, problem text)
            ("no close delimiter", good[:-len("--xyz--\r\n")], "no close delimiter"),
            ("another boundary", good.replace(b"xyz", b"abc"), "no delimiter"),
            ("text after a delimiter", good.replace(b"--xyz\r\n", b"--xyzjunk\r\n", 1), "text after"),
            ("header line without colon", good.replace(b"Content-Disposition:", b"Content-Disposition", 1),
             "malformed part header"),
            ("preamble", b"hello\r\n" + good, "5 bytes before the first delimiter"),
        ]
        for label, body, problem in rows:
            with self.subTest(label):
                reader = self.read(b, body, [7])
                self.assertFalse(reader.ok())
                self.assertTrue(any(problem in p for p in reader.problems), reader.problems)

    def test_digest_arithmetic_of_these_tests(self):
        # RFC 2617, section 3.5
        self.assertEqual(digest_response("Mufasa", "testrealm@host.com", "Circle Of Life", "GET", "/dir/index.html",
                                         "dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000001", "0a4f113b", "auth"),
                         "6629fae49393a05397450978507c4ef1")
        self.assertEqual(challenge_items('Digest nonce="abc==",qop="auth"'), ("IP Camera", "abc==", "auth"))


class FirmwareLabTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._lab = lab.Lab(per_family=8, families=["qv", "ksr", "sbcam", "tvt"], seed=11)
        cls.L = cls._lab.__enter__()
        cls.addClassCleanup(cls._lab.__exit__, None, None, None)
        cls.file = os.path.join(cls.L.workdir, "firmware.bin")
        data = random.Random(1).randbytes(FILE_SIZE)
        with open(cls.file, "wb") as f:
            f.write(data)
        cls.sha256 = hashlib.sha256(data).hexdigest()
        cls.small = os.path.join(cls.L.workdir, "small.bin")
        with open(cls.small, "wb") as f:
            f.write(b"\r\n--small firmware\r\n" * 50)
        cls.small_sha256 = hashlib.sha256(b"\r\n--small firmware\r\n" * 50).hexdigest()

    # helpers

    def client(self, *ops):
        proc = self.L.run([lab.PYTHON, os.path.abspath(__file__), "client", json.dumps(list(ops))], timeout=300)
        if proc.returncode != 0:
            raise AssertionError("client failed: " + proc.stderr)
        return json.loads(proc.stdout)

    def device(self, family, index):
        return [e for e in self.L.manifest if e["family"] == family][index]

    def post(self, e, target, headers, body, wait=20, method="POST"):
        return {"op": "http", "host": e["ip"], "port": 80, "method": method, "target": target, "headers": headers,
                "body": body, "wait": wait}

    def marked(self, request, mark):
        return dict(request, headers=request["headers"] + [["X-Mark", mark]])

    def entries_marked(self, mark):
        return [x for x in self.L.received() if x["proto"] == "http" and x["headers"].get("x-mark") == mark]

    def configs(self, kind, e):
        return [x["config"] for x in self.L.received() if x.get("config", {}).get("kind") == kind
                and x["config"]["mac"] == e["mac"]]

    def probe(self, family, ip=None, until=None):
        """A discovery probe op; with until, probes every 0.3 s until the device at ip answers."""
        probe, to, listen, frm = PROBES[family]
        op = {"op": "probe", "hex": probe.hex(), "to_port": to, "listen_port": listen, "from_port": frm,
              "wait": 0.4}
        return dict(op, op="await", ip=ip, limit=40) if until else op

    def from_device(self, answer, e):
        return [bytes.fromhex(r["hex"]) for r in answer["replies"] if r["src"].split(":")[0] == e["ip"]]

    def check_reboot(self, family, e, reboot_answer, silent, back, version):
        """silent: a probe sent right after the reboot request; back: the await op's answer."""
        siblings = [x for x in self.L.manifest if x["family"] == family and x["mac"] != e["mac"]]
        self.assertEqual(self.from_device(silent, e), [], "no answer while rebooting")
        self.assertTrue(any(self.from_device(silent, x) for x in siblings), "the other devices answer meanwhile")
        self.assertIsNotNone(back["reply"], "the device answers again")
        self.assertGreaterEqual(back["t_answer"] - reboot_answer["t_sent"], REBOOT_SECONDS)
        self.assertEqual(VERSION_OF_REPLY[family](bytes.fromhex(back["reply"])), version)

    def qv_upload(self, e, which, filename, auth=BASIC, path=None, boundary=None, announce=None, close=True):
        boundary = boundary or QV_BOUNDARY[which]
        content = {"file": path or self.file}
        parts = ([([disposition("Q_UPLOAD_ID")], text("server"))] if which == "server" else [])
        parts.append(([disposition(which + "_file", filename), OCTETS], content))
        headers = [["Authorization", auth], ["Accept", ACCEPT], ["Cache-Control", "max-age=0"], ["DNT", "1"],
                   ["Origin", "http://" + e["ip"]], ["Referer", "http://%s/firmware.html?submenuid=4_1" % e["ip"]],
                   ["Accept-Encoding", "gzip,deflate,sdch"], ["Accept-Language", "en-US,en;q=0.8"],
                   ["Content-Type", "multipart/form-data; boundary=" + (announce or boundary)]]
        target = e["config"]["firmware"][which]["target"]
        return self.post(e, target, headers, form(boundary, parts, close), wait=2 if e["config"]["firmware"][
            "answers_upload"] is False and auth == BASIC else 20)

    def ksr_upload(self, e, filename, auth=BASIC, parts=None):
        parts = parts or [([disposition("file_1", filename), OCTETS], {"file": self.file}),
                          ([disposition("text")], text("Upload"))]
        headers = [["Authorization", auth], ["Cache-Control", "max-age=0"], ["Accept", ACCEPT],
                   ["Content-Type", 'multipart/form-data; boundary="%s"' % LIBRARY_BOUNDARY]]
        return self.post(e, "/cgi-bin/code_update.cgi", headers, form(LIBRARY_BOUNDARY, parts))

    def code_upload(self, e, filename, authorization=None, body=True):
        headers = [["Content-Type", "multipart/form-data"]]
        if body:
            headers.append(["Content-Disposition", 'form-data; name="FileInput"; filename="%s"' % filename])
        if authorization:
            headers.insert(0, ["Authorization", authorization])
        segments = form("sbBoundary42", [([], {"file": self.file})]) if body else []
        return self.post(e, SB_CODE, headers, segments)

    def app_upload(self, e, filename, authorization=None):
        headers = [["Content-Type", 'multipart/form-data; boundary="%s"' % LIBRARY_BOUNDARY]]
        if authorization:
            headers.insert(0, ["Authorization", authorization])
        part = ([disposition("upfile", filename), ("Content-Type", "multipart/form-data")], {"file": self.file})
        return self.post(e, "/admin/appupdate.cgi", headers, form(LIBRARY_BOUNDARY, [part]))

    def poll(self, e, which, auth=BASIC):
        target = e["config"]["firmware"][which]["progress"]
        return self.post(e, target, [["Authorization", auth]] if auth else [], [], method="GET")

    # tests

    def test_manifest_tells_each_device_s_firmware_side(self):
        for family, rule in [("qv", lambda fw, i: fw["answers_upload"] == (i % 4 != 3)),
                             ("ksr", lambda fw, i: fw["upload"]["parts"] == ["file_1", "text"]),
                             ("sbcam", lambda fw, i: (fw["finishes"], fw["code"]["realm"] is not None,
                                                      fw["code"]["padded_nonce"]) == (i % 4 != 3, i % 2 == 0,
                                                                                      i % 4 >= 2)),
                             ("tvt", lambda fw, i: fw["fails"] == (i % 3 == 2))]:
            for i in range(8):
                e = self.device(family, i)
                with self.subTest(family, index=i):
                    fw = e["config"]["firmware"]
                    self.assertTrue(rule(fw, i), fw)
                    if family != "tvt":
                        self.assertEqual((fw["port"], fw["reboot_seconds"]), (80, REBOOT_SECONDS))
        self.assertEqual(self.device("qv", 0)["config"]["firmware"]["kernel"]["boundary"], QV_BOUNDARY["kernel"])
        self.assertEqual(self.device("qv", 0)["config"]["firmware"]["server"]["boundary"], QV_BOUNDARY["server"])

    def test_qv_uploads(self):
        qv = [self.device("qv", i) for i in range(5)]
        rows = [  # (label, request, status, log fields)
            ("kernel, Basic device", self.qv_upload(qv[0], "kernel", "QV_Kernel_V1.2.3.4.rom"), 200,
             {"which": "kernel", "boundary_ok": True, "name": "QV_Kernel_V1.2.3.4.rom", "size": FILE_SIZE,
              "sha256": self.sha256, "parts": ["kernel_file"], "version": "1.2.3.4"}),
            ("server, Digest device takes Basic up front", self.qv_upload(qv[1], "server", "QV_Server_V5.6.7.8.rom"),
             200, {"which": "server", "boundary_ok": True, "parts": ["Q_UPLOAD_ID", "server_file"],
                   "fields": {"Q_UPLOAD_ID": "server"}, "sha256": self.sha256, "version": "5.6.7.8"}),
            ("wrong password", self.qv_upload(qv[2], "kernel", "k.rom", WRONG_BASIC, self.small), 401,
             {"login_ok": False, "sha256": self.small_sha256}),
            ("library boundary instead of the form's", self.qv_upload(qv[4], "kernel", "k.rom", path=self.small,
                                                                      boundary=LIBRARY_BOUNDARY), 200,
             {"boundary_ok": False, "multipart_ok": True, "sha256": self.small_sha256}),
            ("body without close delimiter", self.qv_upload(qv[4], "server", "s.rom", path=self.small, close=False),
             400, {"boundary_ok": False, "multipart_ok": False, "problems": ["no close delimiter"]}),
        ]
        answers = self.client(*(self.marked(r, label) for label, r, _, _ in rows))
        for (label, request, status, fields), a in zip(rows, answers):
            with self.subTest(label):
                self.assertEqual(a.get("status"), status, a)
                e = next(x for x in qv if x["ip"] == request["host"])
                entries = self.entries_marked(label)
                self.assertEqual(len(entries), 1)
                cfg = entries[0]["config"]
                self.assertEqual({k: cfg[k] for k in fields}, fields)
                self.assertEqual((cfg["kind"], cfg["mac"], cfg["status"]), ("qv-upload", e["mac"], status))
                self.assertEqual(cfg["header_order"], [h[0] for h in a["sent_headers"]])
                self.assertEqual((entries[0]["body_length"], entries[0]["cut"]), (a["sent"], True))
                self.assertEqual(len(entries[0]["hex"]), 2048, "the body's first 1024 bytes")
                if status == 200:
                    self.assertIn("upgrade complete", bytes.fromhex(a["body"]).decode().lower())
                if status == 401:
                    self.assertEqual(a["headers"]["www-authenticate"].split()[0].lower(),
                                     e["config"]["firmware"]["auth"])
        first = bytes.fromhex(self.entries_marked(rows[0][0])[0]["hex"])
        self.assertTrue(first.startswith(b"--" + QV_BOUNDARY["kernel"].encode() + b"\r\n"))

    def test_qv_device_that_never_answers_its_upload(self):
        e = self.device("qv", 3)
        self.assertFalse(e["config"]["firmware"]["answers_upload"])
        silent, refused = self.client(self.qv_upload(e, "kernel", "QV_Kernel_V9.9.9.9.rom"),
                                      self.qv_upload(e, "kernel", "k.rom", WRONG_BASIC, self.small))
        self.assertEqual((silent.get("silent"), silent.get("closed")), (True, False), silent)
        self.assertEqual(refused.get("status"), 401)
        cfg = self.configs("qv-upload", e)
        self.assertEqual([(c["answered"], c["status"], c["complete"], c["sha256"]) for c in cfg],
                         [(False, None, True, self.sha256), (True, 401, True, self.small_sha256)])

    def test_qv_reboot_announces_the_uploaded_versions(self):
        e = self.device("qv", 5)
        reboot_headers = [["Connection", "keep-alive"], ["Authorization", BASIC],
                          ["Context-Type", "application/x-www-form-urlencoded"],
                          ["Content-Type", "text/plain;charset=UTF-8"], ["Accept", "*/*"], ["DNT", "1"]]
        answers = self.client(self.qv_upload(e, "kernel", "QV_Kernel_V1.2.3.4.rom", path=self.small),
                              self.qv_upload(e, "server", "QV_Server_V5.6.7.8.rom", path=self.small),
                              self.post(e, "/cgi-bin/system.cgi", reboot_headers, [text("reboot=true")]),
                              self.probe("qv"), self.probe("qv", e["ip"], until=True))
        self.assertEqual([a.get("status") for a in answers[:3]], [200, 200, 200])
        self.check_reboot("qv", e, answers[2], answers[3], answers[4], ("1.2.3.4", "5.6.7.8"))
        cfg = self.configs("qv-reboot", e)
        self.assertEqual([(c["body"], c["rebooting"], c["header_order"]) for c in cfg],
                         [("reboot=true", True, [h[0] for h in answers[2]["sent_headers"]])])

    def test_ksr_page_upload_and_reboot(self):
        e, wrong, no_file = self.device("ksr", 1), self.device("ksr", 2), self.device("ksr", 3)
        self.assertEqual(e["config"]["firmware"]["auth"], "digest")
        answers = self.client(
            self.post(e, "/priv/cam.html", [], [], method="GET"),
            self.post(e, "/priv/cam.html", [["Authorization", BASIC]], [], method="GET"),
            self.ksr_upload(e, "KSR_V2.10.0012.qv"),
            self.ksr_upload(wrong, "KSR_V2.10.0012.qv", WRONG_BASIC),
            self.ksr_upload(no_file, "KSR_V2.10.0012.qv", parts=[([disposition("text")], text("Upload"))]),
            self.post(e, "/cgi-bin/reboot_to_vers.cgi", [["Authorization", BASIC]], [text("reboot")]),
            self.probe("ksr"), self.probe("ksr", e["ip"], until=True))
        self.assertEqual([a.get("status") for a in answers[:6]], [401, 200, 200, 401, 400, 200])
        self.assertEqual(answers[0]["headers"]["www-authenticate"].split()[0], "Digest")
        self.assertEqual(bytes.fromhex(answers[2]["body"]), b"OK")
        self.assertEqual([c["status"] for c in self.configs("ksr-page", e)], [401, 200])
        cfg = self.configs("ksr-upload", e)[-1]
        self.assertEqual({k: cfg[k] for k in ("name", "size", "sha256", "parts", "fields", "multipart_ok", "status")},
                         {"name": "KSR_V2.10.0012.qv", "size": FILE_SIZE, "sha256": self.sha256,
                          "parts": ["file_1", "text"], "fields": {"text": "Upload"}, "multipart_ok": True,
                          "status": 200})
        self.assertEqual(cfg["boundary"], LIBRARY_BOUNDARY, "the quoted boundary parameter, unquoted")
        self.assertEqual([c["login_ok"] for c in self.configs("ksr-upload", wrong)], [False])
        self.assertEqual([(c["rebooting"], c["status"]) for c in self.configs("ksr-reboot", e)], [(True, 200)])
        self.check_reboot("ksr", e, answers[5], answers[6], answers[7], "2.10.0012")

    def test_sb_code_form_digest(self):
        cams = [self.device("sbcam", i) for i in range(4)]
        challenges = self.client(*(self.code_upload(e, "x.img", body=False) for e in cams))
        for e, a in zip(cams, challenges):
            code = e["config"]["firmware"]["code"]
            with self.subTest("challenge", index=cams.index(e)):
                self.assertEqual(a["status"], 401)
                challenge = a["headers"]["www-authenticate"]
                self.assertRegex(challenge, r'^Digest (realm="[^"]+",)?nonce="[^"]+",qop="auth"$')
                self.assertEqual("realm=" in challenge, code["realm"] is not None)
                self.assertEqual(challenge_items(challenge)[1].endswith("=="), code["padded_nonce"])
        self.assertEqual({(e["config"]["firmware"]["code"]["realm"] is None,
                           e["config"]["firmware"]["code"]["padded_nonce"]) for e in cams},
                         {(a, b) for a in (True, False) for b in (True, False)})
        name = "SB_CAM_2.4.10_1234.img"
        rows = [  # (label, Authorization from the first challenge, status)
            ("wrong password", lambda c: code_form_authorization(c, "admin124"), 401),
            ("realm left empty", lambda c: code_form_authorization(c, realm=""), 401),
            ("nonce this camera never gave", lambda c: code_form_authorization(c.replace(challenge_items(c)[1],
                                                                                         FORGED_NONCE)), 401),
            ("right answer", lambda c: code_form_authorization(c), 200),
        ]
        for e, first in zip(cams, challenges):
            challenge = first["headers"]["www-authenticate"]
            answers = self.client(*(self.code_upload(e, name, make(challenge)) for _, make, _ in rows))
            logged = self.configs("sb-code-upload", e)
            for k, ((label, _, status), a) in enumerate(zip(rows, answers)):
                with self.subTest(label, index=cams.index(e)):
                    self.assertEqual(a["status"], status, a)
                    cfg = logged[1 + k]
                    self.assertEqual((cfg["attempt"], cfg["digest_ok"], cfg["status"]), (2 + k, status == 200, status))
                    if status == 401:  # a fresh challenge each time
                        self.assertNotEqual(challenge_items(a["headers"]["www-authenticate"])[1],
                                            challenge_items(challenge)[1])
                    self.assertEqual((cfg["name"], cfg["size"], cfg["sha256"], cfg["boundary"], cfg["content_type_ok"]),
                                     (name, FILE_SIZE, self.sha256, "sbBoundary42", True))
            self.assertEqual((logged[0]["attempt"], logged[0]["digest_ok"], logged[0]["size"]), (1, None, None))
            self.assertEqual(bytes.fromhex(answers[-1]["body"]), b"success")
            self.assertEqual(logged[-1]["part_headers"], [[]])
            self.assertEqual(logged[-1]["version"], "2.4.10_1234")
        self.assertEqual({c["digest_problem"] for e in cams for c in self.configs("sb-code-upload", e)},
                         {"no Authorization", "response", "realm", "nonce", None})

    def test_sb_app_form_logins(self):
        basic, digest = self.device("sbcam", 4), self.device("sbcam", 5)
        self.assertEqual((basic["config"]["firmware"]["app"]["auth"], digest["config"]["firmware"]["app"]["auth"]),
                         ("basic", "digest"))
        first = self.client(self.app_upload(digest, "SB_EN_2.4.11_77.img"))[0]
        self.assertEqual(first["status"], 401)
        challenge = first["headers"]["www-authenticate"]
        answers = self.client(
            self.app_upload(digest, "SB_EN_2.4.11_77.img", rfc7616_authorization(challenge, "POST", "/admin/appupdate.cgi",
                                                                           "admin124")),
            self.app_upload(digest, "SB_EN_2.4.11_77.img", rfc7616_authorization(challenge, "POST",
                                                                           "/admin/appupdate.cgi")),
            self.app_upload(basic, "SB_EN_2.4.11_77.img", WRONG_BASIC),
            self.app_upload(basic, "SB_EN_2.4.11_77.img", BASIC))
        self.assertEqual([a["status"] for a in answers], [401, 200, 401, 200])
        for e, statuses in ((digest, [401, 401, 200]), (basic, [401, 200])):
            with self.subTest(e["config"]["firmware"]["app"]["auth"]):
                cfg = self.configs("sb-app-upload", e)
                self.assertEqual([c["status"] for c in cfg], statuses)
                self.assertEqual({(c["name"], c["size"], c["sha256"], c["part_content_type"], c["parts"][0])
                                  for c in cfg},
                                 {("SB_EN_2.4.11_77.img", FILE_SIZE, self.sha256, "multipart/form-data", "upfile")})

    def test_sb_progress_then_reboot(self):
        e, stuck = self.device("sbcam", 6), self.device("sbcam", 7)
        self.assertEqual([x["config"]["firmware"]["finishes"] for x in (e, stuck)], [True, False])
        before = self.client(self.poll(e, "app"), self.poll(e, "app", auth=None), self.poll(e, "code"))
        self.assertEqual([(a["status"], bytes.fromhex(a["body"])) for a in before[::2]],
                         [(200, b"0/0"), (200, b"status=0&percent=0")])
        self.assertEqual((before[1]["status"], before[1]["headers"]["www-authenticate"].split()[0]), (401, "Basic"))
        rows = [("app", "SB_EN_3.1.20_5678.img", APP_PROGRESS, "0/0"),
                ("code", "SB_CAM_3.1.21_9999.img", CODE_PROGRESS, "status=0&percent=0")]
        for which, name, wanted, idle in rows:
            with self.subTest(which):
                if which == "app":
                    upload = self.client(self.app_upload(e, name, BASIC))[0]
                else:
                    first = self.client(self.code_upload(e, name, body=False))[0]
                    upload = self.client(self.code_upload(e, name, code_form_authorization(
                        first["headers"]["www-authenticate"])))[0]
                self.assertEqual(upload["status"], 200)
                answers = self.client(*[self.poll(e, which) for _ in wanted], self.probe("sbcam"),
                                      self.probe("sbcam", e["ip"], until=True), self.poll(e, which))
                self.assertEqual([bytes.fromhex(a["body"]).decode() for a in answers[:len(wanted)]], wanted)
                self.assertEqual(bytes.fromhex(answers[-1]["body"]).decode(), idle, "nothing left to report")
                self.check_reboot("sbcam", e, answers[len(wanted) - 1], answers[len(wanted)],
                                  answers[len(wanted) + 1], name[name.index("3.1."):-4])
                polls = self.configs("sb-progress", e)[-len(wanted) - 1:]
                self.assertEqual([c["poll"] for c in polls], list(range(1, len(wanted) + 1)) + [None])
        self.assertEqual(e["http"]["auth"], "basic")
        about = self.client(self.post(e, e["http"]["about"]["target"], [["Authorization", BASIC]], [], method="GET"))
        self.assertIn(b"&version=3.1.21_9999&", bytes.fromhex(about[0]["body"]), "the about page agrees")
        self.assertEqual([client_view("code", b) for b in CODE_PROGRESS],
                         ["kernel"] + ["percent %d" % p for p in (0, 25, 50, 75)] + ["complete"])
        self.assertEqual([client_view("app", b) for b in APP_PROGRESS],
                         ["percent %d" % p for p in (0, 12, 25, 37, 50, 50, 62, 75, 87, 100)] + ["other"])
        with self.subTest("never finishes"):
            challenge = self.client(self.app_upload(stuck, "SB_EN_3.1.20_5678.img"))[0]["headers"]["www-authenticate"]
            upload = self.client(self.app_upload(stuck, "SB_EN_3.1.20_5678.img", rfc7616_authorization(
                challenge, "POST", "/admin/appupdate.cgi")))[0]
            self.assertEqual(upload["status"], 200)
            answers = self.client(*[self.poll(stuck, "app") for _ in range(len(APP_PROGRESS) + 1)],
                                  self.probe("sbcam"))
            self.assertEqual({bytes.fromhex(a["body"]) for a in answers[:-1]}, {b"1/10"})
            self.assertEqual(len(self.from_device(answers[-1], stuck)), 1, "no reboot")

    def test_tvt_chunked_upgrade(self):
        ok, failing = self.device("tvt", 0), self.device("tvt", 2)
        login = {"json": {"op": "login", "user": USER, "password": PASSWORD}}
        name = "TVT_NVR_4.1.2_x.tar"
        upgrade = [login, {"json": {"op": "upgradeBegin", "name": name, "size": FILE_SIZE}},
                   {"chunks": self.file, "size": 65536}, {"json": {"op": "upgradeEnd"}}] + \
            [{"json": {"op": "upgradeState"}}] * 6
        done = {"op": "session", "host": ok["ip"], "lines": upgrade}
        answers = self.client(done, dict(done, host=failing["ip"]), {"op": "probe", "hex": PROBES["tvt"][0].hex(),
                                                                     "to_port": 37600, "listen_port": 40600,
                                                                     "from_port": 40600, "wait": 0.4})
        chunks = -(-FILE_SIZE // 65536)
        states = {ok["mac"]: [(2, 0), (2, 25), (2, 50), (2, 75), (1, 100), (1, 100)],
                  failing["mac"]: [(2, 0), (2, 25), (2, 50), (3, 50), (3, 50), (3, 50)]}
        for e, a in ((ok, answers[0]), (failing, answers[1])):
            with self.subTest(mac=e["mac"], fails=e["config"]["firmware"]["fails"]):
                self.assertEqual(a[:2 + chunks + 1], [{"ok": True, "deviceName": e["expected_with_login"]["name"]}]
                                 + [{"ok": True}] * (chunks + 2))
                self.assertEqual([(s["state"], s["progress"]) for s in a[2 + chunks + 1:-1]], states[e["mac"]])
                cfg = self.configs("tvt-upgrade", e)
                self.assertEqual([{k: c[k] for k in ("name", "size", "sha256", "chunks", "largest_chunk", "ok")}
                                  for c in cfg], [{"name": name, "size": FILE_SIZE, "sha256": self.sha256,
                                                   "chunks": chunks, "largest_chunk": 65536, "ok": True}])
                versions = {json.loads(bytes.fromhex(r["hex"]))["mac"]: tvt_version(bytes.fromhex(r["hex"]))
                            for r in answers[2]["replies"]}
                self.assertEqual(versions[e["mac"]], "4.1.2" if e is ok else e["config"]["firmware"]["version"])
        lines = [x for x in self.L.received() if x["proto"] == "tcp" and x["dst"] == ok["ip"]
                 and x.get("cut")]
        self.assertEqual(len(lines), chunks, "chunk lines logged cut")
        self.assertTrue(all(len(x["hex"]) == 2048 and x["length"] > 65536 for x in lines[:-1]))

    def test_tvt_upgrade_refusals(self):
        e, old = self.device("tvt", 1), self.device("tvt", 3)
        login = {"op": "login", "user": USER, "password": PASSWORD}
        begin = {"op": "upgradeBegin", "name": "TVT_a_1.0_b.tar"}
        chunk = {"op": "upgradeChunk", "data": base64.b64encode(b"1234").decode()}
        refused = {"ok": False, "error": 22}
        rows = [  # (label, device, logged in first, requests, their answers, "ok" of each tvt-upgrade logged)
            ("before a login", e, False, [dict(begin, size=4)], [{"ok": False, "error": 11}], []),
            ("fewer bytes than announced", e, True, [dict(begin, size=5), chunk, {"op": "upgradeEnd"},
                                                     {"op": "upgradeState"}],
             [{"ok": True}, {"ok": True}, refused, {"ok": True, "state": 3, "progress": 0}], [False]),
            ("chunk above 64 KiB", e, True, [dict(begin, size=65537),
                                             {"op": "upgradeChunk", "data": base64.b64encode(bytes(65537)).decode()},
                                             {"op": "upgradeEnd"}], [{"ok": True}, refused, refused], [False]),
            ("chunk before a begin, chunk not Base64", e, True, [chunk, dict(begin, size=4), dict(chunk, data="**"),
                                                                 {"op": "upgradeEnd"}],
             [refused, {"ok": True}, refused, refused], [False]),
            ("begin without a size", e, True, [begin], [refused], []),
            ("single-message upgrade of earlier clients", old, True,
             [{"op": "upgradeIPC", "name": "x.tar", "data": "QUJD"}, {"op": "upgradeState"}],
             [{"ok": True}, {"ok": True, "state": 1, "progress": 100}], []),
        ]
        for label, device, logged_in, requests, wanted, logged in rows:
            with self.subTest(label):
                before = len(self.configs("tvt-upgrade", device))
                lines = [{"json": r} for r in ([login] if logged_in else []) + requests]
                got = self.client({"op": "session", "host": device["ip"], "lines": lines})[0]
                self.assertEqual(got[1:-1] if logged_in else got[:-1], wanted)
                self.assertEqual([c["ok"] for c in self.configs("tvt-upgrade", device)[before:]], logged)

    def test_large_upload_is_not_held_in_memory(self):
        e, times = self.device("qv", 6), 13  # 65 MiB
        peak_before = peak_memory_kib(self.L.sim.pid)
        part = ([disposition("kernel_file", "QV_Kernel_V7.7.7.7.rom"), OCTETS], {"file": self.file, "times": times})
        request = self.qv_upload(e, "kernel", "unused")
        answer = self.client(dict(request, body=form(QV_BOUNDARY["kernel"], [part]), wait=120))[0]
        self.assertEqual(answer["status"], 200)
        whole = hashlib.sha256()
        with open(self.file, "rb") as f:
            data = f.read()
        for _ in range(times):
            whole.update(data)
        cfg = self.configs("qv-upload", e)[-1]
        self.assertEqual((cfg["size"], cfg["sha256"], cfg["multipart_ok"]), (FILE_SIZE * times, whole.hexdigest(), True))
        self.assertLess(peak_memory_kib(self.L.sim.pid) - peak_before, 16 << 10, "peak memory grew by the upload")


def client_view(which, body):
    """What the progress reader of the upgrade dialog makes of a poll's body."""
    if which == "app":
        a, b = (int(x) if x.isdigit() else 0 for x in body.split("/")[:2])
        return "percent %d" % (b // 2 + (50 if a == 2 else 0)) if a in (1, 2) else "other"
    words = [w for w in re.split(r"\W+", body) if w]
    s, p = int(words[1]), int(words[3])
    if s in (1, 2):
        return "kernel"
    if 2 < s < 100:
        return "percent %d" % p
    return "complete" if (s, p) == (100, 100) else "other"


def peak_memory_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"VmHWM:\s+(\d+)", f.read()).group(1))


# workstation side

def client_ops(ops):
    """Runs each op in turn: "http" (a request built from its head and body segments, sent as given), "probe"
    (a discovery probe and the replies within "wait"), "await" (the probe every 0.3 s until "ip" answers) and
    "session" (recorder session lines). Times are time.monotonic() values."""
    return [{"http": http_op, "probe": probe_op, "await": await_op, "session": session_op}[op["op"]](op) for op in ops]


def segment_length(s):
    if "text" in s:
        return len(s["text"].encode("latin-1"))
    return os.path.getsize(s["file"]) * s.get("times", 1)


def http_op(r):
    """Host first, then the given headers in order, then Content-Length and Connection; the answer read until the
    device closes. {"silent": true} when nothing came within "wait" seconds, {"closed": true} for a close without
    an answer."""
    import socket
    import time
    length = sum(segment_length(s) for s in r["body"])
    headers = [["Host", r["host"]]] + r["headers"] + [["Content-Length", str(length)], ["Connection", "close"]]
    head = "%s %s HTTP/1.1\r\n%s\r\n" % (r["method"], r["target"], "".join("%s: %s\r\n" % tuple(h) for h in headers))
    s = socket.create_connection((r["host"], r["port"]), timeout=60)
    s.sendall(head.encode("latin-1"))
    for seg in r["body"]:
        if "text" in seg:
            s.sendall(seg["text"].encode("latin-1"))
            continue
        for _ in range(seg.get("times", 1)):
            with open(seg["file"], "rb") as f:
                while True:
                    block = f.read(1 << 20)
                    if not block:
                        break
                    s.sendall(block)
    t_sent = time.monotonic()
    s.settimeout(r["wait"])
    got = b""
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            got += chunk
    except socket.timeout:
        if not got:
            s.close()
            return {"silent": True, "closed": False, "sent": length, "sent_headers": headers, "t_sent": t_sent}
    s.close()
    if not got:
        return {"silent": False, "closed": True, "sent": length, "sent_headers": headers, "t_sent": t_sent}
    head, _, body = got.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    return {"status": int(lines[0].split()[1]), "headers": {k.strip().lower(): v.strip() for k, _, v in
                                                            (line.partition(":") for line in lines[1:])},
            "body": body.hex(), "sent": length, "sent_headers": headers, "t_sent": t_sent}


def probe_sockets(r):
    import probe_client
    listen = probe_client.udp_socket(r["listen_port"])
    sender = listen if r["from_port"] == r["listen_port"] else probe_client.udp_socket(r["from_port"])
    return listen, sender


def replies(listen, probe, until):
    import socket
    import time
    got = []
    while True:
        left = until - time.monotonic()
        if left <= 0:
            return got
        listen.settimeout(left)
        try:
            data, src = listen.recvfrom(65536)
        except socket.timeout:
            return got
        if data != probe:
            got.append({"src": "%s:%d" % src, "hex": data.hex(), "t": time.monotonic()})


def probe_op(r):
    import time
    listen, sender = probe_sockets(r)
    probe = bytes.fromhex(r["hex"])
    t_sent = time.monotonic()
    sender.sendto(probe, ("255.255.255.255", r["to_port"]))
    return {"replies": replies(listen, probe, t_sent + r["wait"]), "t_sent": t_sent}


def await_op(r):
    import time
    listen, sender = probe_sockets(r)
    probe = bytes.fromhex(r["hex"])
    deadline = time.monotonic() + r["limit"]
    while time.monotonic() < deadline:
        sender.sendto(probe, ("255.255.255.255", r["to_port"]))
        for reply in replies(listen, probe, time.monotonic() + 0.3):
            if reply["src"].split(":")[0] == r["ip"]:
                return {"reply": reply["hex"], "t_answer": reply["t"]}
    return {"reply": None, "t_answer": None}


def session_op(r):
    """Lines: {"json": request} or {"chunks": path, "size": n} (upgradeChunk lines carrying the file); one answer
    read per line; {"closed": bool} last."""
    import socket
    answers = []
    with socket.create_connection((r["host"], 6036), timeout=10) as s:
        f = s.makefile("rwb")
        for item in r["lines"]:
            if "json" in item:
                lines = [json.dumps(item["json"])]
            else:
                with open(item["chunks"], "rb") as data:
                    blob = data.read()
                lines = [json.dumps({"op": "upgradeChunk", "data": base64.b64encode(blob[k:k + item["size"]]).decode()})
                         for k in range(0, len(blob), item["size"])]
            for line in lines:
                f.write(line.encode() + b"\n")
                f.flush()
                answer = f.readline()
                answers.append(json.loads(answer) if answer else None)
        s.settimeout(0.3)
        try:
            closed = f.readline() == b""
        except socket.timeout:
            closed = False
        answers.append({"closed": closed})
    return answers


if __name__ == "__main__":
    if sys.argv[1:2] == ["client"]:
        json.dump(client_ops(json.loads(sys.argv[2])), sys.stdout)
    else:
        unittest.main()
