"""Real mail servers over one mailbox: aiosmtpd takes mails by SMTP into a Maildir, and dovecot,
run in the foreground with a configuration of its own, serves that Maildir by POP3 to one user.

    real_mail.py USER PASSWORD [--smtp-user USER --smtp-password PASSWORD]
                 [--certificate FILE --key FILE]

With --smtp-user the SMTP server wants AUTH before MAIL. With --certificate and --key both servers
speak TLS from the first byte (implicit TLS). It prints three lines: the SMTP port, the POP3 port
and the Maildir's folder, where a test may leave mails of its own in "new" (they are served in the
order of their file names). It ends, and takes its folder away, when its standard input closes.

Run as root it first becomes "nobody", since dovecot serves no mail to the root user; the test,
as root, still reaches the Maildir.
"""

import argparse
import grp
import os
import pwd
import random
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

SYSTEM_PYTHON = "/usr/bin/python3"
try:
    import aiosmtpd.smtp  # noqa: F401
except Exception:  # a Python of its own ahead of the system's on PATH, without the system's packages
    if os.path.realpath(sys.executable) == os.path.realpath(SYSTEM_PYTHON):
        raise
    os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, "-B", "-u"] + sys.argv)

import asyncio  # noqa: E402
import logging  # noqa: E402
import warnings  # noqa: E402

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword  # noqa: E402

DOVECOT = "/usr/sbin/dovecot"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("user")
    parser.add_argument("password")
    parser.add_argument("--smtp-user", default="")
    parser.add_argument("--smtp-password", default="")
    parser.add_argument("--certificate")
    parser.add_argument("--key")
    args = parser.parse_args()
    pem = None
    if args.certificate:
        with open(args.certificate, "rb") as certificate, open(args.key, "rb") as key:
            pem = (certificate.read(), key.read())
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody")
        os.setgroups([])
        os.setgid(nobody.pw_gid)
        os.setuid(nobody.pw_uid)

    folder = tempfile.mkdtemp(prefix="real_mail.")
    try:
        maildir = os.path.join(folder, "Maildir")
        for sub in ("tmp", "new", "cur"):
            os.makedirs(os.path.join(maildir, sub))
        context = None
        if pem:
            certificate_file = os.path.join(folder, "server.pem")
            with open(certificate_file, "wb") as out:
                out.write(pem[0])
            key_file = os.path.join(folder, "server.key")
            with open(os.open(key_file, os.O_WRONLY | os.O_CREAT, 0o600), "wb") as out:
                out.write(pem[1])
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(certificate_file, key_file)
        else:
            certificate_file = key_file = None

        smtp_socket = socket.socket()
        smtp_socket.bind(("127.0.0.1", 0))
        smtp_socket.listen(16)
        threading.Thread(target=serve_smtp, args=(smtp_socket, context, maildir, args), daemon=True).start()
        pop3_port, dovecot = start_dovecot(folder, maildir, args, certificate_file, key_file)
        try:
            print(smtp_socket.getsockname()[1], flush=True)
            print(pop3_port, flush=True)
            print(maildir, flush=True)
            sys.stdin.read()
        finally:
            # Its own shutdown waits for its processes for about a second, longer than a test
            # waits for this one: the whole group ends at once.
            os.killpg(dovecot.pid, signal.SIGKILL)
            dovecot.wait()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


class Delivery:
    """Puts each mail in the Maildir as the client sent it, under a name that sorts in the order of
    arrival."""

    def __init__(self, maildir):
        self.maildir = maildir
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        name = "%020d.%06d.real_mail" % (time.time_ns(), self.count)
        temporary = os.path.join(self.maildir, "tmp", name)
        with open(temporary, "wb") as mail:
            mail.write(envelope.original_content)
        os.rename(temporary, os.path.join(self.maildir, "new", name))
        return "250 Message accepted for delivery"


def serve_smtp(listener, context, maildir, args):
    def authenticate(server, session, envelope, mechanism, data):
        if not isinstance(data, LoginPassword):
            return AuthResult(success=False, handled=False)
        good = data.login.decode() == args.smtp_user and data.password.decode() == args.smtp_password
        return AuthResult(success=good, handled=False)

    def session():
        return SMTP(
            Delivery(maildir),
            hostname="real-mail.test",
            authenticator=authenticate if args.smtp_user else None,
            auth_required=bool(args.smtp_user),
            auth_require_tls=False,  # it takes implicit TLS for none
        )

    # A login over plain SMTP is what the add-in does with SMTPAuth on and UseSSL off, and aiosmtpd
    # warns of it.
    warnings.filterwarnings("ignore", module="aiosmtpd")
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    loop = asyncio.new_event_loop()
    loop.run_until_complete(loop.create_server(session, sock=listener, ssl=context))
    loop.run_forever()


def free_port():
    """A port that nothing holds now, below the range that the system hands out to outgoing
    connections and to listeners of any free port, so that another test seldom takes it before
    dovecot binds it."""
    chooser = random.Random(os.getpid() ^ time.monotonic_ns())
    for _ in range(1000):
        port = chooser.randrange(20000, 32000)
        with socket.socket() as probe:
            try:
                probe.bind(("127.0.0.1", port))
            except OSError:
                continue
            return port
    raise SystemExit("no free port below the outgoing range")


def greets(port, tls):
    """Whether a POP3 server answers on the port, which tells that its login processes run."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=2) as plain:
            if not tls:
                return plain.recv(4).startswith(b"+OK")
            probe = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
            probe.check_hostname = False
            probe.verify_mode = ssl.CERT_NONE
            with probe.wrap_socket(plain) as secure:
                return secure.recv(4).startswith(b"+OK")
    except OSError:
        return False


def start_dovecot(folder, maildir, args, certificate_file, key_file):
    me = pwd.getpwuid(os.getuid())
    run = os.path.join(folder, "run")
    os.makedirs(os.path.join(run, "state"))
    users = os.path.join(folder, "users")
    with open(users, "w") as out:
        out.write("%s:{PLAIN}%s::::::\n" % (args.user, args.password))
    if certificate_file:
        tls = "ssl = required\nssl_cert = <%s\nssl_key = <%s\nssl_min_protocol = TLSv1.2\n" % (
            certificate_file,
            key_file,
        )
        listener = "inet_listener pop3 {\n    port = 0\n  }\n  inet_listener pop3s {\n    port = %d\n    ssl = yes\n  }"
    else:
        tls = "ssl = no\n"
        listener = "inet_listener pop3 {\n    port = %d\n  }\n  inet_listener pop3s {\n    port = 0\n  }"
    for attempt in range(20):
        port = free_port()
        conf = os.path.join(folder, "dovecot.conf")
        with open(conf, "w") as out:
            out.write(CONFIGURATION % {
                "run": run,
                "log": os.path.join(folder, "dovecot.log"),
                "me": me.pw_name,
                "group": grp.getgrgid(me.pw_gid).gr_name,
                "uid": me.pw_uid,
                "gid": me.pw_gid,
                "home": folder,
                "maildir": maildir,
                "users": users,
                "tls": tls,
                "listener": listener % port,
            })
        dovecot = subprocess.Popen([DOVECOT, "-F", "-c", conf], stdin=subprocess.DEVNULL, start_new_session=True)
        deadline = time.monotonic() + 20
        while dovecot.poll() is None and time.monotonic() < deadline:
            if greets(port, certificate_file is not None):
                return port, dovecot
            time.sleep(0.05)
        # One that could not bind its port has ended already, and its group with it.
        try:
            os.killpg(dovecot.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        dovecot.wait()
    with open(os.path.join(folder, "dovecot.log"), errors="replace") as log:
        sys.stderr.write(log.read())
    raise SystemExit("dovecot did not start")


# Every process of dovecot runs as the user who started it, with no system folder of its own.
CONFIGURATION = """\
base_dir = %(run)s
state_dir = %(run)s/state
instance_name = real_mail
protocols = pop3
listen = 127.0.0.1
log_path = %(log)s
default_internal_user = %(me)s
default_internal_group = %(group)s
default_login_user = %(me)s
first_valid_uid = %(uid)d
last_valid_uid = 0
auth_mechanisms = plain login
auth_failure_delay = 0
disable_plaintext_auth = no
%(tls)s
mail_location = maildir:%(maildir)s
passdb {
  driver = passwd-file
  args = %(users)s
}
userdb {
  driver = static
  args = uid=%(uid)d gid=%(gid)d home=%(home)s
}
service pop3-login {
  chroot =
  %(listener)s
}
service anvil {
  chroot =
}
service stats {
  unix_listener stats-writer {
    mode = 0666
  }
}
"""


if __name__ == "__main__":
    main()
