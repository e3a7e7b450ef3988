"""Web side of the simulated devices: snapshots, the about page and the Cellinx JSON parameters.

Which pages a device serves, and on which port, follows from its discovery record: the device list
page builds its URLs from that record. One listening socket per port; the connection's destination
address picks the device. One request per connection, answered and closed.

A request body is read as it arrives. Most pages get it whole (up to BUFFER_LIMIT); a streaming page (a page
function with a true "streaming" attribute, e.g. a firmware upload form) gets a sink instead, fed piece by
piece, so that a large upload is never held in memory (see StreamingPage).
"""
import base64
import hashlib
import hmac
import json
import re
import secrets
import selectors
import socket
import traceback

# 8x8 baseline JFIF, one orange colour (230, 120, 30)
JPEG = base64.b64decode("""
/9j/4AAQSkZJRgABAQEAZABkAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQEBQoHBwYIDAoMDAsKCwsNDhIQDQ4RDgsLEBYQERMU
FRUVDA8XGBYUGBIUFRT/2wBDAQMEBAUEBQkFBQkUDQsNFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQU
FBQUFBQUFBT/wAARCAAIAAgDASIAAhEBAxEB/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUF
BAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVW
V1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi
4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEBAQEBAQAAAAAAAAECAwQFBgcICQoL/8QAtREAAgECBAQDBAcFBAQAAQJ3AAEC
AxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLRChYkNOEl8RcYGRomJygpKjU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVm
Z2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0tba3uLm6wsPExcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq
8vP09fb3+Pn6/9oADAMBAAIRAxEAPwDqKKKK/lQ/qU//2Q==""")

CELLINX_PREFIX = "00:0A:61:"
CELLINX_USER, CELLINX_PASSWORD = "admin", "pelto"  # carried in the JSON body and the snapshot query
ABOUT = "/cgi-bin/admin/about.cgi?msubmenu=about&action=view"
CELLINX_QUERY = "/cgi-bin/GetJsonValue.cgi?TYPE=json"
PARAMETERS = ("All.General.FirmwareVersion.VALUE", "All.Network._1.CurrentSubnetMask.VALUE",
              "All.Network._1.CurrentDefaultGateway.VALUE", "All.Network._1.CurrentDefaultDns.VALUE")
UNAUTHORIZED_PAGE = b"<html><head><title>401 Unauthorized</title></head><body>401 Unauthorized</body></html>"
MAX_HEADER = 16384
BUFFER_LIMIT = 4 << 20  # a larger body for a page that is not streaming is read, dropped and answered 413
LOG_BODY = 1024  # a streamed or dropped body is logged up to this many bytes ("cut", "body_length")
REASONS = {200: "OK", 400: "Bad Request", 401: "Unauthorized", 403: "Forbidden", 404: "Not Found",
           405: "Method Not Allowed", 413: "Payload Too Large", 500: "Internal Server Error"}


def port_number(text):
    """The port a URL built from this text reaches: an empty or unusable port text means 80."""
    try:
        n = int(text)
    except (TypeError, ValueError):
        return 80
    return n if 0 < n < 65536 else 80


def snapshot_target(record):
    """(port, request target, URL carries credentials) of the thumbnail request, or None."""
    kind, mac, port = record["type"], record["mac"].upper(), record.get("httpPort", "")
    if kind == "QV":
        return port_number(port), "/image2/jpeg", False
    if kind == "SB" and mac.startswith(CELLINX_PREFIX):
        return (port_number(record.get("webPort", "")),
                "/cgi-bin/GetImage.cgi?USER=%s&PWD=%s&InputNumber=1" % (CELLINX_USER, CELLINX_PASSWORD), True)
    if kind == "SB":
        return port_number(port), "/cgi-bin/video.cgi", True
    if kind == "KSR":
        return port_number(port), "/cgi-nopriv/bmp.cgi?type=rgb&single&size=small", True
    if kind == "ETRO":
        return 80, "/config/jpeg.cgi", True
    if kind == "HITRON" and "QV-RKHD16" not in record.get("model", ""):
        return port_number(port), "/snapshot/1/snapshot.jpg", True
    if kind == "TVT":
        return port_number(port), "/GetSnapshot", True
    return None


def about_target(record):
    return (80, ABOUT) if record["type"] in ("SB", "DEVE", "MINI", "iSCSI") else None


def cellinx_target(record):
    return (port_number(record.get("webPort", "")), CELLINX_QUERY) if CELLINX_PREFIX in record["mac"] else None


def about_body(d, record):
    fields = "model=%s&version=%s&mac=%s" % (record.get("model", ""), record.get("version", ""), d.mac)
    if d.about_variant == 0:
        text = fields + "&uptime=" + d.uptime_text
    elif d.about_variant == 1:
        text = fields + "&uptime=" + d.uptime_text + "\0&uptime=after-the-zero-byte"
    else:
        text = fields
    return text.encode("latin-1")


def manifest(d, record):
    """The manifest's "http" object: login, behaviour and the pages the list page asks for; None without any."""
    pages = {}
    snap, about, query = snapshot_target(record), about_target(record), cellinx_target(record)
    if snap:
        pages["snapshot"] = {"port": snap[0], "target": snap[1], "credentials": snap[2]}
    if about:
        pages["about"] = {"port": about[0], "target": about[1]}
    if query:
        pages["cellinx"] = {"port": query[0], "target": query[1]}
    if not pages:
        return None
    return dict(user=d.http_user, password=d.http_password, auth=d.http_auth,
                behaviour=d.http_behaviour if snap else None, **pages)


# authentication

SECRET = secrets.token_bytes(16)
PARAM = re.compile(r'([A-Za-z0-9_-]+)\s*=\s*(?:"((?:[^"\\]|\\.)*)"|([^\s,"]*))')


def md5(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def digest_response(user, password, realm, method, uri, nonce, nc, cnonce, qop="auth"):
    """The "response" value of an MD5 Digest answer with qop=auth."""
    ha1 = md5("%s:%s:%s" % (user, realm, password))
    return md5(":".join((ha1, nonce, nc, cnonce, qop, md5("%s:%s" % (method, uri)))))


def auth_params(text):
    return {m.group(1).lower(): re.sub(r"\\(.)", r"\1", m.group(2)) if m.group(2) is not None else m.group(3)
            for m in PARAM.finditer(text)}


class Login:
    """One device's HTTP login: Basic or Digest (MD5, qop=auth); nonces are signed, so none need storing."""

    def __init__(self, d, realm):
        self.user, self.password, self.scheme, self.realm = d.http_user, d.http_password, d.http_auth, realm
        self.opaque = md5(d.mac)
        self.issued = 0

    def nonce(self, number=None):
        if number is None:
            self.issued += 1
            number = self.issued
        tag = hmac.new(SECRET, ("%s/%d" % (self.realm, number)).encode(), hashlib.sha256).hexdigest()[:24]
        return "%08x%s" % (number, tag)

    def issued_nonce(self, nonce):
        try:
            return len(nonce) == 32 and self.nonce(int(nonce[:8], 16)) == nonce
        except ValueError:
            return False

    def challenge(self):
        if self.scheme == "basic":
            return 'Basic realm="%s"' % self.realm
        return 'Digest realm="%s", qop="auth", algorithm=MD5, nonce="%s", opaque="%s"' % (
            self.realm, self.nonce(), self.opaque)

    def accepts(self, method, target, authorization):
        scheme, _, rest = authorization.strip().partition(" ")
        if scheme.lower() != self.scheme:
            return False
        if self.scheme == "basic":
            try:
                return base64.b64decode(rest.strip(), validate=True) == ("%s:%s" % (self.user, self.password)).encode()
            except ValueError:
                return False
        p = auth_params(rest)
        if (p.get("username") != self.user or p.get("realm") != self.realm or p.get("uri") != target
                or p.get("qop") != "auth" or p.get("algorithm", "MD5").upper() != "MD5"
                or p.get("opaque", self.opaque) != self.opaque or not self.issued_nonce(p.get("nonce", ""))
                or not re.fullmatch(r"[0-9a-fA-F]{8}", p.get("nc", "")) or not p.get("cnonce")):
            return False
        wanted = digest_response(self.user, self.password, self.realm, method, target, p["nonce"], p["nc"],
                                 p["cnonce"])
        return p.get("response", "").lower() == wanted


# pages

def response(status, body=b"", content_type="text/html", headers=()):
    head = ["HTTP/1.1 %d %s" % (status, REASONS[status]), "Content-Type: " + content_type,
            "Content-Length: %d" % len(body), "Connection: close", *headers]
    return ("\r\n".join(head) + "\r\n\r\n").encode("latin-1") + body


class Web:
    """One device's pages, by (port, path without query)."""

    def __init__(self, d, record):
        self.d = d
        self.login = Login(d, "%s-%s" % (record["type"], d.mac.replace(":", "")))
        self.pages = {}
        snap, about, query = snapshot_target(record), about_target(record), cellinx_target(record)
        if snap:
            self.snapshot_needs_login = snap[2]  # the QV page is open: its URL carries no credentials
            self.pages[(snap[0], snap[1].split("?")[0])] = ("GET", self.snapshot)
        if about:
            self.about = about_body(d, record)
            self.pages[(about[0], about[1].split("?")[0])] = ("GET", self.about_page)
        if query:
            self.parameters = dict(zip(PARAMETERS, (d.firmware, d.current_netmask, d.current_gateway, d.current_dns)))
            self.pages[(query[0], query[1].split("?")[0])] = ("POST", self.parameter)

    def answer(self, port, method, target, headers, body):
        page = self.pages.get((port, target.split("?")[0]))
        if page is None:
            return response(404, b"Not Found")
        allowed, serve = page
        if method != allowed:
            return response(405, b"Method Not Allowed", headers=("Allow: " + allowed,))
        return serve(method, target, headers, body)

    def logged_in(self, method, target, headers):
        return self.login.accepts(method, target, headers.get("authorization", ""))

    def refuse(self):
        return response(401, UNAUTHORIZED_PAGE, headers=("WWW-Authenticate: " + self.login.challenge(),))

    def snapshot(self, method, target, headers, body):
        if self.d.http_behaviour == "unauthorized-body":
            return response(200, UNAUTHORIZED_PAGE)
        if self.d.http_behaviour == "challenge" or (self.snapshot_needs_login
                                                    and not self.logged_in(method, target, headers)):
            return self.refuse()
        return response(200, JPEG, "image/jpeg")

    def about_page(self, method, target, headers, body):
        if not self.logged_in(method, target, headers):
            return self.refuse()
        return response(200, self.about, "text/plain")

    def parameter(self, method, target, headers, body):
        try:
            request = json.loads(body.decode("utf-8"))["jsonData"]
            name = str(request["data"])
            login_ok = (request["username"], request["password"]) == (CELLINX_USER, CELLINX_PASSWORD)
        except (UnicodeDecodeError, ValueError, KeyError, TypeError):
            return response(400, b"Bad Request")
        if not login_ok:
            return response(403, b"Forbidden")
        if name not in self.parameters:
            return response(404, b"Not Found")
        return response(200, ('"%s",\r\n' % self.parameters[name]).encode(), "text/plain")


class Headers(dict):
    """Request headers by lower-case name (the last one wins); names: every header name in order, as sent."""
    names = ()


def parse_head(data):
    """(method, target, headers, header names in order as sent, offset of the body) once data holds the request
    line and headers, None before; ValueError if malformed. headers: a Headers."""
    end = data.find(b"\r\n\r\n")
    if end < 0:
        if len(data) > MAX_HEADER:
            raise ValueError("header too long")
        return None
    lines = bytes(data[:end]).decode("latin-1").split("\r\n")
    method, target, version = lines[0].split(" ")
    if not version.startswith("HTTP/1."):
        raise ValueError("version")
    headers, names = Headers(), []
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
        names.append(name.strip())
    headers.names = names
    if int(headers.get("content-length", "0")) < 0:
        raise ValueError("length")
    return method, target, headers, names, end + 4


def parse_request(data):
    """(method, target, headers, body) once data holds a whole request, None before; ValueError if malformed."""
    end = data.find(b"\r\n\r\n")
    if end < 0:
        if len(data) > MAX_HEADER:
            raise ValueError("header too long")
        return None
    lines = data[:end].decode("latin-1").split("\r\n")
    method, target, version = lines[0].split(" ")
    if not version.startswith("HTTP/1."):
        raise ValueError("version")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    length = int(headers.get("content-length", "0"))
    if length < 0:
        raise ValueError("length")
    if len(data) < end + 4 + length:
        return None
    return method, target, headers, bytes(data[end + 4:end + 4 + length])


class StreamingPage:
    """Marks a page that reads its body as it arrives: page(method, target, headers, names) -> a sink with
    feed(bytes) and finish(complete) -> (response bytes, or None to leave the request unanswered, "config" object).
    finish(False) means the client went away before the whole body came; its response is not sent."""

    streaming = True

    def __init__(self, start):
        self.start = start

    def __call__(self, method, target, headers, names):
        return self.start(method, target, headers, names)


class Buffered:
    """The body of a request to an ordinary page, kept whole up to BUFFER_LIMIT."""

    def __init__(self):
        self.body, self.too_big = bytearray(), False

    def feed(self, data):
        if not self.too_big:
            self.body += data
            if len(self.body) > BUFFER_LIMIT:
                self.too_big, self.body = True, bytearray()


class HttpSide:
    """The web servers of every device, driven by the simulator's selector; log(entry) records each request."""

    def __init__(self, sel, log):
        self.sel, self.log = sel, log
        self.webs = {}
        self.listeners = {}
        self.conns = {}

    def add(self, d, record):
        """Every device gets its login here, so that configuration pages can join its discovery pages later."""
        self.webs[d.ip] = Web(d, record)

    def also_on(self, ip, d):
        """The device's pages and login answer on another of its addresses too (the log names the address a
        request came to)."""
        self.webs[ip] = self.webs[d.ip]

    def open(self):
        for port in sorted({port for web in self.webs.values() for port, _ in web.pages}):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.bind(("0.0.0.0", port))
            s.listen(1024)
            s.setblocking(False)
            self.listeners[s] = port
            self.sel.register(s, selectors.EVENT_READ, ("http", port))

    def on_event(self, sock, events):
        if sock in self.listeners:
            self.accept(sock, self.listeners[sock])
        else:
            self.serve(sock, events)

    def accept(self, listener, port):
        while True:
            try:
                conn, src = listener.accept()
            except (BlockingIOError, InterruptedError):
                return
            local = conn.getsockname()[0]
            web = self.webs.get(local)
            if web is None or all(p != port for p, _ in web.pages):
                conn.close()  # nothing listens on this device's address and port
                continue
            conn.setblocking(False)
            # phase: "head" (reading the request line and headers), "body", "hold" (read, never answered)
            self.conns[conn] = {"web": web, "port": port, "src": src, "dst": local, "in": bytearray(), "out": b"",
                                "phase": "head", "request": None, "sink": None, "left": 0, "length": 0,
                                "logged": bytearray()}
            self.sel.register(conn, selectors.EVENT_READ, ("http", port))

    def serve(self, conn, events):
        st = self.conns[conn]
        if events & selectors.EVENT_READ and not st["out"]:
            try:
                chunk = conn.recv(262144)
            except (BlockingIOError, InterruptedError):
                chunk = None
            except OSError:
                chunk = b""
            if chunk == b"":
                if st["phase"] == "body" and not isinstance(st["sink"], Buffered):
                    self.finish(st, complete=False)  # the client gave up during its upload
                return self.close(conn)
            if chunk and st["phase"] == "head":
                st["in"] += chunk
                try:
                    self.begin(conn, st)
                except ValueError:
                    st["out"] = response(400, b"Bad Request")
            elif chunk and st["phase"] == "body":
                self.body(st, chunk)
            # in "hold" whatever comes is dropped
        if st["out"]:
            try:
                st["out"] = st["out"][conn.send(st["out"]):]
            except (BlockingIOError, InterruptedError):
                pass
            except OSError:
                return self.close(conn)
            if not st["out"]:
                return self.close(conn)
            self.sel.modify(conn, selectors.EVENT_WRITE, ("http", st["port"]))

    def begin(self, conn, st):
        """Once the head is in: the page's sink (or a buffer), then whatever body came with the head."""
        head = parse_head(st["in"])
        if head is None:
            return
        method, target, headers, names, start = head
        st["request"] = (method, target, headers, names)
        st["left"] = int(headers.get("content-length", "0"))
        page = st["web"].pages.get((st["port"], target.split("?")[0]))
        if page is not None and page[0] == method and getattr(page[1], "streaming", False):
            st["sink"] = page[1](method, target, headers, names)
        else:
            st["sink"] = Buffered()
        if headers.get("expect", "").lower() == "100-continue" and st["left"] > 0:
            try:
                conn.send(b"HTTP/1.1 100 Continue\r\n\r\n")
            except OSError:
                pass
        rest, st["in"] = bytes(st["in"][start:]), None
        st["phase"] = "body"
        self.body(st, rest)

    def body(self, st, data):
        take = data[:st["left"]]
        if take:
            st["left"] -= len(take)
            st["length"] += len(take)
            if len(st["logged"]) < LOG_BODY:
                st["logged"] += take[:LOG_BODY - len(st["logged"])]
            if st["sink"] is not None:
                try:
                    st["sink"].feed(take)
                except Exception:  # a strange body must not take every device down
                    traceback.print_exc()
                    st["sink"] = None
        if st["left"] == 0:
            self.finish(st)

    def finish(self, st, complete=True):
        """The whole body is in (or, complete False, the client went away): answer, log, or hold."""
        method, target, headers, names = st["request"]
        sink, logged = st["sink"], bytes(st["logged"])
        st["phase"] = "done"
        if isinstance(sink, Buffered) and not sink.too_big:
            out = self.answer(st, method, target, headers, bytes(sink.body))
        elif isinstance(sink, Buffered):
            out = response(413, b"Payload Too Large")
            self.log_request(st, method, target, headers, logged, None, cut=True)
        else:
            out, cfg = response(500, b"Internal Server Error"), None
            if sink is not None:
                try:
                    out, cfg = sink.finish(complete)
                except Exception:
                    traceback.print_exc()
            self.log_request(st, method, target, headers, logged, cfg, cut=True)
        if complete and out is None:
            st["phase"] = "hold"  # the device never answers; the client gives up and closes
        elif complete:
            st["out"] = out

    def answer(self, st, method, target, headers, body):
        """A page answers with its response, or with (response, the log entry's "config" object)."""
        web = st["web"]
        try:
            out = web.answer(st["port"], method, target, headers, body)
        except Exception:  # a strange request must not take every device down
            traceback.print_exc()
            out = response(500, b"Internal Server Error")
        out, cfg = out if isinstance(out, tuple) else (out, None)
        self.log_request(st, method, target, headers, body, cfg)
        return out

    def log_request(self, st, method, target, headers, body, cfg, cut=False):
        entry = {"proto": "http", "method": method, "path": target, "port": st["port"], "src": "%s:%d" % st["src"],
                 "dst": st["dst"], "mac": st["web"].d.mac, "authorization": headers.get("authorization", ""),
                 "headers": headers, "hex": body.hex()}
        if cut:
            entry.update(body_length=st["length"], cut=st["length"] > len(body))
        if cfg is not None:
            entry["config"] = cfg
        self.log(entry)

    def close(self, conn):
        self.sel.unregister(conn)
        del self.conns[conn]
        conn.close()
