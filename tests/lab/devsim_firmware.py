"""Device side of firmware upgrades: the upload forms, progress pages and reboots of the QV, text-protocol (KSR)
and SB cameras, and the chunked upgrade of the TVT recorders' session.

Uploads are read as they arrive, never held whole: the multipart framing is followed incrementally
(MultipartReader), each part's header block goes to the email package's header parser, and each part's bytes go
through SHA-256 and a byte count; only the part headers, the first bytes of a part (form fields such as
Q_UPLOAD_ID) and the hashes are kept, whatever the file's size.

A camera that took a file announces the version taken from the file's name once it has rebooted; while it reboots
(reboot_seconds) it answers no discovery probe. Progress pages advance one step per poll, never by the clock, so
that a test sees the same sequence however slowly it polls. See docs/lab.md, "Firmware".
"""
import base64
import binascii
import email.errors
import email.message
import email.parser
import email.utils
import hashlib
import hmac
import re
import secrets
import time

import devsim_http as http
from devsim_families import HTTP_PASSWORD, HTTP_USER

FAMILIES = ("qv", "ksr", "sbcam", "tvt")
PORT = 80  # the firmware URLs name no port
REBOOT_SECONDS = 3.0
STEP = 25  # percent per progress poll
KEEP = 4096  # first bytes of each part kept (form field values)
HEADER_BLOCK_LIMIT = 16384
BOUNDARY_CHARS = re.compile(r"[0-9A-Za-z'()+_,\-./:=? ]{0,69}[0-9A-Za-z'()+_,\-./:=?]")
BASIC_LOGIN = base64.b64encode(("%s:%s" % (HTTP_USER, HTTP_PASSWORD)).encode()).decode()

QV_PAGES = {"kernel": "/cgi-bin/kernelupgrade.cgi", "server": "/cgi-bin/serverupgrade.cgi"}
QV_BOUNDARIES = {"kernel": "----WebKitFormBoundary2UgXiY19wHjHLp9u", "server": "----WebKitFormBoundarye3lDzQECAFP7NTuf"}
QV_PARTS = {"kernel": ["kernel_file"], "server": ["Q_UPLOAD_ID", "server_file"]}
QV_SYSTEM, QV_REBOOT_BODY = "/cgi-bin/system.cgi", "reboot=true"
QV_ANSWER = "Upgrade Complete"
QV_VERSION = r"V(\d)\.(\d)\.(\d)\.(\d)"

KSR_PAGE, KSR_UPLOAD, KSR_REBOOT = "/priv/cam.html", "/cgi-bin/code_update.cgi", "/cgi-bin/reboot_to_vers.cgi"
KSR_PARTS, KSR_REBOOT_BODY, KSR_ANSWER = ["file_1", "text"], "reboot", "OK"
KSR_VERSION = r"V(\d\d?\.\d\d?\.\d\d\d\d)"
KSR_PAGE_BODY = b"<html><head><title>Camera</title></head><body>camera settings</body></html>"

SB_APP, SB_APP_PART = "/admin/appupdate.cgi", "upfile"
SB_CODE, SB_CODE_TYPE = "/cgi-bin/admin/code_update", "multipart/form-data"
SB_APP_PROGRESS = "/cgi-bin/getUploadStatus.cgi?cmd=progress"
SB_CODE_PROGRESS = "/cgi-bin/admin/system_up.cgi?submenu=upgrade&action=status"
SB_DEFAULT_REALM = "IP Camera"  # what the client assumes when the challenge names no realm
SB_ANSWER = "success"
SB_VERSION = r"(\d.\d+.\d+_\d+)"
SB_STUCK = {"app": "1/10", "code": "status=50&percent=10"}
SB_IDLE = {"app": "0/0", "code": "status=0&percent=0"}
# words the client looks for in the challenge's items; a nonce never contains them
SB_CHALLENGE_WORDS = ("realm", "nonce", "qop")

TVT_MAX_CHUNK = 65536
TVT_BAD_REQUEST = 22
TVT_FAIL_AFTER = 50  # the failing recorders stop at this percentage
TVT_DONE, TVT_RUNNING, TVT_FAILED = 1, 2, 3

SECRET = secrets.token_bytes(16)
HEADER_DEFECTS = (email.errors.MissingHeaderBodySeparatorDefect, email.errors.FirstHeaderLineIsContinuationDefect)


# behaviour by index

def qv_answers(index):
    return index % 4 != 3


def sb_realm_sent(index):
    return index % 2 == 0


def sb_padded_nonce(index):
    return (index // 2) % 2 == 1


def sb_finishes(index):
    return index % 4 != 3


def tvt_fails(index):
    return index % 3 == 2


# versions named by file names

def version_of(family, name):
    """The version a file of this name installs, as the device announces it; None when the name carries none."""
    name = name or ""
    if family == "qv":
        m = re.search(QV_VERSION, name)
        return ".".join(m.groups()) if m else None
    if family == "ksr":
        m = re.search(KSR_VERSION, name)
        return m.group(1) if m else None
    if family == "sbcam":
        m = re.search(SB_VERSION, name)
        return m.group(1) if m else None
    parts = name.split("_")
    return parts[-2] if len(parts) >= 2 and parts[-2] else None


def version_bytes(dotted):
    """Four version bytes in wire order: the byte at the highest offset is the first number."""
    return bytes(int(n) for n in reversed(dotted.split(".")))


# multipart bodies

def utf8(text):
    """A header value the email parser read from bytes (undecodable bytes kept as surrogates), as UTF-8 text."""
    if text is None:
        return None
    text = email.utils.collapse_rfc2231_value(text)
    return text.encode("ascii", "surrogateescape").decode("utf-8", "replace")


def header_value(name, value):
    """An email Message holding one header, for its parameters."""
    msg = email.message.Message()
    msg[name] = value
    return msg


def request_boundary(headers):
    """(media type, boundary parameter or None) of the request's Content-Type."""
    value = headers.get("content-type")
    if value is None:
        return None, None
    msg = header_value("Content-Type", value)
    boundary = msg.get_param("boundary")
    return msg.get_content_type(), utf8(boundary) if boundary is not None else None


def disposition_params(value):
    """(name, filename) of a Content-Disposition value."""
    if value is None:
        return None, None
    msg = header_value("Content-Disposition", value)
    return (utf8(msg.get_param("name", header="content-disposition")),
            utf8(msg.get_param("filename", header="content-disposition")))


class Part:
    """One body part: its headers as the email parser read them, its byte count, SHA-256 and first bytes."""

    def __init__(self, block):
        msg = email.parser.BytesHeaderParser().parsebytes(block)
        self.problem = None
        # header syntax only: a part may well say multipart/form-data without a boundary (the SB forms do)
        if msg.get_payload() or any(isinstance(x, HEADER_DEFECTS) for x in msg.defects):
            self.problem = "malformed part header"
        self.headers = [[k, utf8(v)] for k, v in msg.items()]
        self.name = utf8(msg.get_param("name", header="content-disposition"))
        self.filename = utf8(msg.get_param("filename", header="content-disposition"))
        self.content_type = msg.get("content-type")
        self.size, self.hash, self.head = 0, hashlib.sha256(), bytearray()

    def add(self, data):
        self.size += len(data)
        self.hash.update(data)
        if len(self.head) < KEEP:
            self.head += data[:KEEP - len(self.head)]

    def value(self):
        """The part's content as text when it is a short form field, else None."""
        return bytes(self.head).decode("utf-8", "replace") if self.filename is None and self.size <= KEEP else None

    def describe(self):
        return {"name": self.name, "filename": self.filename, "headers": self.headers, "size": self.size,
                "sha256": self.hash.hexdigest()}


class MultipartReader:
    """A multipart body (RFC 2046 framing, RFC 7578 form data) read as it arrives.

    feed() may cut the body anywhere, a delimiter included; only the bytes that may still be the start of a
    delimiter are held back. problems lists what is wrong with the framing; ok() is true for a body that opens
    with its first delimiter, has well-formed part headers and ends with the close delimiter."""

    def __init__(self, boundary):
        self.boundary = boundary
        self.delimiter = b"--" + boundary.encode("latin-1", "replace")
        self.marker = b"\r\n" + self.delimiter
        self.state, self.buf = "start", bytearray()
        self.parts, self.problems = [], []
        self.preamble = self.epilogue = 0
        if not BOUNDARY_CHARS.fullmatch(boundary):
            self.problems.append("boundary not allowed by RFC 2046: %r" % boundary)

    def feed(self, data):
        if self.state in ("failed", "epilogue"):
            self.epilogue += len(data) if self.state == "epilogue" else 0
            return
        self.buf += data
        while self.step():
            pass

    def fail(self, problem):
        self.problems.append(problem)
        self.state, self.buf = "failed", bytearray()
        return False

    def step(self):
        """One move of the reader; False when it needs more bytes."""
        buf = self.buf
        if self.state == "start":
            if buf.startswith(self.delimiter):
                del buf[:len(self.delimiter)]
            else:
                at = buf.find(self.marker)
                if at < 0:
                    keep = len(self.marker) - 1
                    if len(buf) > keep:
                        self.preamble += len(buf) - keep
                        del buf[:len(buf) - keep]
                    return False
                self.preamble += at
                del buf[:at + len(self.marker)]
            self.state = "delimiter"
            return True
        if self.state == "delimiter":  # after a delimiter: "--" closes, else padding and CRLF open a part
            if len(buf) < 2:
                return False
            if buf[:2] == b"--":
                del buf[:2]
                self.epilogue += len(buf)
                self.state, self.buf = "epilogue", bytearray()
                return False
            end = buf.find(b"\r\n")
            if end < 0:
                return False if len(buf) < 256 else self.fail("no line end after a delimiter")
            if bytes(buf[:end]).strip(b" \t"):
                return self.fail("text after a delimiter: %r" % bytes(buf[:end][:40]))
            del buf[:end + 2]
            self.state = "headers"
            return True
        if self.state == "headers":
            if len(buf) < 2:
                return False
            if buf[:2] == b"\r\n":
                block, used = b"", 2  # a part without headers
            else:
                end = buf.find(b"\r\n\r\n")
                if end < 0:
                    return False if len(buf) < HEADER_BLOCK_LIMIT else self.fail("part header block too long")
                block, used = bytes(buf[:end + 2]), end + 4
            del buf[:used]
            part = Part(block)
            self.parts.append(part)
            if part.problem:
                return self.fail(part.problem)
            self.state = "body"
            return True
        if self.state == "body":
            at = buf.find(self.marker)
            if at < 0:
                safe = len(buf) - (len(self.marker) - 1)
                if safe > 0:
                    self.parts[-1].add(bytes(buf[:safe]))
                    del buf[:safe]
                return False
            self.parts[-1].add(bytes(buf[:at]))
            del buf[:at + len(self.marker)]
            self.state = "delimiter"
            return True
        return False

    def close(self):
        """Call once the whole body is in."""
        if self.preamble:
            self.problems.append("%d bytes before the first delimiter" % self.preamble)
        if self.state not in ("epilogue", "failed"):
            self.fail("no close delimiter" if self.state != "start" else "no delimiter")

    def ok(self):
        return not self.problems and self.state == "epilogue"

    def part(self, name):
        return next((p for p in self.parts if p.name == name), None)

    def describe(self):
        return {"multipart_ok": self.ok(), "problems": self.problems, "parts": [p.name for p in self.parts],
                "part_headers": [p.headers for p in self.parts],
                "fields": {p.name: p.value() for p in self.parts if p.value() is not None}}


class FirstLineReader:
    """A multipart body whose boundary is not announced: the body's first line, "--" and the boundary, names it."""

    def __init__(self):
        self.first, self.reader, self.problem = bytearray(), None, None

    def feed(self, data):
        if self.reader is not None:
            return self.reader.feed(data)
        if self.problem:
            return
        self.first += data
        end = self.first.find(b"\r\n")
        if end < 0:
            if len(self.first) > 200:
                self.problem = "no boundary line"
            return
        line = bytes(self.first[:end])
        if not line.startswith(b"--") or len(line) < 3:
            self.problem = "first line is no delimiter: %r" % line[:40]
            return
        self.reader = MultipartReader(line[2:].decode("latin-1"))
        self.reader.feed(bytes(self.first))
        self.first = None

    def close(self):
        if self.reader is not None:
            self.reader.close()
        elif self.problem is None:
            self.problem = "empty body" if not self.first else "no boundary line"

    def boundary(self):
        return self.reader.boundary if self.reader else None

    def part(self, name):
        return self.reader.part(name) if self.reader else None

    def describe(self):
        if self.reader is not None:
            return self.reader.describe()
        return {"multipart_ok": False, "problems": [self.problem], "parts": [], "part_headers": [], "fields": {}}


class Counter:
    """The body of a request that carries no multipart: only counted and hashed."""

    def __init__(self):
        self.size, self.hash = 0, hashlib.sha256()

    def feed(self, data):
        self.size += len(data)
        self.hash.update(data)

    def close(self):
        pass


class Upload:
    """Sink of a streaming page: the reader takes the body, done(complete) answers (see devsim_http)."""

    def __init__(self, reader, done):
        self.reader, self.done = reader, done

    def feed(self, data):
        self.reader.feed(data)

    def finish(self, complete):
        self.reader.close()
        return self.done(complete)


def file_fields(part):
    """name, size, sha256 of the file part (all null without one)."""
    if part is None:
        return {"name": None, "size": None, "sha256": None}
    return {"name": part.filename, "size": part.size, "sha256": part.hash.hexdigest()}


def basic_ok(headers):
    scheme, _, rest = headers.get("authorization", "").strip().partition(" ")
    return scheme.lower() == "basic" and rest.strip() == BASIC_LOGIN


def text(status, body, content_type="text/plain"):
    return http.response(status, body.encode() if isinstance(body, str) else body, content_type)


# the devices

class DeviceFirmware:
    """What one device holds for its firmware side: the version it takes at its next reboot, the progress job of
    an accepted upload, the reboot."""

    def __init__(self, d, side):
        self.d, self.side = d, side
        self.silent_until = 0.0
        self.staged = {}  # device attribute -> value, set at the next reboot
        self.job = None  # SB: {"kind", "polls"}; TVT: {"polls", "version", "failed"}
        self.attempt = 0  # SB: POSTs to the code form since the last accepted one
        self.issued = 0

    def rebooting(self):
        return time.monotonic() < self.silent_until

    def reboot(self):
        """Silent for reboot_seconds from now; what was staged is what the device announces afterwards."""
        for name, value in self.staged.items():
            setattr(self.d, name, value)
        self.staged = {}
        self.silent_until = time.monotonic() + self.side.reboot_seconds
        self.side.changed(self.d)
        web = self.side.web_side.webs.get(self.d.ip)
        if web is not None and hasattr(web, "about"):  # the about page names the version too
            web.about = http.about_body(self.d, {"model": self.d.model, "version": self.d.version})


def rebooting(d):
    """Whether the device is installing firmware (and answers no discovery probe)."""
    fw = getattr(d, "firmware_side", None)
    return fw is not None and fw.rebooting()


def manifest(d):
    """The manifest's config.firmware object; None for a device without a firmware side."""
    fw = getattr(d, "firmware_side", None)
    if fw is None:
        return None
    seconds = fw.side.reboot_seconds
    if d.family == "qv":
        return {"port": PORT, "auth": d.http_auth, "basic_up_front": True, "reboot_seconds": seconds,
                "kernel": {"target": QV_PAGES["kernel"], "boundary": QV_BOUNDARIES["kernel"],
                           "parts": QV_PARTS["kernel"]},
                "server": {"target": QV_PAGES["server"], "boundary": QV_BOUNDARIES["server"],
                           "parts": QV_PARTS["server"]},
                "reboot": {"target": QV_SYSTEM, "body": QV_REBOOT_BODY},
                "answers_upload": qv_answers(d.index), "answer": QV_ANSWER, "version_pattern": QV_VERSION}
    if d.family == "ksr":
        return {"port": PORT, "auth": d.http_auth, "basic_up_front": True, "reboot_seconds": seconds,
                "page": {"target": KSR_PAGE}, "upload": {"target": KSR_UPLOAD, "parts": KSR_PARTS},
                "reboot": {"target": KSR_REBOOT, "body": KSR_REBOOT_BODY}, "answer": KSR_ANSWER,
                "version_pattern": KSR_VERSION}
    if d.family == "sbcam":
        return {"port": PORT, "reboot_seconds": seconds, "answer": SB_ANSWER, "step": STEP,
                "finishes": sb_finishes(d.index), "version_pattern": SB_VERSION, "progress_auth": "basic",
                "app": {"target": SB_APP, "part": SB_APP_PART, "auth": d.http_auth, "progress": SB_APP_PROGRESS},
                "code": {"target": SB_CODE, "auth": "digest", "realm": fw.side.sb_realm(d),
                         "padded_nonce": sb_padded_nonce(d.index), "default_realm": SB_DEFAULT_REALM,
                         "progress": SB_CODE_PROGRESS}}
    return {"port": d.data_port, "version": d.firmware_version, "max_chunk": TVT_MAX_CHUNK, "step": STEP,
            "fails": tvt_fails(d.index), "fail_after": TVT_FAIL_AFTER if tvt_fails(d.index) else None}


class FirmwareSide:
    """Gives every device of FAMILIES its DeviceFirmware (d.firmware_side) and the cameras their firmware pages.
    changed(d) tells the simulator that a device's discovery answers changed."""

    def __init__(self, devices, web_side, changed, reboot_seconds=REBOOT_SECONDS):
        self.web_side, self.changed, self.reboot_seconds = web_side, changed, reboot_seconds
        self.devices = [d for d in devices if d.family in FAMILIES]
        for d in self.devices:
            d.firmware_side = DeviceFirmware(d, self)

    def add_pages(self):
        """Before the web side opens its ports."""
        for d in self.devices:
            web = self.web_side.webs.get(d.ip)
            if web is None or d.family == "tvt":
                continue
            pages = {"qv": self.qv_pages, "ksr": self.ksr_pages, "sbcam": self.sb_pages}[d.family](web)
            for path, (method, page) in pages.items():
                web.pages[(PORT, path)] = (method, page)

    # logins

    def login_ok(self, web, method, target, headers):
        """Basic with the lab login on every device, or the device's own scheme."""
        return basic_ok(headers) or web.logged_in(method, target, headers)

    def sb_realm(self, d):
        return "SB-%s" % d.mac.replace(":", "") if sb_realm_sent(d.index) else None

    def sb_nonce(self, d):
        fw = d.firmware_side
        while True:
            fw.issued += 1
            tag = hmac.new(SECRET, ("%s/%d" % (d.mac, fw.issued)).encode(), hashlib.sha256).digest()
            if sb_padded_nonce(d.index):
                nonce = base64.b64encode(fw.issued.to_bytes(4, "big") + tag[:12]).decode()
            else:
                nonce = "%08x%s" % (fw.issued, tag.hex()[:24])
            if not any(word in nonce for word in SB_CHALLENGE_WORDS):
                return nonce

    def sb_nonce_issued(self, d, nonce):
        try:
            if sb_padded_nonce(d.index):
                raw = base64.b64decode(nonce, validate=True)
                number = int.from_bytes(raw[:4], "big") if len(raw) == 16 else 0
            else:
                number = int(nonce[:8], 16) if len(nonce) == 32 else 0
        except (binascii.Error, ValueError):
            return False
        if not 0 < number <= d.firmware_side.issued:
            return False
        tag = hmac.new(SECRET, ("%s/%d" % (d.mac, number)).encode(), hashlib.sha256).digest()
        wanted = (base64.b64encode(number.to_bytes(4, "big") + tag[:12]).decode() if sb_padded_nonce(d.index)
                  else "%08x%s" % (number, tag.hex()[:24]))
        return hmac.compare_digest(nonce, wanted)

    def sb_challenge(self, d):
        realm = self.sb_realm(d)
        items = (['realm="%s"' % realm] if realm else []) + ['nonce="%s"' % self.sb_nonce(d), 'qop="auth"']
        return "Digest " + ",".join(items)

    def sb_digest_problem(self, d, authorization):
        """Why the hand-made Digest answer of the code form is wrong (None when it is right)."""
        scheme, _, rest = authorization.strip().partition(" ")
        if scheme.lower() != "digest":
            return "no Digest answer"
        p = http.auth_params(rest)
        realm = self.sb_realm(d) or SB_DEFAULT_REALM
        checks = [("username", p.get("username") == HTTP_USER), ("realm", p.get("realm") == realm),
                  ("uri", p.get("uri") == SB_CODE), ("qop", p.get("qop") == "auth"),
                  ("algorithm", p.get("algorithm", "MD5").upper() == "MD5"),
                  ("nc", re.fullmatch(r"[0-9a-fA-F]{8}", p.get("nc", "")) is not None),
                  ("cnonce", bool(p.get("cnonce"))), ("nonce", self.sb_nonce_issued(d, p.get("nonce", "")))]
        for name, ok in checks:
            if not ok:
                return name
        ha1 = http.md5("%s:%s:%s" % (HTTP_USER, realm, HTTP_PASSWORD))
        ha2 = http.md5("POST:" + SB_CODE)
        wanted = http.md5(":".join((ha1, p["nonce"], p["nc"], p["cnonce"], p["qop"], ha2)))
        return None if p.get("response", "").lower() == wanted else "response"

    # QV cameras

    def qv_pages(self, web):
        pages = {path: ("POST", http.StreamingPage(self.qv_upload(web, which))) for which, path in QV_PAGES.items()}
        pages[QV_SYSTEM] = ("POST", self.qv_reboot(web))
        return pages

    def qv_upload(self, web, which):
        d = web.d

        def start(method, target, headers, names):
            login_ok = self.login_ok(web, method, target, headers)
            media, boundary = request_boundary(headers)
            reader = MultipartReader(boundary) if boundary else FirstLineReader()

            def done(complete):
                form = reader.describe()
                part = reader.part(QV_PARTS[which][-1])
                boundary_ok = boundary == QV_BOUNDARIES[which] and form["multipart_ok"]
                cfg = dict(kind="qv-upload", mac=d.mac, which=which, login_ok=login_ok, complete=complete,
                           header_order=names, content_type=headers.get("content-type"), boundary=boundary,
                           boundary_ok=boundary_ok, **form, **file_fields(part))
                cfg["version"] = version_of("qv", part.filename if part else None)
                if not complete:
                    out = None
                elif not login_ok:
                    out = web.refuse()
                elif not qv_answers(d.index):
                    out = None  # the upload hangs: the client has to give up
                elif part is None or not form["multipart_ok"] or boundary is None:
                    out = text(400, "Upgrade Failed", "text/html")
                else:
                    if cfg["version"]:
                        d.firmware_side.staged["first_version" if which == "kernel" else "second_version"] = \
                            version_bytes(cfg["version"])
                    out = text(200, QV_ANSWER, "text/html")
                cfg.update(answered=out is not None, status=status_of(out))
                return out, cfg
            return Upload(reader, done)
        return start

    def qv_reboot(self, web):
        d = web.d

        def serve(method, target, headers, body):
            cfg = {"kind": "qv-reboot", "mac": d.mac, "header_order": list(headers.names),
                   "body": body.decode("latin-1"), "login_ok": self.login_ok(web, method, target, headers),
                   "rebooting": False}
            if not cfg["login_ok"]:
                out = web.refuse()
            elif cfg["body"] != QV_REBOOT_BODY:
                out = text(400, "Bad Request")
            else:
                cfg["rebooting"] = True
                d.firmware_side.reboot()
                out = text(200, "OK")
            cfg["status"] = status_of(out)
            return out, cfg
        return serve

    # text-protocol cameras

    def ksr_pages(self, web):
        return {KSR_PAGE: ("GET", self.ksr_page(web)), KSR_UPLOAD: ("POST", http.StreamingPage(self.ksr_upload(web))),
                KSR_REBOOT: ("POST", self.ksr_reboot(web))}

    def ksr_page(self, web):
        def serve(method, target, headers, body):
            login_ok = self.login_ok(web, method, target, headers)
            out = text(200, KSR_PAGE_BODY, "text/html") if login_ok else web.refuse()
            return out, {"kind": "ksr-page", "mac": web.d.mac, "login_ok": login_ok, "status": status_of(out)}
        return serve

    def ksr_upload(self, web):
        d = web.d

        def start(method, target, headers, names):
            login_ok = self.login_ok(web, method, target, headers)
            media, boundary = request_boundary(headers)
            reader = MultipartReader(boundary) if boundary else FirstLineReader()

            def done(complete):
                form = reader.describe()
                part = reader.part(KSR_PARTS[0])
                cfg = dict(kind="ksr-upload", mac=d.mac, login_ok=login_ok, complete=complete, header_order=names,
                           content_type=headers.get("content-type"), boundary=boundary, **form, **file_fields(part))
                cfg["version"] = version_of("ksr", part.filename if part else None)
                if not complete:
                    out = None
                elif not login_ok:
                    out = web.refuse()
                elif part is None or not form["multipart_ok"] or boundary is None:
                    out = text(400, "Bad Request")
                else:
                    if cfg["version"]:
                        d.firmware_side.staged["version"] = cfg["version"]
                    out = text(200, KSR_ANSWER)
                cfg["status"] = status_of(out)
                return out, cfg
            return Upload(reader, done)
        return start

    def ksr_reboot(self, web):
        d = web.d

        def serve(method, target, headers, body):
            cfg = {"kind": "ksr-reboot", "mac": d.mac, "body": body.decode("latin-1"),
                   "login_ok": self.login_ok(web, method, target, headers), "rebooting": False}
            if not cfg["login_ok"]:
                out = web.refuse()
            elif cfg["body"] != KSR_REBOOT_BODY:
                out = text(400, "Bad Request")
            else:
                cfg["rebooting"] = True
                d.firmware_side.reboot()
                out = text(200, "OK")
            cfg["status"] = status_of(out)
            return out, cfg
        return serve

    # SB cameras

    def sb_pages(self, web):
        return {SB_APP: ("POST", http.StreamingPage(self.sb_app_upload(web))),
                SB_CODE: ("POST", http.StreamingPage(self.sb_code_upload(web))),
                SB_APP_PROGRESS.split("?")[0]: ("GET", self.sb_progress(web, "app")),
                SB_CODE_PROGRESS.split("?")[0]: ("GET", self.sb_progress(web, "code"))}

    def sb_accept(self, d, kind, version):
        d.firmware_side.job = {"kind": kind, "polls": 0}
        d.firmware_side.attempt = 0
        if version:
            d.firmware_side.staged["version"] = version

    def sb_app_upload(self, web):
        d = web.d

        def start(method, target, headers, names):
            login_ok = web.logged_in(method, target, headers)  # the client answers the device's own challenge
            media, boundary = request_boundary(headers)
            reader = MultipartReader(boundary) if boundary else FirstLineReader()

            def done(complete):
                form = reader.describe()
                part = reader.part(SB_APP_PART)
                cfg = dict(kind="sb-app-upload", mac=d.mac, login_ok=login_ok, complete=complete, header_order=names,
                           content_type=headers.get("content-type"), boundary=boundary,
                           part_content_type=part.content_type if part else None, **form, **file_fields(part))
                cfg["version"] = version_of("sbcam", part.filename if part else None)
                if not complete:
                    out = None
                elif not login_ok:
                    out = web.refuse()
                elif part is None or not form["multipart_ok"] or boundary is None:
                    out = text(400, "Bad Request")
                else:
                    self.sb_accept(d, "app", cfg["version"])
                    out = text(200, SB_ANSWER, "text/html")
                cfg["status"] = status_of(out)
                return out, cfg
            return Upload(reader, done)
        return start

    def sb_code_upload(self, web):
        d = web.d

        def start(method, target, headers, names):
            d.firmware_side.attempt += 1
            attempt = d.firmware_side.attempt
            authorization = headers.get("authorization", "")
            problem = self.sb_digest_problem(d, authorization) if authorization else "no Authorization"
            reader = FirstLineReader()  # the request announces no boundary: the body's first line names it
            _, filename = disposition_params(headers.get("content-disposition"))

            def done(complete):
                form = reader.describe()
                parts = reader.reader.parts if reader.reader else []
                part = parts[0] if len(parts) == 1 else None
                cfg = dict(kind="sb-code-upload", mac=d.mac, attempt=attempt,
                           digest_ok=None if not authorization else problem is None, digest_problem=problem,
                           realm=self.sb_realm(d), complete=complete, header_order=names,
                           content_type=headers.get("content-type"),
                           content_type_ok=headers.get("content-type") == SB_CODE_TYPE,
                           disposition=headers.get("content-disposition"), boundary=reader.boundary(), **form)
                cfg.update(file_fields(part), name=filename)
                cfg["version"] = version_of("sbcam", filename)
                if not complete:
                    out = None
                elif problem is not None:
                    out = http.response(401, http.UNAUTHORIZED_PAGE,
                                        headers=("WWW-Authenticate: " + self.sb_challenge(d),))
                elif part is None or not form["multipart_ok"]:
                    out = text(400, "Bad Request")
                else:
                    self.sb_accept(d, "code", cfg["version"])
                    out = text(200, SB_ANSWER, "text/html")
                cfg["status"] = status_of(out)
                return out, cfg
            return Upload(reader, done)
        return start

    def sb_progress(self, web, kind):
        d = web.d

        def serve(method, target, headers, body):
            fw = d.firmware_side
            cfg = {"kind": "sb-progress", "mac": d.mac, "which": kind, "login_ok": basic_ok(headers), "poll": None,
                   "body": None}
            if not cfg["login_ok"]:
                out = http.response(401, http.UNAUTHORIZED_PAGE,
                                    headers=('WWW-Authenticate: Basic realm="%s"' % web.login.realm,))
            else:
                if fw.job is None or fw.job["kind"] != kind:
                    answer = SB_IDLE[kind]
                else:
                    fw.job["polls"] += 1
                    cfg["poll"] = fw.job["polls"]
                    answer, finished = self.sb_step(d, kind, fw.job["polls"])
                    if finished:
                        fw.job = None
                        fw.reboot()
                cfg["body"] = answer
                out = text(200, answer)
            cfg["status"] = status_of(out)
            return out, cfg
        return serve

    def sb_step(self, d, kind, poll):
        """(body of the poll-th progress answer after an accepted upload, whether the upgrade is then done)."""
        if not sb_finishes(d.index):
            return SB_STUCK[kind], False
        per_phase = 100 // STEP + 1  # 0, 25, ..., 100
        if kind == "app":
            if poll <= 2 * per_phase:
                return "%d/%d" % (1 + (poll - 1) // per_phase, STEP * ((poll - 1) % per_phase)), False
            return "0/0", True
        if poll == 1:
            return "status=1&percent=0", False  # kernel updating
        if poll <= per_phase:
            return "status=50&percent=%d" % (STEP * (poll - 2)), False
        return "status=100&percent=100", True


def status_of(out):
    return int(out[9:12]) if out else None


# TVT recorders: the session's upgrade operations

class TvtUpgrade:
    """The upgrade operations of one recorder session. The transfer (begin, chunks, end) belongs to the session;
    the upgrade it starts belongs to the recorder, so that upgradeState answers in any session."""

    def __init__(self, d):
        self.d = d
        self.transfer = None

    def begin(self, req):
        name, size = req.get("name"), req.get("size")
        if not isinstance(name, str) or not isinstance(size, int) or isinstance(size, bool) or size < 0:
            self.transfer = None
            return {"ok": False, "error": TVT_BAD_REQUEST}, None
        self.transfer = {"name": name, "size": size, "received": 0, "hash": hashlib.sha256(), "chunks": 0,
                         "largest": 0, "bad_chunks": 0}
        return {"ok": True}, None

    def chunk(self, req):
        t = self.transfer
        try:
            data = base64.b64decode(req.get("data"), validate=True)
        except (binascii.Error, ValueError, TypeError):
            data = None
        if t is None or data is None or len(data) > TVT_MAX_CHUNK:
            if t is not None:
                t["bad_chunks"] += 1  # spoils the transfer
            return {"ok": False, "error": TVT_BAD_REQUEST}, None
        t["received"] += len(data)
        t["hash"].update(data)
        t["chunks"] += 1
        t["largest"] = max(t["largest"], len(data))
        return {"ok": True}, None

    def end(self, req):
        t, self.transfer = self.transfer, None
        cfg = {"kind": "tvt-upgrade", "mac": self.d.mac, "name": None, "declared_size": None, "size": None,
               "sha256": None, "chunks": 0, "largest_chunk": 0, "bad_chunks": 0}
        if t is not None:
            cfg.update(name=t["name"], declared_size=t["size"], size=t["received"], sha256=t["hash"].hexdigest(),
                       chunks=t["chunks"], largest_chunk=t["largest"], bad_chunks=t["bad_chunks"])
        ok = t is not None and t["received"] == t["size"] and not t["bad_chunks"]
        cfg.update(ok=ok, version=version_of("tvt", t["name"]) if ok else None)
        self.d.firmware_side.job = {"polls": 0, "version": cfg["version"], "failed": not ok}
        return ({"ok": True} if ok else {"ok": False, "error": TVT_BAD_REQUEST}), cfg

    def state(self, req):
        """None without an upgrade on this recorder (the answer then stays as it always was)."""
        job = self.d.firmware_side.job
        if job is None:
            return None, None
        if job["failed"]:
            state, progress = TVT_FAILED, 0
        else:
            job["polls"] += 1
            progress = STEP * (job["polls"] - 1)
            if tvt_fails(self.d.index) and progress > TVT_FAIL_AFTER:
                state, progress = TVT_FAILED, TVT_FAIL_AFTER
            elif progress < 100:
                state = TVT_RUNNING
            else:
                state, progress = TVT_DONE, 100
                if job["version"]:
                    self.d.firmware_version = job["version"]
        cfg = {"kind": "tvt-upgrade-state", "mac": self.d.mac, "state": state, "progress": progress}
        return {"ok": True, "state": state, "progress": progress}, cfg

    def forget(self):
        """The old single-message upgrade: no state of its own (upgradeState answers done)."""
        self.transfer = None
        self.d.firmware_side.job = None
