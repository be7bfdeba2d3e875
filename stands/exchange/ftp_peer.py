"""A small FTP server that speaks strictly: one user with one password, passive mode only, binary
transfers, and names within one root folder. Anything it does not know gets 502; a command before
login gets 530; a path that leaves the root gets 550.

    ftp_peer.py ROOT USER PASSWORD [--drop-on COMMAND] [--slow SECONDS] [--listing FORM]
                [--extra-line LINE] [--reply COMMAND=REPLY] [--refuse COMMAND] [--retr endless|stall]
                [--quit-delay SECONDS] [--hold-final SECONDS] [--hold-mark FILE]

It binds a free loopback port and prints its number as its first line. With --drop-on it closes the
control connection, without answering, as soon as that command comes: a connection lost in the middle
of a transfer. With --slow it waits that long after each block of data that it stores, so that a
transfer can be stopped in its middle. It ends when its standard input closes.

--listing gives LIST in the "unix" form (the default) or the "dos" one; "mlsd" also answers FEAT
with MLST and serves MLSD. --extra-line adds a line as it stands to every listing. --reply answers a
command with the given line instead of doing it, --refuse with a 550. --retr endless sends bytes
after a file's end for as long as the client reads; --retr stall sends half of the file and then
nothing more, with the connection held open. --quit-delay waits that long before it answers the QUIT
of a session that downloaded, so that a task can be stopped after its transfer but before its end.
--hold-final waits that long before the final reply of a STOR or RETR whose data all moved, as a
server that is slow to confirm a transfer; with --hold-mark it makes FILE when it begins to wait.
"""

import argparse
import os
import socket
import sys
import threading
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("user")
    parser.add_argument("password")
    parser.add_argument("--drop-on", default="")
    parser.add_argument("--slow", type=float, default=0)
    parser.add_argument("--listing", choices=("unix", "dos", "mlsd"), default="unix")
    parser.add_argument("--extra-line", default=None)
    parser.add_argument("--reply", action="append", default=[])
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--retr", choices=("endless", "stall"), default=None)
    parser.add_argument("--quit-delay", type=float, default=0)
    parser.add_argument("--hold-final", type=float, default=0)
    parser.add_argument("--hold-mark", default=None)
    args = parser.parse_args()
    args.replies = {}
    for item in args.reply:
        command, _, text = item.partition("=")
        args.replies[command.upper()] = text
    root = os.path.realpath(args.root)

    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)

    def serve(sock):
        Session(sock, root, args).run()

    def accept():
        while True:
            sock, _ = listener.accept()
            threading.Thread(target=serve, args=(sock,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    sys.stdin.read()


class Session:
    def __init__(self, sock, root, args):
        self.sock = sock
        self.file = sock.makefile("rb")
        self.root = root
        self.args = args
        self.cwd = "/"
        self.user = None
        self.logged_in = False
        self.retrieved = False
        self.passive = None
        self.rename_from = None

    def reply(self, text):
        self.sock.sendall((text + "\r\n").encode("utf-8"))

    def hold_final(self):
        if not self.args.hold_final:
            return
        if self.args.hold_mark:
            open(self.args.hold_mark, "w").close()
        time.sleep(self.args.hold_final)

    def local(self, path):
        joined = os.path.normpath(os.path.join(self.cwd, path) if not path.startswith("/") else path)
        full = os.path.realpath(os.path.join(self.root, joined.lstrip("/")))
        if full != self.root and not full.startswith(self.root + os.sep):
            return None
        return full

    def data(self):
        if self.passive is None:
            self.reply("425 Use PASV or EPSV first")
            return None
        listener, self.passive = self.passive, None
        listener.settimeout(10)
        try:
            conn, _ = listener.accept()
        except OSError:
            self.reply("425 No data connection")
            return None
        finally:
            listener.close()
        return conn

    def open_passive(self):
        if self.passive is not None:
            self.passive.close()
        self.passive = socket.socket()
        self.passive.bind(("127.0.0.1", 0))
        self.passive.listen(1)
        return self.passive.getsockname()[1]

    def run(self):
        self.reply("220 Exchange stand ready")
        try:
            while True:
                line = self.file.readline()
                if not line:
                    return
                line = line.decode("utf-8").rstrip("\r\n")
                command, _, arg = line.partition(" ")
                command = command.upper()
                if command == self.args.drop_on:
                    return
                if not self.handle(command, arg):
                    return
        except OSError:
            return
        finally:
            self.sock.close()

    def handle(self, command, arg):
        if command == "QUIT":
            if self.retrieved:
                time.sleep(self.args.quit_delay)
            self.reply("221 Bye")
            return False
        if command == "USER":
            self.user, self.logged_in = arg, False
            self.reply("331 Password required")
            return True
        if command == "PASS":
            if self.user == self.args.user and arg == self.args.password:
                self.logged_in = True
                self.reply("230 Logged in")
            else:
                self.reply("530 Login incorrect")
            return True
        if not self.logged_in:
            self.reply("530 Please login with USER and PASS")
            return True
        if command in self.args.replies:
            self.reply(self.args.replies[command])
            return True
        if command in self.args.refuse:
            self.reply("550 Refused")
            return True
        if command == "FEAT" and self.args.listing == "mlsd":
            self.sock.sendall(b"211-Features:\r\n MLST type*;size*;modify*;\r\n EPSV\r\n211 End\r\n")
            return True
        if command == "PWD":
            self.reply('257 "%s" is the current directory' % self.cwd)
        elif command == "CWD":
            full = self.local(arg)
            if full is None or not os.path.isdir(full):
                self.reply("550 No such directory")
            else:
                self.cwd = "/" + os.path.relpath(full, self.root).replace(os.sep, "/").lstrip(".")
                self.cwd = self.cwd.replace("//", "/") or "/"
                self.reply("250 Directory changed")
        elif command == "TYPE":
            if arg.upper() in ("I", "A"):
                self.reply("200 Type set")
            else:
                self.reply("504 Type not supported")
        elif command == "EPSV":
            self.reply("229 Entering extended passive mode (|||%d|)" % self.open_passive())
        elif command == "PASV":
            port = self.open_passive()
            self.reply("227 Entering passive mode (127,0,0,1,%d,%d)" % (port // 256, port % 256))
        elif command == "MLSD" and self.args.listing == "mlsd":
            self.listing(command, arg)
        elif command in ("LIST", "NLST"):
            self.listing(command, arg)
        elif command == "SIZE":
            full = self.local(arg)
            if full is None or not os.path.isfile(full):
                self.reply("550 No such file")
            else:
                self.reply("213 %d" % os.path.getsize(full))
        elif command == "RETR":
            self.retrieved = True
            full = self.local(arg)
            if full is None or not os.path.isfile(full):
                self.reply("550 No such file")
                return True
            conn = self.data()
            if conn is None:
                return True
            self.reply("150 Opening data connection")
            with open(full, "rb") as source:
                content = source.read()
            try:
                if self.args.retr == "stall":
                    conn.sendall(content[: len(content) // 2])
                    time.sleep(3600)
                conn.sendall(content)
                while self.args.retr == "endless":
                    conn.sendall(b"x" * 65536)
            except OSError:
                conn.close()
                self.reply("426 Transfer aborted")
                return True
            conn.close()
            self.hold_final()
            self.reply("226 Transfer complete")
        elif command == "STOR":
            full = self.local(arg)
            if full is None or not os.path.isdir(os.path.dirname(full)):
                self.reply("553 Cannot store there")
                return True
            conn = self.data()
            if conn is None:
                return True
            self.reply("150 Ready to receive")
            with open(full, "wb") as target:
                while True:
                    chunk = conn.recv(4096)
                    if not chunk:
                        break
                    target.write(chunk)
                    time.sleep(self.args.slow)
            conn.close()
            self.hold_final()
            self.reply("226 Transfer complete")
        elif command == "DELE":
            full = self.local(arg)
            if full is None or not os.path.isfile(full):
                self.reply("550 No such file")
            else:
                os.remove(full)
                self.reply("250 Deleted")
        elif command == "RNFR":
            full = self.local(arg)
            if full is None or not os.path.exists(full):
                self.reply("550 No such file")
            else:
                self.rename_from = full
                self.reply("350 Ready for RNTO")
        elif command == "RNTO":
            full = self.local(arg)
            if self.rename_from is None or full is None:
                self.reply("503 RNFR first")
            else:
                os.replace(self.rename_from, full)
                self.rename_from = None
                self.reply("250 Renamed")
        elif command == "NOOP":
            self.reply("200 OK")
        else:
            self.reply("502 Command not implemented")
        return True

    def listing(self, command, arg):
        args = [part for part in arg.split() if not part.startswith("-")]
        full = self.local(args[0] if args else ".")
        if full is None or not os.path.isdir(full):
            self.reply("550 No such directory")
            return
        conn = self.data()
        if conn is None:
            return
        self.reply("150 Here comes the listing")
        lines = []
        for name in sorted(os.listdir(full)):
            path = os.path.join(full, name)
            if command == "NLST":
                lines.append(name)
                continue
            folder = os.path.isdir(path)
            moment = time.localtime(os.path.getmtime(path))
            if command == "MLSD":
                kind = "dir" if folder else "file"
                stamp = time.strftime("%Y%m%d%H%M%S", moment)
                lines.append("type=%s;size=%d;modify=%s; %s" % (kind, os.path.getsize(path), stamp, name))
            elif self.args.listing == "dos":
                stamp = time.strftime("%m-%d-%y  %I:%M%p", moment)
                size = "<DIR>" if folder else str(os.path.getsize(path))
                lines.append("%s %20s %s" % (stamp, size, name))
            else:
                kind = "d" if folder else "-"
                stamp = time.strftime("%b %d %H:%M", moment)
                lines.append("%srw-r--r-- 1 owner group %d %s %s" % (kind, os.path.getsize(path), stamp, name))
        if self.args.extra_line is not None and command != "NLST":
            lines.append(self.args.extra_line)
        conn.sendall("".join(line + "\r\n" for line in lines).encode("utf-8"))
        conn.close()
        self.reply("226 Listing sent")


if __name__ == "__main__":
    main()
