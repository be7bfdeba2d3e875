"""A stand for the fiscal-data operator's server: plain TCP, one message and one answer a connection.

A message is a 30-byte header (signature "TFNM", version, the fiscal drive's number, the body's
length at bytes 24 and 25) and a body that begins with the document's number (4 bytes) and type
(1 byte), little-endian. The answer has the same header and a body of the document's number and a
status byte, 0 for "accepted". A message the server cannot read is answered with nothing: the
connection is closed.

It prints its port as its first line, then "document <number> <type>" for every document it
accepted, once: a document sent again is acknowledged again but not printed twice. Options:

    --silent      read messages and never answer, printing "waiting <number>" for each
    --refuse N    answer the first N messages with status 1 ("not accepted"), printing
                  "refused <number>" for each
"""

import argparse
import socket
import socketserver
import struct
import sys
import threading

SIGNATURE = b"TFNM"
HEADER = 30


def read_exactly(stream, count):
    data = b""
    while len(data) < count:
        chunk = stream.recv(count - len(data))
        if not chunk:
            raise ConnectionError("the message ended early")
        data += chunk
    return data


class Operator:
    def __init__(self, silent, refuse):
        self.silent = silent
        self.refuse = refuse
        self.accepted = set()
        self.lock = threading.Lock()

    def answer(self, message):
        header, body = message[:HEADER], message[HEADER:]
        number, doc_type = struct.unpack_from("<IB", body)
        with self.lock:
            if self.refuse > 0:
                self.refuse -= 1
                status = 1
                print("refused %d" % number, flush=True)
            else:
                status = 0
                if number not in self.accepted:
                    self.accepted.add(number)
                    print("document %d %d" % (number, doc_type), flush=True)
        reply = struct.pack("<IB", number, status)
        return header[:24] + struct.pack("<H", len(reply)) + header[26:HEADER] + reply


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--refuse", type=int, default=0)
    options = parser.parse_args()
    operator = Operator(options.silent, options.refuse)

    class Handler(socketserver.BaseRequestHandler):
        def handle(self):
            try:
                header = read_exactly(self.request, HEADER)
                if header[:4] != SIGNATURE:
                    return
                (length,) = struct.unpack_from("<H", header, 24)
                body = read_exactly(self.request, length)
                if len(body) < 5:
                    return
                if operator.silent:
                    (number,) = struct.unpack_from("<I", body)
                    print("waiting %d" % number, flush=True)
                    self.request.recv(1)  # until the driver gives up and closes
                    return
                self.request.sendall(operator.answer(header + body))
            except (ConnectionError, OSError):
                pass

    class Server(socketserver.ThreadingTCPServer):
        daemon_threads = True
        allow_reuse_address = True

    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Serves until the test closes the standard input.
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
