"""WS-Discovery (2005/04) device side: which Probe to answer and the ProbeMatches envelope."""
import uuid
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

WSD = "http://schemas.xmlsoap.org/ws/2005/04/discovery"
GROUP = "239.255.255.250"
SOAP_ENVELOPES = ("http://www.w3.org/2003/05/soap-envelope", "http://schemas.xmlsoap.org/soap/envelope/")
ANSWERED_TYPES = {"NetworkVideoTransmitter", "Device"}


def _local(tag):
    return tag.rsplit("}", 1)[-1]


def probe_request(data):
    """(MessageID, requested scopes) of a Probe that a video transmitter answers, else None."""
    try:
        root = ET.fromstring(data)
    except ET.ParseError:
        return None
    if _local(root.tag) != "Envelope" or root.tag[1:].split("}")[0] not in SOAP_ENVELOPES:
        return None
    header = {_local(e.tag): (e.text or "").strip() for h in root if _local(h.tag) == "Header" for e in h}
    if header.get("Action") != WSD + "/Probe" or not header.get("MessageID"):
        return None
    probe = root.find(".//{%s}Probe" % WSD)
    if probe is None:
        return None
    types = (probe.findtext("{%s}Types" % WSD) or "").split()
    if types and not any(t.rsplit(":", 1)[-1] in ANSWERED_TYPES for t in types):
        return None
    scopes = (probe.findtext("{%s}Scopes" % WSD) or "").split()
    return header["MessageID"], scopes


def choose_multicast_only(devices, every):
    """Marks one WS-Discovery device in `every` of each family (indexes every-1, 2*every-1, ...) as listening only
    on the multicast group, like a device whose socket is bound to the group; 0 marks none."""
    for d in devices:
        if "wsd" in d.dialect.split("+"):
            d.multicast_only = every > 0 and d.index % every == every - 1


def hears(d, dst):
    """Whether the device gets a Probe sent to dst (the datagram's destination address)."""
    return dst == GROUP or not getattr(d, "multicast_only", False)


def scopes_of(d):
    return ["onvif://www.onvif.org/type/video_encoder", "onvif://www.onvif.org/Profile/Streaming",
            "onvif://www.onvif.org/hardware/" + d.hardware,
            "onvif://www.onvif.org/name/" + d.onvif_name.replace(" ", "%20"),
            "onvif://www.onvif.org/location/country/lab"]


def in_scope(d, wanted):
    """Prefix match of every requested scope against the device's scopes."""
    return all(any(s.startswith(w.rstrip("/")) for s in scopes_of(d)) for w in wanted)


def xaddr(d):
    return "http://%s%s/onvif/device_service" % (d.ip, ":%d" % d.port if d.port else "")


def probe_matches_template(d):
    """ProbeMatches text with {RELATES}, {MSGID} and {NUMBER} left open."""
    return (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" '
        'xmlns:a="http://schemas.xmlsoap.org/ws/2004/08/addressing" xmlns:d="%s" '
        'xmlns:tdn="http://www.onvif.org/ver10/network/wsdl" xmlns:tds="http://www.onvif.org/ver10/device/wsdl">'
        '<s:Header><a:MessageID>urn:uuid:{MSGID}</a:MessageID><a:RelatesTo>{RELATES}</a:RelatesTo>'
        '<a:To s:mustUnderstand="true">http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</a:To>'
        '<a:Action s:mustUnderstand="true">%s/ProbeMatches</a:Action>'
        '<d:AppSequence InstanceId="%d" MessageNumber="{NUMBER}"/></s:Header>'
        '<s:Body><d:ProbeMatches><d:ProbeMatch>'
        '<a:EndpointReference><a:Address>urn:uuid:%s</a:Address></a:EndpointReference>'
        '<d:Types>tdn:NetworkVideoTransmitter tds:Device</d:Types>'
        '<d:Scopes>%s</d:Scopes><d:XAddrs>%s</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion>'
        '</d:ProbeMatch></d:ProbeMatches></s:Body></s:Envelope>'
        % (WSD, WSD, 1000 + d.index, d.uuid, " ".join(scopes_of(d)), xaddr(d)))


def probe_matches(template, relates, number):
    text = template.replace("{MSGID}", str(uuid.uuid4())).replace("{NUMBER}", str(number))
    return text.replace("{RELATES}", escape(relates)).encode("utf-8")
