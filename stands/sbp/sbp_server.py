"""The fast-payment server: logins, payments by sum or by cash-register code, their status, cancels
and refunds, kept in memory and refused as the real service refuses them.

A login is known by --login, --password and --inn. A payment moves from "created" (2) to "paid" (4,
final) on its second status request. POST /control with {"next": kind} makes the next answer one of
"no-json" (status 200 and a body that is no JSON), "bare-error" (errorCode 7 and no message) or
"http-500". GET /journal lists the requests received, bodies as sent.
"""

import itertools
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "http"))
import stand_server  # noqa: E402
from stand_server import Response  # noqa: E402


class FastPayServer(stand_server.Stand):
    def __init__(self, login, password, inn):
        self.login, self.password, self.inn = login, password, inn
        self.tokens = set()
        self.payments = {}  # clientPaymentId -> payment
        self.by_server_id = {}
        self.journal = []
        self.next = None
        self.serial = itertools.count(1)

    def handle(self, request):
        if request.path == "/control":
            self.next = request.json()["next"]
            return Response.of_json({})
        if request.path == "/journal":
            return Response.of_json(self.journal)
        body = request.json() if request.body else {}
        self.journal.append({"path": request.path, "body": body, "agent": request.headers.get("User-Agent")})
        if request.headers.get("Content-Type") != "application/json":
            return Response("content type", 415)
        special, self.next = self.next, None
        if special == "no-json":
            return Response("<html>maintenance</html>", 200)
        if special == "bare-error":
            return Response.of_json({"errorCode": 7})
        if special == "http-500":
            return Response("down", 500)
        method = request.path.rsplit("/", 1)[-1]
        handler = getattr(self, "do_" + method, None)
        if handler is None:
            return Response("no such method", 404)
        if method != "AuthorizeByLogin" and body.get("token") not in self.tokens:
            return Response.of_json({"errorCode": 401, "errorMessage": "token"})
        if method != "AuthorizeByLogin" and body.get("processingName") != "NSPK_SBP_Login":
            return Response.of_json({"errorCode": 2, "errorMessage": "processing"})
        return Response.of_json(handler(body))

    def do_AuthorizeByLogin(self, body):
        if (body.get("Login"), body.get("Password"), body.get("INN")) != (self.login, self.password, self.inn):
            return {"errorCode": 3, "errorMessage": "Неверный логин или пароль"}
        token = "tok%d" % next(self.serial)
        self.tokens = {token}
        return {"token": token, "tokenExpirationDate": "2099-01-01T00:00:00"}

    def do_CreatePayData(self, body):
        client_id = body["clientPaymentId"]
        if client_id in self.payments:
            return {"errorCode": 5, "errorMessage": "duplicate clientPaymentId"}
        if not isinstance(body["amount"], int) or body["amount"] <= 0:
            return {"errorCode": 6, "errorMessage": "amount"}
        number = next(self.serial)
        payment = {"amount": body["amount"], "status": 2, "polls": 0, "serverId": "srv%d" % number,
                   "processingId": "prc%d" % number, "refunded": 0}
        self.payments[client_id] = payment
        self.by_server_id[payment["serverId"]] = payment
        answer = {"requestId": body["requestId"], "responseId": "r%d" % number,
                  "processingPaymentId": payment["processingId"], "serverPaymentId": payment["serverId"],
                  "processingResponse": "ok"}
        if body.get("useStaticCode"):
            payment["qrcId"] = body["qrcId"]
        else:
            answer["payData"] = "https://qr.example/AD%06d?type=02&sum=%d" % (number, body["amount"])
        return answer

    def do_GetPayStatus(self, body):
        payment = self.payments.get(body["clientPaymentId"])
        if payment is None:
            return {"errorCode": 4, "errorMessage": "no such payment"}
        payment["polls"] += 1
        if payment["status"] == 2 and payment["polls"] >= 2:
            payment["status"] = 4
        return {"status": payment["status"], "isStatusFinal": payment["status"] in (4, 5, 6, 8),
                "processingPaymentId": payment["processingId"], "serverPaymentId": payment["serverId"],
                "amount": str(payment["amount"])}

    def do_Cancel(self, body):
        payment = self.payments.get(body["clientPaymentId"])
        if payment is None or payment["status"] != 2:
            return {"errorCode": 8, "errorMessage": "cannot cancel"}
        payment["status"] = 6
        return {"errorCode": 0, "status": 6, "processingCancelPaymentId": body["cancelClientPaymentId"]}

    def do_Refund(self, body):
        payment = self.by_server_id.get(body["serverPaymentId"])
        if payment is None or payment["status"] not in (4, 7):
            return {"errorCode": 9, "errorMessage": "not paid"}
        if payment["refunded"] + body["amountToRefund"] > payment["amount"]:
            return {"errorCode": 10, "errorMessage": "refund exceeds payment"}
        payment["refunded"] += body["amountToRefund"]
        payment["status"] = 8 if payment["refunded"] == payment["amount"] else 7
        return {"errorCode": 0, "status": payment["status"], "isStatusFinal": True,
                "processingRefundPaymentId": body["refundPaymentClientId"]}

    def do_CreateCashRegisterCode(self, body):
        number = next(self.serial)
        return {"requestId": body["requestId"], "payData": "https://qr.example/AS%06d" % number,
                "processingPaymentId": "prc%d" % number}


def main():
    parser = stand_server.argument_parser()
    parser.add_argument("--login", default="cashier")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--inn", default="7701234567")
    options = parser.parse_args()
    stand_server.serve(FastPayServer(options.login, options.password, options.inn), options)


if __name__ == "__main__":
    main()
