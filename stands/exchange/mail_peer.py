"""A small strict mail server, for what the real ones of real_mail.py do not do (a mail that never
ends, a server that stalls): SMTP that takes mails into a mailbox folder, or POP3 that serves the
mails of that folder. Each mail is one file of the folder, named by the time it came; POP3 numbers
them in the order of their names and deletes the marked ones at QUIT only.

    mail_peer.py smtp MAILBOX [--user USER --password PASSWORD]
    mail_peer.py pop3 MAILBOX --user USER --password PASSWORD

With --certificate and --key it speaks TLS from the first byte (implicit TLS). With --retr endless
POP3 goes on sending lines after a mail's end, without its closing dot, for as long as the client
reads. With --retr twice it sends its answer to the first RETR once more when the next command
comes, in one write with the start of that command's answer; with --retr double it sends that
answer twice over in one write. With --data stall SMTP takes a mail's data and never answers its closing dot;
with --rcpt stall it never answers RCPT, so that no mail's data is asked for. With
--dele refuse POP3 answers every DELE with an error; with --keep FOLDER it refuses the DELE of a mail
whose file name is also that of a file in FOLDER, for as long as that file is there. With --uidl none
it gives no unique ids; with --uidl twice its answer to UIDL ends with the first mail's number once
more, under the id of no mail. With --meddle COMMAND another client changes the mailbox when the
first COMMAND of any session comes, before it is answered: with --take N it takes the mailbox's
N-th mail (counted from 1 in the order of the names), as a second till's receive may, and with
--arrive FILE a new mail, FILE's bytes, comes in after all the others. A session goes on serving
the mails that were there when it began; a mail that was taken meanwhile is "-ERR" to RETR, and is
not there to delete at QUIT. With --quit forget it answers QUIT +OK and deletes nothing, as a
session whose replies went out of step may end. With --list refuse it answers the mailbox's
LIST with an error, as a server whose mailbox is locked does; with --list twice it sends its answer
to the mailbox's LIST once more when the next command comes, before that command's answer, as a
broken server or middlebox that repeats a reply does.

With --hold WHAT (or WHAT=SECONDS, 120 when not given; again for more) it holds its reply to WHAT
until the client leaves or the time is up: WHAT is a command, GREETING for the greeting, or, for
SMTP, DOT for the end of a mail's data. A client that leaves meanwhile ends the session with the
command not done (a mail whose data it held is not stored, a delete not marked); a QUIT of POP3
deletes the marked mails before its reply is held, as a server whose answer was lost after it did.
With --hold-mark FILE it makes FILE when it begins to hold a reply. Without TLS only.

SMTP with --user wants AUTH PLAIN or LOGIN before MAIL; without it, it refuses AUTH. POP3 wants
USER and PASS before anything but CAPA and QUIT. It binds a free loopback port and prints its number
as its first line. It ends when its standard input closes.
"""

import argparse
import base64
import os
import select
import socket
import ssl
import sys
import threading
import time

lock = threading.Lock()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("protocol", choices=["smtp", "pop3"])
    parser.add_argument("mailbox")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--certificate")
    parser.add_argument("--key")
    parser.add_argument("--retr", choices=["endless", "twice", "double"], default=None)
    parser.add_argument("--data", choices=["stall"], default=None)
    parser.add_argument("--rcpt", choices=["stall"], default=None)
    parser.add_argument("--dele", choices=["refuse"], default=None)
    parser.add_argument("--keep", default=None)
    parser.add_argument("--uidl", choices=["none", "twice"], default=None)
    parser.add_argument("--meddle", default=None)
    parser.add_argument("--take", type=int, default=0)
    parser.add_argument("--arrive", default=None)
    parser.add_argument("--quit", choices=["forget"], default=None)
    parser.add_argument("--list", choices=["refuse", "twice"], default=None)
    parser.add_argument("--hold", action="append", default=[])
    parser.add_argument("--hold-mark", default=None)
    args = parser.parse_args()
    holds = {}
    for item in args.hold:
        what, _, seconds = item.partition("=")
        holds[what.upper()] = float(seconds) if seconds else 120.0
    args.hold = holds
    context = None
    if args.certificate:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.certificate, args.key)
    os.makedirs(args.mailbox, exist_ok=True)

    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    session = Smtp if args.protocol == "smtp" else Pop3

    def serve(sock):
        if context:
            try:
                sock = context.wrap_socket(sock, server_side=True)
            except (OSError, ssl.SSLError):
                sock.close()
                return
        session(sock, args).run()

    def accept():
        while True:
            sock, _ = listener.accept()
            threading.Thread(target=serve, args=(sock,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    sys.stdin.read()


class Session:
    def __init__(self, sock, args):
        self.sock = sock
        self.file = sock.makefile("rb")
        self.args = args

    joined = b""  # bytes that go out in one write with the next ones

    def send(self, data):
        self.sock.sendall(self.joined + data)
        self.joined = b""

    def reply(self, text):
        self.send((text + "\r\n").encode("utf-8"))

    def held(self, what):
        """Holds the reply to `what` when asked to; True when the client left meanwhile."""
        if what not in self.args.hold:
            return False
        end = time.time() + self.args.hold[what]
        if self.args.hold_mark:
            open(self.args.hold_mark, "w").close()
        while time.time() < end:
            readable, _, _ = select.select([self.sock], [], [], 0.05)
            if not readable:
                continue
            try:
                if not self.sock.recv(1, socket.MSG_PEEK):
                    return True
            except OSError:
                return True
            time.sleep(0.05)  # a command that came meanwhile waits for the reply held
        return False

    def line(self):
        data = self.file.readline()
        if not data:
            return None
        return data.decode("utf-8", "replace").rstrip("\r\n")

    def run(self):
        try:
            self.serve()
        except OSError:
            pass
        finally:
            self.sock.close()


class Smtp(Session):
    def serve(self):
        if self.held("GREETING"):
            return
        self.reply("220 mail stand ESMTP")
        authed = not self.args.user
        sender, recipients = None, []
        while True:
            line = self.line()
            if line is None:
                return
            command, _, arg = line.partition(" ")
            command = command.upper()
            if self.held(command):
                return
            if command in ("EHLO", "HELO"):
                if command == "EHLO" and self.args.user:
                    self.reply("250-mail stand")
                    self.reply("250 AUTH PLAIN LOGIN")
                else:
                    self.reply("250 mail stand")
            elif command == "AUTH":
                if not self.args.user:
                    self.reply("503 No authentication here")
                    continue
                mechanism, _, initial = arg.partition(" ")
                if mechanism.upper() == "PLAIN":
                    if not initial:
                        self.reply("334 ")
                        initial = self.line() or ""
                    parts = base64.b64decode(initial).split(b"\0")
                    user, password = parts[-2].decode(), parts[-1].decode()
                elif mechanism.upper() == "LOGIN":
                    self.reply("334 VXNlcm5hbWU6")
                    user = base64.b64decode(self.line() or "").decode()
                    self.reply("334 UGFzc3dvcmQ6")
                    password = base64.b64decode(self.line() or "").decode()
                else:
                    self.reply("504 Unknown mechanism")
                    continue
                authed = user == self.args.user and password == self.args.password
                self.reply("235 Authenticated" if authed else "535 Authentication failed")
            elif command == "MAIL":
                if not authed:
                    self.reply("530 Authentication required")
                    continue
                sender, recipients = arg, []
                self.reply("250 OK")
            elif command == "RCPT":
                if sender is None:
                    self.reply("503 MAIL first")
                    continue
                if self.args.rcpt == "stall":
                    self.file.read()  # until the client gives up
                    return
                recipients.append(arg)
                self.reply("250 OK")
            elif command == "DATA":
                if not recipients:
                    self.reply("503 RCPT first")
                    continue
                self.reply("354 End with a dot")
                lines = []
                while True:
                    data = self.file.readline()
                    if not data:
                        return
                    if data in (b".\r\n", b".\n"):
                        break
                    lines.append(data[1:] if data.startswith(b"..") else data)
                if self.args.data == "stall":
                    self.file.read()  # until the client gives up
                    return
                if self.held("DOT"):
                    return
                with lock:
                    name = "%.6f" % time.time()
                    with open(os.path.join(self.args.mailbox, name), "wb") as mail:
                        mail.write(b"".join(lines))
                sender, recipients = None, []
                self.reply("250 Queued")
            elif command == "RSET":
                sender, recipients = None, []
                self.reply("250 OK")
            elif command == "NOOP":
                self.reply("250 OK")
            elif command == "QUIT":
                self.reply("221 Bye")
                return
            else:
                self.reply("502 Command not implemented")


class Pop3(Session):
    def serve(self):
        if self.held("GREETING"):
            return
        self.reply("+OK mail stand POP3")
        user, authed = None, False
        with lock:
            self.names = names = sorted(os.listdir(self.args.mailbox))
            self.sizes = [os.path.getsize(os.path.join(self.args.mailbox, name)) for name in names]
        deleted = set()
        repeat = None  # an answer to send once more before the next one
        retrieved = False
        while True:
            line = self.line()
            if line is None:
                return
            if repeat:
                self.sock.sendall(repeat)
                repeat = None
            command, _, arg = line.partition(" ")
            command = command.upper()
            if command != "QUIT" and self.held(command):
                return
            if command == self.args.meddle:
                self.meddle()
            if command == "CAPA":
                self.reply("+OK")
                self.reply("USER")
                self.reply(".")
            elif command == "USER":
                user = arg
                self.reply("+OK")
            elif command == "PASS":
                authed = user == self.args.user and arg == self.args.password
                self.reply("+OK Logged in" if authed else "-ERR Login incorrect")
            elif command == "QUIT":
                if authed and self.args.quit != "forget":
                    with lock:
                        for number in deleted:
                            path = os.path.join(self.args.mailbox, names[number - 1])
                            if os.path.exists(path):
                                os.remove(path)
                if self.held(command):
                    return
                self.reply("+OK Bye")
                return
            elif not authed:
                self.reply("-ERR Log in first")
            elif command == "STAT":
                alive = [n for n in range(1, len(names) + 1) if n not in deleted]
                self.reply("+OK %d %d" % (len(alive), sum(self.size(n) for n in alive)))
            elif command == "LIST" and self.args.list == "refuse":
                self.reply("-ERR Mailbox is locked")
            elif command == "LIST":
                if arg:
                    number = self.number(arg, deleted, names)
                    if number:
                        self.reply("+OK %d %d" % (number, self.size(number, names)))
                    continue
                listing = "+OK\r\n"
                for number in range(1, len(names) + 1):
                    if number not in deleted:
                        listing += "%d %d\r\n" % (number, self.size(number, names))
                listing = (listing + ".\r\n").encode("utf-8")
                self.send(listing)
                if self.args.list == "twice":
                    repeat = listing
            elif command == "RETR":
                number = self.number(arg, deleted, names)
                if not number:
                    continue
                try:
                    with open(os.path.join(self.args.mailbox, names[number - 1]), "rb") as mail:
                        body = mail.read()
                except FileNotFoundError:
                    self.reply("-ERR Message was taken by another session")
                    continue
                if self.args.retr in ("twice", "double") and not retrieved:
                    retrieved = True
                    answer = ("+OK %d octets\r\n" % len(body)).encode("utf-8")
                    for data in body.splitlines(keepends=True):
                        answer += (b"." + data) if data.startswith(b".") else data
                    if body and not body.endswith(b"\n"):
                        answer += b"\r\n"
                    answer += b".\r\n"
                    if self.args.retr == "double":
                        self.sock.sendall(answer + answer)
                    else:
                        self.sock.sendall(answer)
                        self.joined = answer
                    continue
                self.reply("+OK %d octets" % len(body))
                for data in body.splitlines(keepends=True):
                    self.send((b"." + data) if data.startswith(b".") else data)
                if body and not body.endswith(b"\n"):
                    self.send(b"\r\n")
                while self.args.retr == "endless":
                    self.send(b"x" * 76 + b"\r\n")
                self.reply(".")
            elif command == "UIDL" and self.args.uidl != "none":
                if arg:
                    number = self.number(arg, deleted, names)
                    if number:
                        self.reply("+OK %d %s" % (number, names[number - 1]))
                    continue
                self.reply("+OK")
                listed = [n for n in range(1, len(names) + 1) if n not in deleted]
                for number in listed:
                    self.reply("%d %s" % (number, names[number - 1]))
                if listed and self.args.uidl == "twice":
                    self.reply("%d gone" % listed[0])
                self.reply(".")
            elif command == "DELE" and (self.args.dele == "refuse" or self.kept(arg, names)):
                self.reply("-ERR Mailbox is read-only")
            elif command == "DELE":
                number = self.number(arg, deleted, names)
                if number:
                    deleted.add(number)
                    self.reply("+OK Marked")
            elif command == "NOOP":
                self.reply("+OK")
            elif command == "RSET":
                deleted.clear()
                self.reply("+OK")
            else:
                self.reply("-ERR Command not implemented")

    def meddle(self):
        with lock:
            if getattr(self.args, "meddled", False):
                return
            self.args.meddled = True
            present = sorted(os.listdir(self.args.mailbox))
            if self.args.take:
                os.remove(os.path.join(self.args.mailbox, present[self.args.take - 1]))
            if self.args.arrive:
                with open(self.args.arrive, "rb") as source:
                    data = source.read()
                name = (present[-1] if present else "") + "~arrived"
                with open(os.path.join(self.args.mailbox, name), "wb") as mail:
                    mail.write(data)

    def kept(self, arg, names):
        if not self.args.keep or not arg.isdigit() or not 1 <= int(arg) <= len(names):
            return False
        return os.path.exists(os.path.join(self.args.keep, names[int(arg) - 1]))

    def number(self, arg, deleted, names):
        try:
            number = int(arg)
        except ValueError:
            self.reply("-ERR Bad number")
            return 0
        if number < 1 or number > len(names) or number in deleted:
            self.reply("-ERR No such message")
            return 0
        return number

    def size(self, number, names=None):
        return self.sizes[number - 1]


if __name__ == "__main__":
    main()
