"""A PIN-pad terminal for tests: it takes framed requests on TCP or on a pseudo-terminal, keeps its
own batch of operations and answers as a terminal would.

    pin_pad.py [--terminal-id ID] [--link PATH]

Without --link it listens on a loopback TCP port and prints the port as its first line; with it,
it makes a pseudo-terminal, links PATH to the device and prints 1. Commands come on standard
input, one a line, and end with it:

    fault KIND...   the next exchanges misbehave, one KIND each, in order:
                    nak       refuse the request with a NAK
                    badcheck  send the answer with a wrong check byte
                    split     send the answer in two pieces with a pause between them
                    silence   acknowledge the request and never answer it
                    decline   decline the operation (result 2)
                    busy      answer result 11, as a terminal that has a request of this till in
                              hand still, and run nothing
                    noise     the acknowledgement reaches the host as another byte, and the answer
                              follows 100 ms later
    state           prints one JSON line: the batch, the closed days, the operations that a
                    cancel of the last one reversed, the requests seen, the NAKs sent and received

A request that comes again, byte for byte, while the answer to it has not been acknowledged is the
host sending it once more: it is answered with result 11 and not run again.
"""

import argparse
import json
import os
import pty
import socket
import sys
import threading
import time
import tty

STX, ACK, NAK = 0x02, 0x06, 0x15
PURCHASE, REFUND, CLOSE_DAY, CANCEL_LAST = 0x80, 0x82, 0xA0, 0xE0


def check_byte(data):
    value = 0
    for byte in data:
        value ^= byte
    return value


def text_field(data):
    return data.split(b"\0", 1)[0].decode("latin-1")


class Terminal:
    def __init__(self, terminal_id):
        self.terminal_id = terminal_id
        self.lock = threading.Lock()
        self.faults = []
        self.batch = []
        self.closed_days = []
        self.cancelled = []
        self.requests = []
        self.naks_sent = 0
        self.naks_received = 0
        self.next_code = 1
        # The last request whose answer the host never acknowledged: the same request once more is
        # the host sending it again, and is refused as one already in hand instead of run twice.
        self.unacknowledged = None

    def take_fault(self, *kinds):
        with self.lock:
            if self.faults and self.faults[0] in kinds:
                return self.faults.pop(0)
        return None

    def state(self):
        with self.lock:
            return {
                "batch": self.batch,
                "closed_days": self.closed_days,
                "cancelled": self.cancelled,
                "requests": self.requests,
                "naks_sent": self.naks_sent,
                "naks_received": self.naks_received,
                "faults_left": self.faults,
            }

    def operate(self, frame):
        """The answer frame for a good request frame."""
        kind = frame[3]
        check, till = text_field(frame[4:12]), text_field(frame[12:20])
        terminal = text_field(frame[20:28])
        amount = None
        if len(frame) == 57:
            if frame[45:52] != bytes.fromhex("5F2A0206438104"):
                return self.answer(frame, 4)
            amount = int.from_bytes(frame[52:56], "little")
        with self.lock:
            self.requests.append({"type": kind, "check": check, "till": till, "amount": amount,
                                  "terminal": terminal})
        if terminal != self.terminal_id:
            return self.answer(frame, 8)
        if self.take_fault("decline"):
            return self.answer(frame, 2)
        with self.lock:
            if kind in (PURCHASE, REFUND):
                if amount is None:
                    return self.answer(frame, 6)
                code = "%06d" % self.next_code
                self.next_code += 1
                self.batch.append({"kind": "purchase" if kind == PURCHASE else "refund",
                                   "check": check, "till": till, "amount": amount, "auth_code": code})
                return self.answer(frame, 1, code)
            if kind == CANCEL_LAST:
                last = self.batch[-1] if self.batch else None
                if not last or last["check"] != check or last["till"] != till:
                    return self.answer(frame, 5)
                self.cancelled.append(self.batch.pop())
                return self.answer(frame, 1)
            if kind == CLOSE_DAY:
                self.closed_days.append(self.batch)
                self.batch = []
                return self.answer(frame, 1)
        return self.answer(frame, 7)

    @staticmethod
    def answer(request, result, auth_code=None):
        body = bytearray(request[3:44]) + bytes([result])
        if len(request) == 57:
            body += request[45:56]  # the amount block, echoed
        if auth_code:
            body += bytes([0x89, len(auth_code)]) + auth_code.encode("ascii")
        length = 2 + len(body) + 1
        frame = bytearray([STX, length >> 8, length & 0xFF]) + body
        frame.append(check_byte(frame[1:]))
        return bytes(frame)


class Line:
    """Blocking byte reads and writes over a socket or a file descriptor."""

    def __init__(self, read, write):
        self.read_some, self.write = read, write
        self.unread = b""

    def read(self, count):
        data, self.unread = self.unread[:count], self.unread[count:]
        while len(data) < count:
            chunk = self.read_some(count - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data


def read_frame(line):
    while True:
        first = line.read(1)
        if first[0] == STX:
            break
    head = line.read(2)
    length = (head[0] << 8) | head[1]
    if length < 3 or length > 200:
        return None
    return first + head + line.read(length - 2)


def serve(terminal, line):
    """Runs exchanges until the line ends."""
    while True:
        frame = read_frame(line)
        if frame is None or check_byte(frame[1:-1]) != frame[-1]:
            with terminal.lock:
                terminal.naks_sent += 1
            line.write(bytes([NAK]))
            continue
        if terminal.take_fault("nak"):
            with terminal.lock:
                terminal.naks_sent += 1
            line.write(bytes([NAK]))
            continue
        if terminal.take_fault("noise"):
            line.write(bytes([ACK ^ 0x80]))
            time.sleep(0.1)
        else:
            line.write(bytes([ACK]))
        if terminal.take_fault("silence"):
            continue
        if frame == terminal.unacknowledged or terminal.take_fault("busy"):
            answer = terminal.answer(frame, 11)
        else:
            answer = terminal.operate(frame)
        terminal.unacknowledged = frame
        for _ in range(3):
            fault = terminal.take_fault("badcheck", "split")
            if fault == "badcheck":
                line.write(answer[:-1] + bytes([answer[-1] ^ 0xFF]))
            elif fault == "split":
                line.write(answer[:20])
                time.sleep(0.3)
                line.write(answer[20:])
            else:
                line.write(answer)
            reply = line.read(1)
            if reply[0] == ACK:
                terminal.unacknowledged = None
            elif reply[0] != NAK:
                # The host took no answer and has begun its next request.
                line.unread = reply + line.unread
            if reply[0] != NAK:
                break
            with terminal.lock:
                terminal.naks_received += 1


def serve_tcp(terminal, listener):
    while True:
        connection, _ = listener.accept()
        with connection:
            try:
                serve(terminal, Line(connection.recv, connection.sendall))
            except (EOFError, OSError):
                pass


def serve_pty(terminal, master):
    def write(data):
        os.write(master, data)

    def read_some(count):
        # The stand holds the device open too, so a module closing its end is only silence.
        while True:
            try:
                return os.read(master, count)
            except OSError:
                time.sleep(0.05)

    while True:
        try:
            serve(terminal, Line(read_some, write))
        except EOFError:
            pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--terminal-id", default="00000001")
    parser.add_argument("--link")
    args = parser.parse_args()
    terminal = Terminal(args.terminal_id)
    if args.link:
        master, slave = pty.openpty()
        tty.setraw(slave)
        os.makedirs(os.path.dirname(args.link), exist_ok=True)
        if os.path.lexists(args.link):
            os.remove(args.link)
        os.symlink(os.ttyname(slave), args.link)
        threading.Thread(target=serve_pty, args=(terminal, master), daemon=True).start()
        print(1, flush=True)
    else:
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen()
        threading.Thread(target=serve_tcp, args=(terminal, listener), daemon=True).start()
        print(listener.getsockname()[1], flush=True)
    for command in sys.stdin:
        words = command.split()
        if not words:
            continue
        if words[0] == "fault":
            with terminal.lock:
                terminal.faults.extend(words[1:])
            print("ok", flush=True)
        elif words[0] == "state":
            print(json.dumps(terminal.state()), flush=True)
        else:
            print("unknown command", flush=True)


if __name__ == "__main__":
    main()
