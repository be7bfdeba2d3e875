"""The operator's slip service: plain TCP, one message and one answer a connection.

A message is a 30-byte header (signature 2A 08 41 0A, 90 90, 01 05, the fiscal drive's number in
16 characters, the document's length at bytes 24 and 25, flags 04 00, 00 00) and an STLV document
of tag 1000. The service checks both, prints "slip <document number> <drive number> <text length>
<format version>" (the last from tag 1209) and answers a bare header of its own. A message it
cannot read is answered with nothing: the connection is closed.

    --port N      bind this port instead of a free one
"""

import argparse
import socketserver
import struct
import sys
import threading

lock = threading.Lock()


def read_exactly(stream, count):
    data = b""
    while len(data) < count:
        chunk = stream.recv(count - len(data))
        if not chunk:
            raise ConnectionError("the message ended early")
        data += chunk
    return data


def tags(data):
    found = {}
    while data:
        number, length = struct.unpack_from("<HH", data)
        found.setdefault(number, data[4:4 + length])
        data = data[4 + length:]
    return found


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        try:
            header = read_exactly(self.request, 30)
            if header[:8] != bytes.fromhex("2A08410A90900105") or header[26:30] != bytes.fromhex("04000000"):
                return
            length = struct.unpack_from("<H", header, 24)[0]
            document = read_exactly(self.request, length)
            outer = tags(document)
            inner = tags(outer[1000])
            if set(inner) != {16102, 16103, 16105, 16106, 16104, 1041, 1209, 1018, 1040, 1012, 1038, 1037}:
                return
            if inner[1041] != header[8:24]:
                return
            number = struct.unpack("<I", inner[1040])[0]
            with lock:
                print("slip %d %s %d %d" % (number, inner[1041].decode("ascii"), len(inner[16104]), inner[1209][0]),
                      flush=True)
            self.request.sendall(b"\x2a\x08\x41\x0a" + bytes(26))
        except (ConnectionError, KeyError, struct.error):
            pass


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    options = parser.parse_args()
    server = Server(("127.0.0.1", options.port), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.buffer.read()


if __name__ == "__main__":
    main()
