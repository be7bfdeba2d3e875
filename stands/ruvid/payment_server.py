"""A stand for the mobile payment server, whose every cryptographic step is a run of the openssl tool.

At start it makes its own RSA key pair and the client's, and writes the client's settings file to
--settings: the PaymentServer element with this server's address and port, the identifiers, the
client's key pair and this server's public key, each key as RSAKeyValue. --foreign-settings gets the
same file with a key pair that the server does not know.

A request is: its length L in base 255 (two bytes), then L bytes: the application (16), the DES
session key sealed for this server, the client's signature over the ciphertext (SHA-1, PKCS #1
v1.5), and the ciphertext (DES-CBC, PKCS #5, the protocol's fixed vector). A request whose signature
or identifiers are wrong is recorded and the connection closed unanswered. Otherwise the answer is
its length (two bytes, base 256), the answer's session key sealed for the client, this server's
signature and the ciphertext of: the request's message identifier, 1, the server's identifier, the
request's kind and operation bytes, then the result byte at offset 39 (kind 1 and queries) or 41.

--answer changes that: "bad-signature" spoils the signature, "short" leaves the plain text one byte
short of its result, "long" announces 1000 bytes, "silent" never answers. --result sets the result
byte; --delay waits that many milliseconds before answering. Every request goes as one JSON line into --journal, with the fields the server read from it.
"""

import argparse
import base64
import json
import os
import re
import socketserver
import struct
import subprocess
import sys
import tempfile
import threading
import time
import uuid

INIT_VECTOR = "5276316d6f62696c"
APPLICATION = uuid.UUID("0d6b4e29-c37a-4f58-9e1d-72a5b3c8f046")


def openssl(*args, data=b""):
    run = subprocess.run(["openssl", *args], input=data, capture_output=True, check=False)
    if run.returncode != 0:
        raise RuntimeError("openssl %s: %s" % (" ".join(args), run.stderr.decode(errors="replace")))
    return run.stdout


class Key:
    def __init__(self, folder, name):
        self.private = os.path.join(folder, name + ".pem")
        self.public = os.path.join(folder, name + ".pub.pem")
        openssl("genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024", "-out", self.private)
        openssl("pkey", "-in", self.private, "-pubout", "-out", self.public)
        self.parts = self.read_parts()
        self.size = len(self.parts["modulus"])

    def read_parts(self):
        text = openssl("pkey", "-in", self.private, "-text", "-noout").decode()
        parts = {}
        for name, value in re.findall(r"^(\w+):\n((?:[ \t]+[0-9a-f:]+\n)+)", text, re.M):
            parts[name] = bytes.fromhex(re.sub(r"[\s:]", "", value)).lstrip(b"\0")
        exponent = int(re.search(r"publicExponent: (\d+)", text).group(1))
        parts["publicExponent"] = exponent.to_bytes((exponent.bit_length() + 7) // 8, "big")
        return parts

    def key_value(self, pair):
        names = [("Modulus", "modulus"), ("Exponent", "publicExponent")]
        if pair:
            names += [("P", "prime1"), ("Q", "prime2"), ("DP", "exponent1"), ("DQ", "exponent2"),
                      ("InverseQ", "coefficient"), ("D", "privateExponent")]
        return "<RSAKeyValue>%s</RSAKeyValue>" % "".join(
            "<%s>%s</%s>" % (tag, base64.b64encode(self.parts[part]).decode(), tag) for tag, part in names)


def guid_text(value):
    return str(value)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, options):
        super().__init__(("127.0.0.1", 0), Handler)
        self.options = options
        self.folder = tempfile.mkdtemp()
        self.own = Key(self.folder, "server")
        self.client = Key(self.folder, "client")
        foreign = Key(self.folder, "foreign")
        self.sender = uuid.uuid4()
        self.receiver = uuid.uuid4()
        self.lock = threading.Lock()
        self.write_settings(options.settings, self.client)
        if options.foreign_settings:
            self.write_settings(options.foreign_settings, foreign)

    def write_settings(self, path, client):
        text = ("<?xml version=\"1.0\"?>\r\n<Settings><PaymentServer>\r\n<Server>127.0.0.1</Server>"
                "<Port>%d</Port><ApplicationId>%s</ApplicationId><SenderId>%s</SenderId>"
                "<ReceiverId>%s</ReceiverId><SendReceiveTimeout>%d</SendReceiveTimeout>\r\n"
                "<PrivateKey>%s</PrivateKey>\r\n<PublicKey>%s</PublicKey>\r\n</PaymentServer></Settings>\r\n") % (
            self.server_address[1], guid_text(APPLICATION), guid_text(self.sender), guid_text(self.receiver),
            self.options.timeout, client.key_value(True), self.own.key_value(False))
        with open(path, "w", encoding="cp1251", newline="") as file:
            file.write(text)

    def record(self, entry):
        with self.lock, open(self.options.journal, "a", encoding="utf-8") as journal:
            journal.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def file(self, name, data):
        path = os.path.join(self.folder, "%s-%s" % (threading.get_ident(), name))
        with open(path, "wb") as out:
            out.write(data)
        return path


def read_exactly(connection, count):
    data = b""
    while len(data) < count:
        part = connection.recv(count - len(data))
        if not part:
            raise EOFError("the client left after %d of %d bytes" % (len(data), count))
        data += part
    return data


def text_at(plain, at, length):
    return plain[at:at + length].rstrip(b"\0").decode("cp1251")


def read_body(plain):
    """The fields of a request body, as the protocol lays them out."""
    body = plain[49:]
    kind = body[0]
    if kind == 1 and body[1] == 4:
        return {"operation": "query", "text20": text_at(body, 4, 20)}

    def counted(at, gap=0):
        length = body[at]
        return body[at + 1 + gap:at + 1 + gap + length].decode("cp1251"), at + 1 + gap + length

    if kind == 1:  # kind, 3, 0, B, A, text1, text2
        amounts = 3
        text1, at = counted(11)
        text2, at = counted(at)
    else:  # kind, 0, B, A, text2, text1 after a zero
        amounts = 2
        text2, at = counted(10)
        text1, at = counted(at, gap=1)
    if body[at] != 20:
        raise ValueError("no text of 20 at %d" % at)
    amount_b, amount_a = struct.unpack_from("<ii", body, amounts)
    return {"operation": "payment", "kind": kind, "amount_b": amount_b, "amount_a": amount_a, "text1": text1,
            "text2": text2, "text20": text_at(body, at + 1, 20)}


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        server = self.server
        entry = {}
        try:
            head = read_exactly(self.request, 2)
            length = head[0] * 255 + head[1]
            envelope = read_exactly(self.request, length)
            entry["length"] = length
            entry["application"] = str(uuid.UUID(bytes_le=envelope[:16]))
            sealed_key = envelope[16:16 + server.own.size]
            signature = envelope[16 + server.own.size:16 + server.own.size + server.client.size]
            cipher = envelope[16 + server.own.size + server.client.size:]
            session = openssl("pkeyutl", "-decrypt", "-inkey", server.own.private, "-pkeyopt",
                              "rsa_padding_mode:pkcs1", data=sealed_key)
            verified = subprocess.run(["openssl", "dgst", "-sha1", "-verify", server.client.public, "-signature",
                                       server.file("signature", signature), server.file("cipher", cipher)],
                                      capture_output=True, check=False)
            if verified.returncode != 0:
                entry["refused"] = "signature"
                return
            plain = openssl("enc", "-d", "-des-cbc", "-K", session.hex(), "-iv", INIT_VECTOR, "-provider", "legacy",
                            "-provider", "default", data=cipher)
            if plain[16] != 1 or uuid.UUID(bytes_le=plain[17:33]) != server.sender or \
                    uuid.UUID(bytes_le=plain[33:49]) != server.receiver:
                entry["refused"] = "identifiers"
                return
            entry.update(read_body(plain))
            self.answer(plain, entry)
        except (EOFError, ConnectionError) as error:
            entry["refused"] = str(error)
        finally:
            if not entry.get("answered"):
                server.record(entry)

    def answer(self, request, entry):
        server, mode = self.server, self.server.options.answer
        if mode == "silent":
            self.request.recv(1)
            return
        time.sleep(server.options.delay / 1000)
        at = 39 if entry["operation"] == "query" or entry["kind"] == 1 else 41
        plain = request[:16] + b"\x01" + server.receiver.bytes_le + request[49:49 + at - 33]
        plain = plain[:at] + bytes([server.options.result])
        if mode == "short":
            plain = plain[:at]
        session = bytes.fromhex(openssl("rand", "-hex", "8").decode().strip())
        cipher = openssl("enc", "-des-cbc", "-K", session.hex(), "-iv", INIT_VECTOR, "-provider", "legacy",
                         "-provider", "default", data=plain)
        sealed_key = openssl("pkeyutl", "-encrypt", "-pubin", "-inkey", server.client.public, "-pkeyopt",
                             "rsa_padding_mode:pkcs1", data=session)
        signature = openssl("dgst", "-sha1", "-sign", server.own.private, data=cipher)
        if mode == "bad-signature":
            signature = bytes([signature[0] ^ 1]) + signature[1:]
        body = sealed_key + signature + cipher
        # Journalled before the answer leaves, so that a client that has its answer finds the request.
        entry["answered"] = len(plain)
        server.record(entry)
        self.request.sendall(struct.pack(">H", 1000 if mode == "long" else len(body)) + body)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--settings", required=True)
    parser.add_argument("--foreign-settings")
    parser.add_argument("--journal", required=True)
    parser.add_argument("--answer", choices=["normal", "bad-signature", "short", "long", "silent"], default="normal")
    parser.add_argument("--result", type=int, default=0)
    parser.add_argument("--timeout", type=int, default=5000)
    parser.add_argument("--delay", type=int, default=0)
    server = Server(parser.parse_args())
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.buffer.read()


if __name__ == "__main__":
    main()
