"""A stand for the Kaspi payment terminal on the shop's network: GET requests, JSON answers.

    /payment/?amount=<tenge>[&owncheque=true]                      starts a payment
    /refund/?amount=<tenge>&method=card|qr&transactionId=<id>[&owncheque=true]   starts a refund
    /status/?processId=<id>                                         the started operation's state

A started operation answers "wait" for as many status requests as the mode says, then its outcome.
The terminal runs one operation at a time, and refuses a refund that its payment does not cover or
that names the wrong method. Tests steer it through "/stand/..." with JSON bodies:

    /stand/mode   {"method": "card" | "qr", "waits": 2, "drop": 0, "hang": 0, "outcome": "success" | "fail",
                   "message": "...", "silent": false, "stall": false}
                                       "drop": that many status requests get no answer at all;
                                       "hang": that many stay silent until the client leaves;
                                       "message": the next start is refused with that message;
                                       "silent": every request is taken and never answered, and
                                       nothing is started;
                                       "stall": the next start is taken and answered, but the
                                       terminal never finishes it: its status stays unanswered
                                       and a new start finds the terminal busy
    /stand/state  answers {"transactions", "requests"}: every transaction the terminal made, and
                  every request's path and query as it came
"""

import itertools
import re

import stand_server

REQUIRED = {"/payment/": {"amount"}, "/refund/": {"amount", "method", "transactionId"}, "/status/": {"processId"}}


def json(value, status=200):
    return stand_server.Response.of_json(value, status)


class Terminal(stand_server.Stand):
    def __init__(self):
        self.mode = {"method": "card", "waits": 1, "drop": 0, "hang": 0, "outcome": "success", "silent": False,
                     "stall": False}
        self.transactions = {}  # identifier -> {"kind", "method", "amount", "refunded"}
        self.running = None  # the started operation
        self.requests = []
        self.process_ids = itertools.count(700001)
        self.transaction_ids = itertools.count(880000001)
        self.orders = itertools.count(5001)

    def handle(self, request):
        if request.path.startswith("/stand/"):
            return self.steer(request.path[len("/stand/"):], request.json() if request.body else {})
        if request.method != "GET":
            raise ValueError("the terminal takes GET only: %s" % request.method)
        self.requests.append(request.target)
        query = request.query()
        if request.path not in REQUIRED:
            return json({"message": "Unknown request"}, 404)
        missing = REQUIRED[request.path] - set(query)
        if missing:
            return json({"message": "Missing parameter " + ", ".join(sorted(missing))}, 400)
        if self.mode["silent"]:
            return stand_server.HANG
        if request.path == "/status/":
            return self.status(query["processId"])
        return self.start(request.path, query)

    def start(self, path, query):
        if self.mode.get("message"):
            message = self.mode.pop("message")
            return json({"processId": None, "status": "fail", "message": message})
        if self.running and self.running["status"] == "wait":
            return json({"message": "Терминал занят"})
        if not re.fullmatch(r"[1-9][0-9]*", query["amount"]):
            return json({"message": "Неверная сумма"}, 400)
        operation = {"processId": str(next(self.process_ids)), "status": "wait", "waits": self.mode["waits"],
                     "kind": "payment" if path == "/payment/" else "refund", "amount": int(query["amount"]),
                     "owncheque": query.get("owncheque") == "true", "method": self.mode["method"]}
        if operation["kind"] == "refund":
            paid = self.transactions.get(query["transactionId"])
            if not paid or paid["kind"] != "payment":
                return json({"message": "Транзакция не найдена"})
            if query["method"] != paid["method"]:
                return json({"message": "Неверный способ возврата"})
            if operation["amount"] > paid["amount"] - paid["refunded"]:
                return json({"message": "Сумма возврата больше суммы покупки"})
            operation["method"] = paid["method"]
            operation["paid"] = query["transactionId"]
        if self.mode["stall"]:
            self.mode["stall"] = False
            operation["stalled"] = True
        self.running = operation
        return json({"processId": operation["processId"], "status": "wait"})

    def status(self, process_id):
        operation = self.running
        if not operation or operation["processId"] != process_id:
            return json({"message": "Операция не найдена"}, 400)
        if operation.get("stalled"):
            return stand_server.HANG
        if self.mode["hang"] > 0:
            self.mode["hang"] -= 1
            return stand_server.HANG
        if self.mode["drop"] > 0:
            self.mode["drop"] -= 1
            return stand_server.DROP
        if operation["status"] == "wait" and operation["waits"] > 0:
            operation["waits"] -= 1
            return json({"processId": process_id, "status": "wait", "transactionId": None, "chequeInfo": None})
        if operation["status"] == "wait":
            self.finish(operation)
        answer = {"processId": process_id, "status": operation["status"], "transactionId": operation.get("transactionId"),
                  "addInfo": {"isOffer": False, "productType": None, "loanTerm": None, "loanOfferName": None}}
        if operation["status"] == "success" and operation["owncheque"]:
            answer["chequeInfo"] = self.cheque(operation)
        if operation["status"] != "success":
            answer["message"] = "Операция отклонена"
        return json(answer)

    def finish(self, operation):
        operation["status"] = self.mode["outcome"]
        if operation["status"] != "success":
            return
        identifier = str(next(self.transaction_ids))
        operation["transactionId"] = identifier
        operation["order"] = str(next(self.orders))
        self.transactions[identifier] = {"kind": operation["kind"], "method": operation["method"],
                                         "amount": operation["amount"], "refunded": 0}
        if operation["kind"] == "refund":
            self.transactions[operation["paid"]]["refunded"] += operation["amount"]

    @staticmethod
    def cheque(operation):
        card = operation["method"] == "card"
        return {"storeName": "ТОО Тестовый магазин", "city": "Алматы", "address": "ул. Абая, 10",
                "status": "Покупка" if operation["kind"] == "payment" else "Возврат",
                "amount": "{:,} ₸".format(operation["amount"]).replace(",", " "), "date": "28.12.2026 12:30:00",
                "cardMask": "4400 43** **** 1234" if card else "", "icc": "A0000000031010" if card else "",
                "bin": "123456789012", "terminalId": "30400001",
                "rrn": "612345678901" if card else "", "authorizationCode": "A1B2C3" if card else "",
                "hostResponseCode": "000" if card else "", "pinEntered": card, "orderNumber": operation["order"]}

    def steer(self, command, value):
        if command == "mode":
            unknown = set(value) - {"method", "waits", "drop", "hang", "outcome", "message", "silent", "stall"}
            if unknown:
                raise KeyError("unknown mode fields: %s" % sorted(unknown))
            self.mode.update(value)
        elif command != "state":
            raise KeyError("unknown stand command: " + command)
        running = self.running and {key: self.running[key] for key in ("processId", "status", "kind", "amount")}
        return json({"transactions": self.transactions, "requests": self.requests, "running": running})


if __name__ == "__main__":
    stand_server.serve(Terminal())
