"""A stand for the EDO Lite operator and the marking system's true-api, over TLS.

Both sign a user in the same way: GET of the session (EDO Lite "/api/v1/session", true-api
"/api/v3/true-api/auth/key") gives a challenge {"uuid", "data"}; a POST of {"uuid", "data": CMS
signature of the challenge in Base64} (EDO Lite to the same path, true-api to ".../auth/simpleSignIn")
gives {"token"} when the signature verifies against --signers-ca and signs the challenge's text as
UTF-16LE. Every other request needs "Authorization: Bearer <token>"; a token that the stand does not
know, or one that /stand/expire dropped, is answered 401 with "Token is not valid".

EDO Lite keeps incoming and outgoing documents with their events: a clarification (status 8), and a
buyer's title (status 4), whose receipt the buyer fetches as windows-1251 and posts back signed
(detached, Base64); the stand checks the signature over the receipt's bytes. True-api keeps the documents
created through it and checks each one's detached signature over the decoded product document.
Tests steer it through "/stand/..." with JSON bodies:

    /stand/document  {"folder": "incoming" | "outgoing", "document": {...}}   adds a document
    /stand/expire    {}                                   every token issued so far stops being valid
    /stand/next      {"status", "body", "headers", "count", "path", "suffix"}   the next requests (to that
                     path only, or to paths that end so, when one is given) get this answer instead
    /stand/documents {"count"}                             adds that many incoming documents without versions
    /stand/version   {"id", "document"}    a version that the list does not show, fetched by its number
    /stand/code      {"cis", ...}                          the record that the codes check gives of a code
    /stand/blocked   {"groups": [...]}                     the product groups blocked at every place
    /stand/state     answers {"requests", "documents", "created", "events", "tokens"}

The checks before a sale (".../codes/check" and ".../mods/info", POSTs of JSON) need the header
X-RegistrationKey of --registration-key (of --sandbox-registration-key under "/sandbox") or
X-API-KEY of an --api-key.
"""

import base64
import itertools
import json
import os
import subprocess
import tempfile
import uuid

import stand_server


class Edo(stand_server.Stand):
    def __init__(self, signers_ca, registration_key, sandbox_registration_key, api_keys):
        self.signers_ca = signers_ca
        self.registration_keys = {False: registration_key, True: sandbox_registration_key}
        self.api_keys = set(api_keys)
        self.codes = {}
        self.versions = {}
        self.blocked = set()
        self.challenges = {}
        self.tokens = set()
        self.documents = {"incoming": {}, "outgoing": {}}
        self.events = []
        self.created = {}
        self.requests = []
        self.scripted = []
        self.numbers = itertools.count(1)

    # What the sender's signature says of the bytes it signed; None when it does not verify.
    def verified(self, signature, content=None):
        with tempfile.TemporaryDirectory() as folder:
            signed = os.path.join(folder, "signature.der")
            with open(signed, "wb") as file:
                file.write(signature)
            command = ["openssl", "cms", "-verify", "-inform", "DER", "-in", signed, "-CAfile", self.signers_ca,
                       "-binary", "-purpose", "any"]
            if content is not None:
                detached = os.path.join(folder, "content")
                with open(detached, "wb") as file:
                    file.write(content)
                command += ["-content", detached]
            run = subprocess.run(command, capture_output=True)
            return run.stdout if run.returncode == 0 else None

    def challenge(self):
        key = str(uuid.uuid4())
        self.challenges[key] = "challenge-%d" % next(self.numbers)
        return stand_server.Response.of_json({"uuid": key, "data": self.challenges[key]})

    def sign_in(self, request):
        body = request.json()
        expected = self.challenges.pop(body.get("uuid"), None)
        if expected is None:
            return stand_server.Response.of_json({"error_message": "Unknown authorisation uuid"}, 400)
        try:
            signature = base64.b64decode(body.get("data", ""), validate=True)
        except ValueError:
            return stand_server.Response.of_json({"error_message": "Signature is not Base64"}, 400)
        if self.verified(signature) != expected.encode("utf-16-le"):
            return stand_server.Response.of_json({"error_message": "Signature does not verify"}, 403)
        token = "token-%s" % uuid.uuid4()
        self.tokens.add(token)
        return stand_server.Response.of_json({"token": token})

    def handle(self, request):
        if request.path.startswith("/stand/"):
            return self.steer(request)
        self.requests.append({"method": request.method, "target": request.target,
                              "headers": dict(request.headers.items()), "body": request.body.decode("latin-1")})
        answer = next((each for each in self.scripted if each.get("path", request.path) == request.path
                       and request.path.endswith(each.get("suffix", ""))), None)
        if answer:
            answer["count"] -= 1
            if answer["count"] <= 0:
                self.scripted.remove(answer)
            body = answer.get("body", "")
            return stand_server.Response(body if isinstance(body, str) else json.dumps(body, ensure_ascii=False),
                                         answer.get("status", 500), answer.get("headers", {}))
        path = request.path
        if path.endswith(("/api/v4/true-api/codes/check", "/api/v3/true-api/mods/info")):
            return self.checks(request, path)
        if path in ("/api/v1/session", "/api/v3/true-api/auth/key", "/api/v3/true-api/auth/simpleSignIn"):
            if request.method == "GET" and path != "/api/v3/true-api/auth/simpleSignIn":
                return self.challenge()
            if request.method == "POST" and path != "/api/v3/true-api/auth/key":
                return self.sign_in(request)
            return stand_server.Response.of_json({"error_message": "Method not allowed"}, 405)
        authorization = request.headers.get("Authorization", "")
        if not authorization.startswith("Bearer ") or authorization[7:] not in self.tokens:
            return stand_server.Response.of_json({"error_message": "Token is not valid"}, 401)
        if path.startswith("/api/v1/"):
            return self.edo_lite(request, path[len("/api/v1/"):].split("/"))
        if path.startswith("/api/v3/true-api/"):
            return self.true_api(request, path[len("/api/v3/true-api/"):].split("/"))
        return stand_server.Response.of_json({"error_message": "Not found"}, 404)

    def edo_lite(self, request, parts):
        folder = {"incoming-documents": "incoming", "outgoing-documents": "outgoing"}.get(parts[0])
        if folder is None:
            return stand_server.Response.of_json({"error_message": "Not found"}, 404)
        documents = self.documents[folder]
        if len(parts) == 1 and request.method == "GET":
            query = request.query()
            if query.get("sortBy") != "created_at" or query.get("folder") != "0" or query.get("asc") != "true":
                return stand_server.Response.of_json({"error_message": "Unknown list order"}, 400)
            listed = sorted(documents.values(), key=lambda document: document.get("created_at", 0))
            offset, limit = int(query.get("offset", 0)), int(query["limit"])
            return stand_server.Response.of_json({"count": len(listed), "items": listed[offset:offset + limit]})
        document = documents.get(parts[1]) or self.versions.get(parts[1])
        if document is None:
            return stand_server.Response.of_json({"error_message": "Requested entity was not found"}, 404)
        if len(parts) == 2 and request.method == "GET":
            return stand_server.Response.of_json(document)
        if len(parts) == 5 and parts[2] == "events" and folder == "incoming":
            event = next((each for each in self.events if each["id"] == parts[3] and each["document"] == parts[1]), None)
            if event is None or event["status"] != 4:
                return stand_server.Response.of_json({"error_message": "Requested entity was not found"}, 404)
            if parts[4] == "content" and request.method == "GET":
                return stand_server.Response(event["receipt"].encode("cp1251"), 200,
                                             {"Content-Type": "application/xml; charset=windows-1251"})
            if parts[4] == "signature" and request.method == "POST":
                if request.headers.get("Content-Encoding") != "base64" or request.headers.get("Content-Type") != "text/plain":
                    return stand_server.Response.of_json({"error_message": "The signature goes as Base64 text"}, 415)
                try:
                    signature = base64.b64decode(request.body, validate=True)
                except ValueError:
                    return stand_server.Response.of_json({"error_message": "Signature is not Base64"}, 400)
                if self.verified(signature, event["receipt"].encode("cp1251")) is None:
                    return stand_server.Response.of_json({"error_message": "Signature does not verify"}, 400)
                event["signed"] = True
                document["status"] = 4
                return stand_server.Response.of_json({"id": event["id"]})
        if len(parts) == 3 and parts[2] == "events" and request.method == "POST" and folder == "incoming":
            if not request.headers.get("Content-Type", "").startswith("application/json"):
                return stand_server.Response.of_json({"error_message": "Content-Type must be JSON"}, 415)
            # The operator reads the JSON of the events in windows-1251, as the buyers send it.
            event = json.loads(request.body.decode("cp1251"))
            if event.get("status") not in (4, 8):
                return stand_server.Response.of_json({"error_message": "Unknown event status"}, 400)
            event_id = "event-%d" % next(self.numbers)
            receipt = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Квитанция Документ=\"%s\" Событие=\"%s\"/>" % (
                parts[1], event_id)
            self.events.append({"document": parts[1], "id": event_id, "receipt": receipt, **event})
            if event["status"] == 8:
                document["status"] = 8
            return stand_server.Response.of_json({"id": event_id})
        return stand_server.Response.of_json({"error_message": "Method not allowed"}, 405)

    def true_api(self, request, parts):
        if parts == ["lk", "documents", "create"] and request.method == "POST":
            body = request.json()
            try:
                document = base64.b64decode(body["product_document"], validate=True)
                signature = base64.b64decode(body["signature"], validate=True)
            except (KeyError, ValueError):
                return stand_server.Response.of_json({"error_message": "Bad document or signature"}, 400)
            if self.verified(signature, document) is None:
                return stand_server.Response.of_json({"error_message": "Signature does not verify"}, 400)
            number = str(uuid.uuid4())
            self.created[number] = {"number": number, "type": body.get("type"), "status": "IN_PROGRESS",
                                    "format": body.get("document_format"), "pg": request.query().get("pg"),
                                    "document": document.decode("utf-8", "replace")}
            return stand_server.Response(number, 200, {"Content-Type": "text/plain"})
        if len(parts) == 3 and parts[0] == "doc" and parts[2] == "info" and request.method == "GET":
            document = self.created.get(parts[1])
            if document is None:
                return stand_server.Response.of_json({"error_message": "Requested entity was not found"}, 404)
            answer = {key: document[key] for key in ("number", "type", "status")}
            if "errors" in document:
                answer["errors"] = document["errors"]
            return stand_server.Response.of_json(answer)
        return stand_server.Response.of_json({"error_message": "Not found"}, 404)

    # The checks before a sale, for the workplace's registration key (the sandbox's under "/sandbox")
    # or an API key of --api-key.
    def checks(self, request, path):
        sandbox = path.startswith("/sandbox/")
        if sandbox:
            path = path[len("/sandbox"):]
        key = request.headers.get("X-RegistrationKey")
        if request.headers.get("X-API-KEY") not in self.api_keys and key != self.registration_keys[sandbox]:
            return stand_server.Response.of_json({"error_message": "Неверный ключ регистрации"}, 403)
        if request.method != "POST" or request.headers.get("Content-Type") != "application/json":
            return stand_server.Response.of_json({"error_message": "POST of JSON expected"}, 400)
        body = request.json()
        if path == "/api/v4/true-api/codes/check":
            if not isinstance(body.get("codes"), list):
                return stand_server.Response.of_json({"code": 1, "description": "codes expected"}, 400)
            records = [self.codes.get(code, {"cis": code, "valid": False, "verified": False, "utilised": False,
                                             "realizable": False}) for code in body["codes"]]
            return stand_server.Response.of_json({"code": 0, "description": "ok", "codes": records,
                                                  "reqId": str(uuid.uuid4()), "reqTimestamp": 1700000000000})
        groups = body.get("pg")
        if not isinstance(groups, list) or "inn" not in body or not ("kpp" in body or "fiasId" in body):
            return stand_server.Response.of_json({"error_message": "inn, pg and kpp or fiasId expected"}, 400)
        info = [{"productGroup": group, "status": "blocked" if group in self.blocked else "active"} for group in groups]
        mods = [{"productGroup": group, "isBlocked": group in self.blocked, "place": body.get("kpp", body.get("fiasId"))}
                for group in groups]
        return stand_server.Response.of_json({"productGroupInfo": info, "mods": mods})

    def steer(self, request):
        body = request.json() if request.body else {}
        command = request.path[len("/stand/"):]
        if command == "document":
            document = body["document"]
            self.documents[body.get("folder", "incoming")][str(document["id"])] = document
        elif command == "created":
            self.created[body["number"]].update(body["change"])
        elif command == "documents":
            for number in range(body["count"]):
                key = "bulk-%d" % number
                self.documents["incoming"][key] = {"id": key, "status": 1, "created_at": 1000 + number, "documents": []}
        elif command == "version":
            self.versions[body["id"]] = body["document"]
        elif command == "code":
            self.codes[body["cis"]] = body
        elif command == "blocked":
            self.blocked = set(body["groups"])
        elif command == "expire":
            self.tokens.clear()
        elif command == "next":
            self.scripted.append({"count": 1, **body})
        elif command != "state":
            return stand_server.Response.of_json({"error": "unknown command " + command}, 404)
        return stand_server.Response.of_json({"requests": self.requests, "documents": self.documents,
                                              "created": self.created, "events": self.events,
                                              "tokens": len(self.tokens)})


if __name__ == "__main__":
    parser = stand_server.argument_parser()
    parser.add_argument("--signers-ca", required=True, help="the authority of the signers' certificates (PEM)")
    parser.add_argument("--registration-key", default="", help="the workplaces' registration key of the checks")
    parser.add_argument("--sandbox-registration-key", default="", help="the same, of the sandbox")
    parser.add_argument("--api-key", action="append", default=[], help="an API key of the checks")
    options = parser.parse_args()
    stand_server.serve(Edo(options.signers_ca, options.registration_key, options.sandbox_registration_key,
                           options.api_key), options)
