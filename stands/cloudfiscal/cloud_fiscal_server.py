"""A stand for the cloud fiscalisation service, over TLS with a client certificate.

The API lives under /api/v2/. A document is posted as signed JSON to documents/, corrections/ or
itemcode/ and answered 201 with an empty body; its status is asked for with GET
<kind>/<inn>/status/<id>. The stand keeps the documents it accepted and numbers them in one shift.

It refuses, as the service does: a post without "X-Signature" or with a Content-Type other than
JSON in UTF-8 (400); a body that is not UTF-8 JSON, or lacks "id", "inn", "group" or "content"
(400); an "inn" it does not serve (400, with an error list); an id it already holds (409); a status
of an id it does not hold, or under another inn (404).

Options of its own:
    --inn INN        the taxpayer it serves (default 7700000000)
    --pending N      answer the first N status requests of each document with 202; "forever":
                     every one of them
    --hang-posts N   keep the first N documents posted but never answer their posts: the service
                     took them and the answer was lost
    --record DIR     write each accepted post as DIR/<n>.path, DIR/<n>.body and DIR/<n>.signature

and takes one command a line on standard input, answering "ok":
    lose N           keep the next N documents posted and never answer their posts
"""

import datetime
import json
import os
import re

import stand_server

PREFIX = "/api/v2/"
KINDS = ("documents", "corrections", "itemcode")


class CloudService(stand_server.Stand):
    def __init__(self, inn, pending, record, hang_posts=0):
        self.inn = inn
        self.pending = pending
        self.hang_posts = hang_posts
        self.record = record
        self.documents = {}  # (kind, id) -> {"json": ..., "asked": n, "number": n}
        self.posts = 0
        self.document_number = 0
        self.lost_answers = 0  # of the posts to come

    def handle(self, request):
        if request.client_name is None:
            return stand_server.Response("no client certificate", 403)
        if not request.path.startswith(PREFIX):
            return stand_server.Response("unknown path " + request.path, 404)
        path = request.path[len(PREFIX):]
        if request.method == "POST" and path.rstrip("/") in KINDS and path.endswith("/"):
            return self.post(path.rstrip("/"), request)
        match = re.fullmatch(r"(\w+)/(\d+)/status/(.+)", path)
        if request.method == "GET" and match and match.group(1) in KINDS:
            return self.status(match.group(1), match.group(2), match.group(3))
        return stand_server.Response("unknown request %s %s" % (request.method, request.path), 404)

    def post(self, kind, request):
        signature = request.headers.get("X-Signature")
        if not signature:
            return self.error(400, "no signature")
        if request.headers.get("Content-Type") != "application/json; charset=utf-8":
            return self.error(400, "wrong content type")
        try:
            document = json.loads(request.body.decode("utf-8"))
        except ValueError as error:
            return self.error(400, "not JSON: %s" % error)
        if not isinstance(document, dict) or not {"id", "inn", "group", "content"} <= document.keys():
            return self.error(400, "id, inn, group and content are required")
        if document["inn"] != self.inn:
            return self.error(400, "ИНН не обслуживается: " + str(document["inn"]))
        key = (kind, document["id"])
        if key in self.documents:
            return self.error(409, "document already exists")
        self.posts += 1
        if self.record:
            base = os.path.join(self.record, str(self.posts))
            for suffix, data in ((".path", request.path.encode()), (".body", request.body),
                                 (".signature", signature.encode())):
                with open(base + suffix, "wb") as file:
                    file.write(data)
        entry = {"json": document, "asked": 0, "number": 0}
        if kind != "itemcode":
            self.document_number += 1
            entry["number"] = self.document_number
        self.documents[key] = entry
        if self.posts <= self.hang_posts:
            return stand_server.HANG
        if self.lost_answers:
            self.lost_answers -= 1
            return stand_server.HANG
        return stand_server.Response("", 201)

    def status(self, kind, inn, ident):
        entry = self.documents.get((kind, ident))
        if entry is None or inn != self.inn:
            return self.error(404, "document not found")
        entry["asked"] += 1
        if self.pending is None or entry["asked"] <= self.pending:
            return stand_server.Response("", 202)
        if kind == "itemcode":
            return stand_server.Response.of_json(self.check_result(ident, entry["json"]["content"]))
        processed = datetime.datetime(2024, 3, 5, 14, 7, 9) + datetime.timedelta(minutes=entry["number"])
        return stand_server.Response.of_json({
            "id": ident,
            "deviceSN": "0000000000001",
            "deviceRN": "0000000001000001",
            "fsNumber": "9999078900000001",
            "ofdName": "stand",
            "ofdWebsite": "www.ofd.invalid",
            "ofdINN": "7700000001",
            "fnsWebsite": "www.nalog.gov.ru",
            "companyINN": self.inn,
            "companyName": "stand",
            "documentNumber": entry["number"],
            "shiftNumber": 7,
            "documentIndex": entry["number"] + 100,
            "processedAt": processed.isoformat(),
            "content": entry["json"]["content"],
            "change": 0,
            "fp": str(1000000000 + entry["number"]),
        })

    @staticmethod
    def check_result(ident, content):
        # A code that begins with "BAD" is checked and found wrong; any other passes both checks.
        good = not content["itemCode"].startswith("BAD")
        return {
            "id": ident,
            "checkResult": {
                "fsCheckStatus": 3 if good else 1,
                "fsCheckStatusCause": 0,
                "fsItemCodeType": 5,
                "checkResult": 15 if good else 5,
                "oismCheckResultCode": 15 if good else 5,
                "oismResponse": {"resultCode": 0 if good else 2, "itemCodeType": 5, "oismStatus": 1,
                                 "processingResults": 0, "itemId": "item"},
            },
        }

    def command(self, words):
        if words[0] == "lose":
            self.lost_answers = int(words[1])
            return "ok"
        raise ValueError("unknown command " + words[0])

    @staticmethod
    def error(status, message):
        return stand_server.Response.of_json({"errors": [message]}, status)


def main():
    parser = stand_server.argument_parser()
    parser.add_argument("--inn", default="7700000000")
    parser.add_argument("--pending", type=lambda text: None if text == "forever" else int(text), default=0)
    parser.add_argument("--hang-posts", type=int, default=0)
    parser.add_argument("--record")
    options = parser.parse_args()
    service = CloudService(options.inn, options.pending, options.record, options.hang_posts)
    stand_server.serve(service, options, service.command)


if __name__ == "__main__":
    main()
