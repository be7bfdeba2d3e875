"""A network pin pad that speaks in registers: a request is its body's length (2 bytes, little-endian)
and the body, F0 and a register number to read one, F1, the number and the value to write one; an
answer is L (2 bytes), an error word (2 bytes) and L - 2 bytes of data.

The pin pad keeps its card operations: writing register 3 starts one with the amount, currency and
RRN written before; register 7 reads non-zero for the next two polls while it runs; then register 8
holds its finish code, 9 its RRN and 10 its slip. It prints its TCP port as its first line and then
takes commands on standard input, one a line:

    decline CODE   the next operation ends with that finish code
    busy N         register 7 reads non-zero for the next N reads before any operation starts
    noslip         the next read of the slip (register 10) fails, as a link that drops would
    cut N          the N-th request from now is lost: the connection ends before the pad reads it
    cutanswer N    the N-th request from now is carried out, and the connection ends before its answer
    clear          forgets every fault set above that has not happened yet
    state          prints one JSON line: the approved operations, the charged and refunded totals in
                   kopecks and the count of requests taken

A refund with an RRN gives back a payment of that RRN, once and for no more than it charged;
anything else is declined with 12289 (wrong data), as the bank would.
"""

import json
import socket
import socketserver
import sys
import threading

lock = threading.Lock()
state = {"operations": [], "charged": 0, "refunded": 0, "requests": 0}
pending = {"decline": 0, "busy": 0, "noslip": False, "cut": 0, "cutanswer": 0}
WRONG_DATA = 0x3001


def bcd_to_int(data):
    return int(data.hex() or "0")


def int_to_bcd(value, size):
    text = "%d" % value
    if len(text) % 2:
        text = "0" + text
    data = bytes.fromhex(text)
    return b"\0" * max(0, size - len(data)) + data


class Pad:
    def __init__(self):
        self.registers = {1: b"RPAD-1", 2: b"\x12"}
        self.running = 0
        self.finish = 0
        self.rrn = 0
        self.slip = b""

    def read(self, number):
        if number == 7:
            with lock:
                if pending["busy"]:
                    pending["busy"] -= 1
                    return b"\x01"
            if self.running:
                self.running -= 1
                return b"\x01"
            return b"\x00"
        if number == 8:
            return int_to_bcd(self.finish, 2)
        if number == 9:
            return int_to_bcd(self.rrn, 6)
        if number == 10:
            with lock:
                failing, pending["noslip"] = pending["noslip"], False
            if failing:
                raise KeyError(number)
            return self.slip
        if number in self.registers:
            return self.registers[number]
        raise KeyError(number)

    def write(self, number, value):
        if number == 5 and value != b"\x06\x43":
            raise ValueError("currency")
        if number == 4 and len(value) != 6:
            raise ValueError("amount")
        if number == 9 and len(value) != 6:
            raise ValueError("rrn")
        self.registers[number] = value
        if number == 3:
            self.start(value[0])

    def start(self, kind):
        if kind not in (1, 3):
            raise ValueError("operation type")
        amount = bcd_to_int(self.registers[4])
        self.running = 2
        with lock:
            decline, pending["decline"] = pending["decline"], 0
            if not decline and kind == 3:
                decline = self.refusal(amount)
            self.finish = decline
            if decline:
                self.slip = b""
                return
            number = len(state["operations"]) + 1
            self.rrn = 100000000000 + number
            operation = {"type": kind, "amount": amount, "rrn": self.rrn}
            if kind == 3:
                operation["of"] = bcd_to_int(self.registers.get(9, b""))
            state["operations"].append(operation)
            state["charged" if kind == 1 else "refunded"] += amount
        word = "ОПЛАТА" if kind == 1 else "ВОЗВРАТ"
        self.slip = ("%s\r%d.%02d RUB\rRRN %d\rОДОБРЕНО" % (word, amount // 100, amount % 100, self.rrn)).encode("cp1251")


    def refusal(self, amount):
        """The finish code of a refund of `amount` to the RRN in register 9: 0 when it may go."""
        of = bcd_to_int(self.registers.get(9, b""))
        if of == 0:
            return 0  # a purchase paid out to the card, which names no payment
        paid = [o for o in state["operations"] if o["type"] == 1 and o["rrn"] == of]
        refunded = sum(o["amount"] for o in state["operations"] if o["type"] == 3 and o.get("of") == of)
        if not paid or refunded + amount > paid[0]["amount"]:
            return WRONG_DATA
        return 0


def countdown(name):
    """True when the request being taken is the one that `name` waits for."""
    with lock:
        if not pending[name]:
            return False
        pending[name] -= 1
        return pending[name] == 0


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        pad = self.server.pad
        connection = self.request
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        while True:
            head = self.read(2)
            if head is None:
                return
            body = self.read(int.from_bytes(head, "little"))
            if body is None:
                return
            with lock:
                state["requests"] += 1
            if countdown("cut"):
                return
            number = int.from_bytes(body[1:3], "little")
            error, data = 0, b""
            try:
                if body[0] == 0xF0:
                    data = pad.read(number)
                elif body[0] == 0xF1:
                    pad.write(number, body[3:])
                else:
                    error = 0x300B
            except (KeyError, ValueError):
                error = WRONG_DATA
            if countdown("cutanswer"):
                return
            connection.sendall((len(data) + 2).to_bytes(2, "little") + error.to_bytes(2, "little") + data)

    def read(self, count):
        data = b""
        while len(data) < count:
            chunk = self.request.recv(count - len(data))
            if not chunk:
                return None
            data += chunk
        return data


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), Handler)
        self.pad = Pad()


def main():
    server = Server()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        with lock:
            if words[0] == "decline":
                pending["decline"] = int(words[1])
            elif words[0] == "busy":
                pending["busy"] = int(words[1])
            elif words[0] in ("cut", "cutanswer"):
                pending[words[0]] = int(words[1])
            elif words[0] == "noslip":
                pending["noslip"] = True
            elif words[0] == "clear":
                pending.update({"decline": 0, "busy": 0, "noslip": False, "cut": 0, "cutanswer": 0})
            elif words[0] == "state":
                print(json.dumps(state), flush=True)


if __name__ == "__main__":
    main()
