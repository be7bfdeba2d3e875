"""A stand for the cloud exchange services: plain TCP, one request frame and one answer a connection.

A frame is the magic 06 DF 09 42, the workplace identifier in 20 characters, the format text
("01010101" short, "02010101" long), the body length (2 bytes short, 4 long), the identifier as
8 bytes, 4 zero bytes and the body, all little-endian. Items are tag (2 bytes), length (2 bytes, 4 for
tag 8103 and inside it in the long form) and value.

It prints its port as its first line, then "request <tag> <body in hex>" for every request it
answered. Every answer holds 8101 with 8213 = 0. Options:

    --silent          read requests and never answer, printing "waiting <tag>"
    --cut N           close every Nth connection after reading the request, unanswered
    --short           announce one byte more than the body it sends, then close
    --file PATH       offer this file, in parts of --part-size bytes, to files requests (2858):
                      each gives the first part not yet acknowledged (2805 with 1042 = 1)
    --update PATH     announce an update in the status answer and give it to update requests
                      (8003) in --part-size parts
    --part-size N     bytes a part, 65000 by default
    --goods N         offer N goods messages ("goods1" ...) to goods requests (2803), each until it
                      is acknowledged (2805 with 1042 = 0 and its 2600)
    --lose-acks N     the first N goods acknowledgements are lost on the way: answered, not kept
    --wrong-part      answer an update request with the part after the one asked for
"""

import argparse
import os
import socket
import socketserver
import struct
import sys
import threading


def read_exactly(stream, count):
    data = b""
    while len(data) < count:
        chunk = stream.recv(count - len(data))
        if not chunk:
            raise ConnectionError("the request ended early")
        data += chunk
    return data


def item(tag, value, long_length=False):
    return struct.pack("<HI" if long_length else "<HH", tag, len(value)) + value


def integer(tag, value, size):
    return item(tag, value.to_bytes(size, "little"))


def parse(data, long_inside=False):
    items, at = [], 0
    while len(data) - at >= 4:
        tag = struct.unpack_from("<H", data, at)[0]
        if tag == 8103 or long_inside:
            length = struct.unpack_from("<I", data, at + 2)[0]
            start = at + 6
        else:
            length = struct.unpack_from("<H", data, at + 2)[0]
            start = at + 4
        items.append((tag, data[start:start + length]))
        at = start + length
    return items


def number(value):
    return int.from_bytes(value, "little")


class Service:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.connections = 0
        self.acknowledged = set()
        self.goods_acknowledged = set()
        self.lost_acks = 0
        self.file = open(args.file, "rb").read() if args.file else None
        self.update = open(args.update, "rb").read() if args.update else None

    def parts(self, data):
        size = self.args.part_size
        return [data[i:i + size] for i in range(0, len(data), size)] or [b""]

    def answer(self, body):
        ok = item(8101, integer(8213, 0, 4))
        tag, value = parse(body)[0] if body else (0, b"")
        if tag == 8007:
            flags = 64 if self.update is not None else 0
            return item(8101, integer(8213, 0, 4) + integer(8215, flags, 2))
        if tag == 2858 and self.file is not None:
            parts = self.parts(self.file)
            for index, part in enumerate(parts, 1):
                if index in self.acknowledged:
                    continue
                return ok + item(2859, item(2600, b"msg%d" % index) + item(2853, b"file-1") +
                                 item(2854, os.path.basename(self.args.file).encode()) +
                                 integer(2855, index, 4) + integer(2856, len(parts), 4) + item(2857, part))
            return ok
        if tag == 2803 and self.args.goods:
            offered = b""
            for index in range(1, self.args.goods + 1):
                if index in self.goods_acknowledged:
                    continue
                offered += item(2804, item(2600, b"goods%d" % index) + integer(2601, 1767225600, 4))
            return ok + offered
        if tag == 2805:
            fields = dict(parse(value))
            if number(fields.get(1042, b"")) == 1 and fields.get(2600, b"").startswith(b"msg"):
                self.acknowledged.add(int(fields[2600][3:]))
            if number(fields.get(1042, b"")) == 0 and fields.get(2600, b"").startswith(b"goods"):
                if self.lost_acks < self.args.lose_acks:
                    self.lost_acks += 1
                else:
                    self.goods_acknowledged.add(int(fields[2600][5:]))
        if tag == 8003 and self.update is not None:
            fields = dict(parse(value))
            wanted = number(fields.get(8220, b""))
            parts = self.parts(self.update)
            if self.args.wrong_part and wanted < len(parts):
                wanted += 1
            if 1 <= wanted <= len(parts):
                part = (integer(8219, 7, 4) + integer(8220, wanted, 1) + integer(8221, len(parts), 1) +
                        item(8222, parts[wanted - 1]))
                # Inside 8103 of a long exchange every item has a 4-byte length.
                part = b"".join(item(t, v, True) for t, v in parse(part))
                return ok + item(8103, part, True)
        return ok


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        service = self.server.service
        try:
            header = read_exactly(self.request, 34)
            long_form = header[24:32] == b"02010101"
            if long_form:
                header += read_exactly(self.request, 2)
                length = struct.unpack_from("<I", header, 32)[0]
                header += read_exactly(self.request, 12)
            else:
                length = struct.unpack_from("<H", header, 32)[0]
                header += read_exactly(self.request, 12)
            body = read_exactly(self.request, length)
        except ConnectionError:
            return
        tag = struct.unpack_from("<H", body)[0] if len(body) >= 2 else 0
        with service.lock:
            if service.args.silent:
                print("waiting %d" % tag, flush=True)
                self.request.recv(1)  # until the component gives up
                return
            service.connections += 1
            if service.args.cut and service.connections % service.args.cut == 0:
                return
            reply = service.answer(body)
            print("request %d %s" % (tag, body.hex()), flush=True)
        announced = len(reply) + (1 if service.args.short else 0)
        size = struct.pack("<I" if long_form else "<H", announced)
        frame = header[:32] + size + header[-12:] + reply
        self.request.sendall(frame)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--cut", type=int, default=0)
    parser.add_argument("--short", action="store_true")
    parser.add_argument("--file")
    parser.add_argument("--update")
    parser.add_argument("--part-size", type=int, default=65000)
    parser.add_argument("--goods", type=int, default=0)
    parser.add_argument("--lose-acks", type=int, default=0)
    parser.add_argument("--wrong-part", action="store_true")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    server = Server(("127.0.0.1", args.port), Handler)
    server.service = Service(args)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()  # the test ends the stand by closing its input
    server.shutdown()


if __name__ == "__main__":
    main()
