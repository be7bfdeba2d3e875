"""A TCP peer that speaks length-prefixed frames strictly: four bytes of length (little-endian,
signed, 1 or more), then that many bytes of UTF-8. A frame that breaks the rule is refused: the peer
notes why and drops the connection.

It binds a free loopback port, prints its number as its first line, and then takes one command a
line on standard input, answering each with one line of JSON:

    accept            wait for the next connection (it replaces the current one)
    frame "text"      send the text (a JSON string) as one frame
    raw 0300000061    send these bytes as they are
    close             close the current connection
    wait N            wait until N frames have come in all, then tell what came
    state             tell what came

With --stuck it accepts nobody and fills its queue, so that a connection attempt waits unanswered.
It ends when its standard input closes.
"""

import argparse
import json
import socket
import struct
import sys
import threading
import time

lock = threading.Condition()
received = []  # texts of the frames that came, over all connections
refused = []  # why frames were refused
connection = None
raw_in = bytearray()


def read_frames(sock):
    buffer = bytearray()
    while True:
        try:
            chunk = sock.recv(65536)
        except OSError:
            return
        if not chunk:
            with lock:
                if buffer:
                    refused.append("cut at %d bytes" % len(buffer))
                lock.notify_all()
            return
        with lock:
            raw_in.extend(chunk)
        buffer.extend(chunk)
        while len(buffer) >= 4:
            (length,) = struct.unpack("<i", bytes(buffer[:4]))
            if length < 1:
                with lock:
                    refused.append("length %d" % length)
                    lock.notify_all()
                sock.close()
                return
            if len(buffer) < 4 + length:
                break
            payload = bytes(buffer[4 : 4 + length])
            del buffer[: 4 + length]
            try:
                text = payload.decode("utf-8", errors="strict")
            except UnicodeDecodeError:
                with lock:
                    refused.append("not UTF-8")
                    lock.notify_all()
                sock.close()
                return
            with lock:
                received.append(text)
                lock.notify_all()


def state():
    return {"received": list(received), "refused": list(refused), "bytes": raw_in.hex()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--stuck", action="store_true")
    args = parser.parse_args()

    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(0 if args.stuck else 8)
    port = server.getsockname()[1]
    fillers = []
    if args.stuck:
        # The queue holds one more than the backlog; after that the system leaves attempts unanswered.
        for _ in range(4):
            filler = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            filler.setblocking(False)
            try:
                filler.connect(("127.0.0.1", port))
            except BlockingIOError:
                pass
            fillers.append(filler)
        time.sleep(0.2)
    print(port, flush=True)

    global connection
    for line in sys.stdin:
        verb, _, rest = line.strip().partition(" ")
        answer = {}
        if verb == "accept":
            server.settimeout(10)
            try:
                sock, _ = server.accept()
            except socket.timeout:
                answer = {"error": "nobody connected"}
            else:
                if connection:
                    connection.close()
                connection = sock
                threading.Thread(target=read_frames, args=(sock,), daemon=True).start()
                answer = {"accepted": True}
        elif verb == "frame":
            payload = json.loads(rest).encode("utf-8")
            connection.sendall(struct.pack("<i", len(payload)) + payload)
        elif verb == "raw":
            connection.sendall(bytes.fromhex(rest))
        elif verb == "close":
            connection.shutdown(socket.SHUT_RDWR)
            connection.close()
            connection = None
        elif verb == "wait":
            end = time.monotonic() + 10
            with lock:
                while len(received) < int(rest) and time.monotonic() < end:
                    lock.wait(end - time.monotonic())
                answer = state()
        elif verb == "state":
            with lock:
                answer = state()
        else:
            answer = {"error": "unknown command " + verb}
        print(json.dumps(answer, ensure_ascii=False), flush=True)


if __name__ == "__main__":
    main()
