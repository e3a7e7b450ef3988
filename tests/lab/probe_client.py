#!/usr/bin/python3
"""Tiny workstation-side client for lab tests; prints what it got as JSON on stdout.

    probe_client.py udp --to-port P --listen-port R [--from-port S] [--to ADDR] --hex HEX [--wait SECONDS]
        sends one datagram and lists the datagrams that arrive on R: [{"src", "dst", "hex"}]
    probe_client.py lines ADDR PORT JSON_LINE...
        opens a TCP session, sends each line and reads one answer line each: [answer, ...]
"""
import argparse
import json
import socket
import sys
import time

IP_PKTINFO = getattr(socket, "IP_PKTINFO", 8)


def udp_socket(port):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
    s.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
    s.bind(("0.0.0.0", port))
    return s


def udp(args):
    listen = udp_socket(args.listen_port)
    sender = listen if args.from_port == args.listen_port else udp_socket(args.from_port)
    probe = bytes.fromhex(args.hex)
    sender.sendto(probe, (args.to, args.to_port))
    got, deadline = [], time.monotonic() + args.wait
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            break
        listen.settimeout(left)
        try:
            data, anc, _, src = listen.recvmsg(65536, socket.CMSG_SPACE(12))
        except socket.timeout:
            break
        if data == probe:
            continue  # our own broadcast
        dst = next((socket.inet_ntoa(c[8:12]) for lvl, kind, c in anc if lvl == socket.IPPROTO_IP and kind == IP_PKTINFO), "")
        got.append({"src": "%s:%d" % src, "dst": dst, "hex": data.hex()})
    return got


def lines(args):
    answers = []
    with socket.create_connection((args.addr, args.port), timeout=3) as s:
        f = s.makefile("rwb")
        for line in args.line:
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


def main():
    p = argparse.ArgumentParser()
    sub = p.add_subparsers(dest="mode", required=True)
    u = sub.add_parser("udp")
    u.add_argument("--to", default="255.255.255.255")
    u.add_argument("--to-port", type=int, required=True)
    u.add_argument("--listen-port", type=int, required=True)
    u.add_argument("--from-port", type=int, default=0)
    u.add_argument("--hex", required=True)
    u.add_argument("--wait", type=float, default=0.5)
    t = sub.add_parser("lines")
    t.add_argument("addr")
    t.add_argument("port", type=int)
    t.add_argument("line", nargs="+")
    args = p.parse_args()
    json.dump(udp(args) if args.mode == "udp" else lines(args), sys.stdout)


if __name__ == "__main__":
    main()
