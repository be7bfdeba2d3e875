"""A stand for the bank's gift-card gateway: XML in the body of a POST to "/", over TLS.

It keeps the cards it was told of and the operations it made, so a re-sent activation is answered
with -43, "already done". Tests steer it through "/stand/..." with JSON bodies:

    /stand/card     {"number", "nominal", "refillable", "returned", "comm", "expiry"}  adds a card
    /stand/mode     {"mode": "normal" | "html" | "status" | "malformed" | "drop" | "error",
                     "status", "code", "description", "operations": ["check", "pay"],
                     "after": true, "times": 1}  "after": the operation is made before the answer
                    goes wrong; "times": the mode serves that many requests, then "normal" is back
    /stand/state    answers {"cards", "requests"}: every gateway request, in order

The gateway demands the login and password given by --login and --password, by HTTP basic.
"""

import base64
import datetime
import itertools
import xml.etree.ElementTree as ElementTree

import stand_server

NAMESPACE = "http://giftcards.bank.ru/gateway/request"
TAG = "{%s}" % NAMESPACE


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def answer(elements, error=None):
    """The gateway's answer document, in code page 1251."""
    body = "".join("<rsb_ns:%s>%s</rsb_ns:%s>" % (name, escape(str(value)), name) for name, value in elements)
    if error:
        body += "<rsb_ns:error><rsb_ns:code>%s</rsb_ns:code><rsb_ns:description>%s</rsb_ns:description></rsb_ns:error>" % (
            error[0], escape(error[1]))
    text = ('<?xml version="1.0" encoding="windows-1251"?>\n<rsb_ns:gateway_response xmlns:rsb_ns="%s">\n%s\n'
            "</rsb_ns:gateway_response>\n" % (NAMESPACE, body))
    return stand_server.Response(text.encode("cp1251"), 200, {"Content-Type": "text/xml"})


class Gateway(stand_server.Stand):
    def __init__(self, login, password):
        self.credentials = "Basic " + base64.b64encode(("%s:%s" % (login, password)).encode("cp1251")).decode()
        self.cards = {}
        self.done = {}  # transaction identifier -> the card it activated
        self.requests = []
        self.mode = {"mode": "normal"}
        self.log_ids = itertools.count(5001)

    def handle(self, request):
        if request.path.startswith("/stand/"):
            return self.steer(request.path[len("/stand/"):], request.json() if request.body else {})
        if request.headers.get("Authorization") != self.credentials:
            return stand_server.Response("<html><body>401</body></html>", 401, {"WWW-Authenticate": 'Basic realm="gateway"'})
        fields = self.read(request.body)
        self.requests.append({**fields, "headers": {name: request.headers.get(name)
                                                    for name in ("Content-Type", "User-Agent", "Accept")}})
        mode = self.mode.get("mode")
        if mode != "normal" and fields.get("operation") in self.mode.get("operations", ["check", "pay"]):
            if "times" in self.mode:
                self.mode["times"] -= 1
                if self.mode["times"] <= 0:
                    self.mode = {**self.mode, "mode": "normal"}
            if self.mode.get("after"):
                self.operate(fields)  # made, and then the answer is lost
            if mode == "drop":
                return stand_server.DROP
            if mode == "html":
                return stand_server.Response("<html><body>Gateway maintenance</body></html>", 200,
                                             {"Content-Type": "text/html"})
            if mode == "malformed":
                return stand_server.Response("<rsb_ns:gateway_response><rsb_ns:container>", 200)
            if mode == "status":
                return stand_server.Response("", self.mode.get("status", 500))
            if mode == "error":
                return answer([], (self.mode.get("code", 3), self.mode.get("description", "")))
        return self.operate(fields)

    def operate(self, fields):
        if fields.get("target") != "giftdeposit_agent_kass":
            return answer([], (21, "Неизвестный получатель"))
        if fields.get("operation") == "check":
            return self.check(fields)
        if fields.get("operation") == "pay":
            return self.pay(fields)
        return answer([], (20, "Неизвестная операция"))

    def steer(self, command, value):
        if command == "card":
            self.cards[value["number"]] = {
                "nominal": value.get("nominal", 0), "refillable": value.get("refillable", False),
                "returned": value.get("returned", value["number"]), "comm": value.get("comm", "0"),
                "expiry": value.get("expiry", "12/29"), "balance": 0, "active": False}
        elif command == "mode":
            self.mode = value
        elif command != "state":
            return stand_server.Response("unknown command", 404)
        return stand_server.Response.of_json({"cards": self.cards, "requests": self.requests})

    @staticmethod
    def read(body):
        root = ElementTree.fromstring(body)
        request = root.find(TAG + "request")
        fields = {child.tag[len(TAG):]: child.text or "" for child in request}
        return fields

    def check(self, fields):
        card = self.cards.get(fields.get("idcard"))
        if card is None:
            return answer([], (10, "Карта не найдена"))
        return answer([("amount", card["nominal"] if not card["refillable"] else card["balance"]),
                       ("comm", card["comm"]), ("cardnumber", card["returned"])])

    def pay(self, fields):
        transaction = fields.get("transaction-id", "")
        if transaction in self.done:
            return answer([], (-43, "Операция уже выполнена"))
        number = fields.get("idcard")
        card = self.cards.get(number)
        if card is None:
            return answer([], (10, "Карта не найдена"))
        if card["refillable"]:
            if "amount" not in fields:
                return answer([], (11, "Не указана сумма пополнения"))
            card["balance"] += int(fields["amount"])
            amount = card["balance"]
        else:
            if card["active"]:
                return answer([], (12, "Карта уже активирована"))
            amount = card["nominal"]
        card["active"] = True
        self.done[transaction] = number
        return self.container(card, amount)

    def container(self, card, amount):
        now = datetime.datetime.now().strftime("%d.%m.%Y %H:%M:%S")
        inner = [("idlog", next(self.log_ids)), ("card", card["returned"]), ("expiry", card["expiry"]),
                 ("amount", "%d.00" % amount), ("comm", card["comm"]), ("authcode", "A%05d" % len(self.done)),
                 ("dateoper", now)]
        text = "".join("<rsb_ns:%s>%s</rsb_ns:%s>" % (name, escape(str(value)), name) for name, value in inner)
        document = ('<?xml version="1.0" encoding="windows-1251"?>\n<rsb_ns:gateway_response xmlns:rsb_ns="%s">'
                    "<rsb_ns:container>%s</rsb_ns:container></rsb_ns:gateway_response>\n" % (NAMESPACE, text))
        return stand_server.Response(document.encode("cp1251"), 200, {"Content-Type": "text/xml"})


def main():
    parser = stand_server.argument_parser()
    parser.add_argument("--login", default="kassa")
    parser.add_argument("--password", default="secret")
    options = parser.parse_args()
    stand_server.serve(Gateway(options.login, options.password), options)


if __name__ == "__main__":
    main()
