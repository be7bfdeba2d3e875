"""The frame of a stateful HTTP(S) stand.

    class Bank(stand_server.Stand):
        def handle(self, request):
            return stand_server.Response.of_json({"paid": request.json()["sum"]})

    stand_server.serve(Bank())

A stand binds a free loopback port, prints its number as its first line, and ends when its standard
input closes. With --certificate and --key it speaks TLS; with --client-ca it also demands a client
certificate issued by that authority.
"""

import argparse
import dataclasses
import email.message
import http.server
import json
import socketserver
import ssl
import sys
import threading
import traceback
import urllib.parse


@dataclasses.dataclass
class Request:
    method: str
    target: str  # path and query, as they were sent
    headers: email.message.Message  # blind to case
    body: bytes
    client_name: str | None  # the common name of the client's certificate

    @property
    def path(self):
        return urllib.parse.urlsplit(self.target).path

    def query(self, encoding="utf-8"):
        text = urllib.parse.urlsplit(self.target).query
        return dict(urllib.parse.parse_qsl(text, keep_blank_values=True, encoding=encoding))

    def json(self):
        return json.loads(self.body)


@dataclasses.dataclass
class Response:
    body: bytes | str = b""  # a text goes as UTF-8
    status: int = 200
    headers: dict = dataclasses.field(default_factory=dict)

    @classmethod
    def of_json(cls, value, status=200):
        return cls(json.dumps(value, ensure_ascii=False), status, {"Content-Type": "application/json"})


DROP = object()  # in place of a Response: close the connection without answering
HANG = object()  # in place of a Response: stay silent until the client leaves


class Stand:
    def handle(self, request):
        """Returns a Response, DROP or HANG. Calls never overlap, so state needs no lock.

        An exception is printed and answered with status 500.
        """
        raise NotImplementedError


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True

    def _serve(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        response = self.server.answer(Request(self.command, self.path, self.headers, body, self._client_name()))
        if response is HANG:
            self.rfile.read()
        if response is HANG or response is DROP:
            self.close_connection = True
        else:
            self._send(response)

    do_GET = do_HEAD = do_POST = do_PUT = do_PATCH = do_DELETE = _serve

    def _client_name(self):
        certificate = self.connection.getpeercert() if self.server.tls else None
        return dict(part[0] for part in certificate["subject"]).get("commonName") if certificate else None

    def _send(self, response):
        body = response.body.encode() if isinstance(response.body, str) else response.body
        self.send_response(response.status)
        for name, value in {"Content-Length": len(body), **response.headers}.items():
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def log_message(self, *_):
        pass


class _Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    request_queue_size = 64

    def __init__(self, stand, port, tls):
        super().__init__(("127.0.0.1", port), _Handler)
        self.tls = tls
        self._stand = stand
        self._lock = threading.Lock()

    def answer(self, request):
        with self._lock:
            try:
                return self._stand.handle(request)
            except Exception as error:
                traceback.print_exc()
                return Response(repr(error), 500)

    def command(self, command, words):
        with self._lock:
            try:
                return command(words)
            except Exception as error:
                return "error: %r" % error

    def finish_request(self, request, client_address):
        try:
            with self.tls.wrap_socket(request, server_side=True) if self.tls else request as connection:
                super().finish_request(connection, client_address)
        except OSError:
            pass  # a client may leave, or refuse the certificate, at any moment


def argument_parser():
    """The options of every stand. One with options of its own adds them and gives `serve` the result."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0, help="the port to bind instead of a free one")
    parser.add_argument("--certificate", help="the server's certificate (PEM): speak TLS")
    parser.add_argument("--key", help="the key of that certificate (PEM)")
    parser.add_argument("--client-ca", help="demand a client certificate issued by this authority (PEM)")
    return parser


def _tls_context(options):
    if not options.certificate:
        return None
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.certificate, options.key)
    if options.client_ca:
        context.verify_mode = ssl.CERT_REQUIRED
        context.load_verify_locations(options.client_ca)
    return context


def serve(stand, options=None, command=None):
    """Serves `stand` until standard input closes. `command`, when given, takes each line of standard
    input between two requests and returns the line to print in answer."""
    options = options or argument_parser().parse_args()
    server = _Server(stand, options.port, _tls_context(options))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    if command is None:
        sys.stdin.buffer.read()
        return
    for line in sys.stdin:
        if line.strip():
            print(server.command(command, line.split()), flush=True)
