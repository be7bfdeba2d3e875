"""A real FTP server, pyftpdlib's, for one user with one password over one root folder. It offers
MLSD besides LIST, as most servers of today do.

    real_ftp.py ROOT USER PASSWORD [--in-use NAME]... [--held FOLDER] [--no-mlsd] [--no-mdtm]

A file named by --in-use, in whatever folder, is one that another program holds open: the server
refuses to delete it, as a Windows server does, with "550 The process cannot access the file
because it is being used by another process." With --held a file is so held while a file of its
name is in FOLDER.

With --no-mlsd it is a server of the older kind, which lists by LIST alone: FEAT offers no MLST and
MLSD and MLST are commands it does not know. Its LIST lines are those of `ls -l`, dated "Mon DD
HH:MM" within half a year and "Mon DD  YYYY" before; MDTM it answers as RFC 3659 has it, in UTC.
With --no-mdtm MDTM too is a command it does not know, and FEAT does not offer it: such a server
tells a file's time only by its LIST date.

It binds a free loopback port and prints its number as its first line. It ends when its standard
input closes.
"""

import argparse
import logging
import os
import sys
import threading

SYSTEM_PYTHON = "/usr/bin/python3"
try:
    import pyftpdlib.handlers  # noqa: F401
except Exception:  # a Python of its own ahead of the system's on PATH, without the system's packages
    if os.path.realpath(sys.executable) == os.path.realpath(SYSTEM_PYTHON):
        raise
    os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, "-B", "-u"] + sys.argv)

from pyftpdlib.authorizers import DummyAuthorizer  # noqa: E402
from pyftpdlib.handlers import FTPHandler  # noqa: E402
from pyftpdlib.servers import FTPServer  # noqa: E402


class Handler(FTPHandler):
    in_use = frozenset()
    held = None

    def ftp_DELE(self, path):
        name = os.path.basename(path)
        if name in self.in_use or (self.held and os.path.exists(os.path.join(self.held, name))):
            self.respond("550 The process cannot access the file because it is being used by another process.")
            return None
        return super().ftp_DELE(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("user")
    parser.add_argument("password")
    parser.add_argument("--in-use", action="append", default=[])
    parser.add_argument("--held")
    parser.add_argument("--no-mlsd", action="store_true")
    parser.add_argument("--no-mdtm", action="store_true")
    args = parser.parse_args()
    logging.basicConfig(level=logging.WARNING)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmw")
    handler = Handler
    handler.in_use = frozenset(args.in_use)
    handler.held = args.held
    unknown = (("MLSD", "MLST") if args.no_mlsd else ()) + (("MDTM",) if args.no_mdtm else ())
    handler.proto_cmds = {name: rule for name, rule in Handler.proto_cmds.items() if name not in unknown}
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0.1  # a refused login is told at once, not after 3 s
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    threading.Thread(target=server.serve_forever, kwargs={"handle_exit": False}, daemon=True).start()
    sys.stdin.read()
    server.close_all()


if __name__ == "__main__":
    main()
