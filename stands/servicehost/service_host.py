"""A stand for the service-payment processing host: one XML request in the body of a POST, over TLS,
answered with one XML response, both in code page 1251.

The host is strict: it rebuilds every request from the values it read, in its own layout, and
refuses one that differs by a byte (status 400), one with a wrong login or content type (401, 415),
and an identifier that it has seen before in a request that takes a fresh one. It keeps the
dealer's balance, the payments it verified and those it made, the clients of the credit
repayments with their templates, and every request. Tests steer it through "/stand/..." with JSON:

    /stand/setup   {"balance", "kredit", "services": [{attributes..., "params": {...}}],
                    "clients": {phone: {"fio", "templates"}}, "banks": {bik: {...}},
                    "refused_accounts": [...], "pay_status", "check_info"}
    /stand/mode    {"mode": "normal" | "drop" | "status" | "hashes" | "error" | "slow", "operations": [...],
                    "after": true, "status", "seconds"}  "after": the operation is made before the answer goes
                    wrong; "slow": the answer is held "seconds" before it goes out
    /stand/state   answers {"requests", "rejected", "paid", "approved", "checked", "clients"}
"""

import base64
import itertools
import time
import xml.etree.ElementTree as ElementTree

import stand_server

DECLARATION = '<?xml version="1.0" encoding="Windows-1251"?>'

# The attributes of each request in the host's order; the last column is what follows them.
LAYOUTS = {
    "balance": ([], "/>"),
    "services": ([], "/>"),
    "check": (["id", "service", "acc", "amount", "check", "point"], "/>"),
    "kredit_select": (["id", "phone"], "/>"),
    "pay": (["id", "service", "pay_info", "acc", "amount", "check", "point"], " />"),
    "kredit_reg_klient": (["id", "phone", "fam", "name", "sname", "kd", "sd", "nd", "gd", "dd", "dr", "mr", "cs",
                           "amr"], "/>"),
    "check_params": (["id", "bik"], "/>/>"),
    "kredit_reg_shablon": (["id", "phone", "params"], "/>"),
    "approve": (["id"], "/>"),
}
FRESH_ID = {"check", "kredit_select", "kredit_reg_klient", "check_params", "kredit_reg_shablon"}


def quote(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")
            .replace("'", "&apos;"))


def expected_request(operation, dealer, attributes):
    """The request as the host lays it out."""
    names, end = LAYOUTS[operation]
    if operation == "balance":
        return '%s<request dealer="%s">  <balance/></request>' % (DECLARATION, quote(dealer))
    parts = ['%s="%s"' % (name, quote(attributes.get(name, ""))) for name in names]
    joined = " ".join(parts)
    if operation == "kredit_reg_shablon":
        joined = joined.replace('" phone=', '"  phone=', 1)
    version = ' ver="1.0"' if operation == "check" else ""
    element = "<%s%s%s" % (operation, " " + joined if joined else "", end)
    return '%s\n<request%s dealer="%s">\n  %s\n</request>' % (DECLARATION, version, quote(dealer), element)


def response(body):
    text = '<?xml version="1.0" encoding="Windows-1251"?>\n<response>%s</response>' % body
    return stand_server.Response(text.encode("cp1251"), 200, {"Content-Type": "text/xml; charset=Windows-1251"})


def element(name, **attributes):
    return "<%s %s/>" % (name, " ".join('%s="%s"' % (key, quote(str(value))) for key, value in attributes.items()))


def elements(pairs):
    return "".join("<%s>%s</%s>" % (name, quote(str(value)), name) for name, value in pairs)


class Host(stand_server.Stand):
    def __init__(self, login, password):
        self.credentials = "Basic " + base64.b64encode(("%s:%s" % (login, password)).encode("cp1251")).decode()
        self.balance, self.kredit = 100000.0, 0.0
        self.services, self.clients, self.banks = [], {}, {}
        self.refused_accounts, self.pay_status, self.check_info = [], 102, ""
        self.requests, self.rejected = [], []
        self.ids = set()
        self.checked, self.paid, self.approved = {}, {}, {}
        self.mode = {"mode": "normal"}
        self.template_ids = itertools.count(9001)

    def handle(self, request):
        if request.path.startswith("/stand/"):
            return self.steer(request.path[len("/stand/"):], request.json() if request.body else {})
        if request.headers.get("Authorization") != self.credentials:
            return stand_server.Response("<html><body>401</body></html>", 401)
        if request.headers.get("Content-Type") != "text/xml; charset=Windows-1251":
            return stand_server.Response("content type", 415)
        try:
            root = ElementTree.fromstring(request.body)
            operation = root[0].tag
            attributes = dict(root[0].attrib)
            expected = expected_request(operation, root.get("dealer", ""), attributes).encode("cp1251")
        except Exception as error:  # anything unreadable is refused
            self.rejected.append({"body": request.body.decode("cp1251"), "why": repr(error)})
            return stand_server.Response("unreadable request", 400)
        if expected != request.body:
            self.rejected.append({"body": request.body.decode("cp1251"), "expected": expected.decode("cp1251")})
            return stand_server.Response("request differs from the host's layout", 400)
        self.requests.append({"operation": operation, **attributes, "dealer": root.get("dealer")})
        if operation in FRESH_ID:
            if attributes["id"] in self.ids:
                self.rejected.append({"body": request.body.decode("cp1251"), "why": "identifier used before"})
                return response(element("error", message="Идентификатор уже использован", fatal="1"))
            self.ids.add(attributes["id"])
        mode = self.mode.get("mode", "normal")
        if mode == "slow" and operation in self.mode.get("operations", [operation]):
            time.sleep(self.mode.get("seconds", 1))
        elif mode != "normal" and operation in self.mode.get("operations", [operation]):
            if self.mode.get("after"):
                self.operate(operation, attributes)
            if mode == "drop":
                return stand_server.DROP
            if mode == "status":
                return stand_server.Response("", self.mode.get("status", 500))
            if mode == "hashes":
                return stand_server.Response("#### maintenance ####", 200)
            if mode == "error":
                return response(element("ERROR", message=self.mode.get("message", "Ошибка"), fatal="0"))
        return self.operate(operation, attributes)

    def operate(self, operation, a):
        return getattr(self, "on_" + operation)(a)

    def on_balance(self, a):
        return response(element("balance", sum="%.2f" % self.balance, kredit="%.2f" % self.kredit))

    def on_services(self, a):
        body = ""
        for service in self.services:
            params = service.get("params")
            inner = "<services_params>%s</services_params>" % elements(params.items()) if params else ""
            attributes = " ".join('%s="%s"' % (k, quote(str(v))) for k, v in service.items() if k != "params")
            body += "<services %s>%s</services>" % (attributes, inner)
        return response(body)

    def on_check(self, a):
        if a["acc"] in self.refused_accounts:
            return response(element("check", acc=a["acc"], status=0, info=self.check_info))
        self.checked[a["id"]] = {key: a[key] for key in ("service", "acc", "amount", "check", "point")}
        return response(element("check", acc=a["acc"], status=1, info=""))

    def on_pay(self, a):
        checked = self.checked.get(a["id"])
        paid = self.paid.setdefault(a["id"], [])
        paid.append({key: a[key] for key in ("service", "acc", "amount", "check", "point", "pay_info")})
        if checked is None or any(checked[key] != a[key] for key in ("service", "acc", "amount", "check")):
            return response(element("pay", id=a["id"], status=7, fatal="1", date="", comment="Платёж не проверен"))
        if len(paid) > 1:
            return response(element("pay", id=a["id"], status=130, fatal="1", date="", comment="Повторный платёж"))
        return response(element("pay", id=a["id"], status=self.pay_status, fatal="0", date="2024-03-05 07:00:00",
                                comment="Принят"))

    def on_approve(self, a):
        self.approved.setdefault(a["id"], 0)
        self.approved[a["id"]] += 1
        return response(element("approve", id=a["id"], status=10, fatal="0", date="2024-03-05 08:00:00"))

    def on_kredit_select(self, a):
        client = self.clients.get(a["phone"])
        if client is None:
            return response(elements([("Result", "ERROR"), ("ErrCode", 1), ("ExtId", ""), ("FIO", ""),
                                      ("Phone", a["phone"]), ("Description", "Клиент не найден")]))
        return response(elements([("Result", "OK"), ("ErrCode", 0), ("ExtId", "x"), ("FIO", client["fio"]),
                                  ("Phone", a["phone"]), ("Description", client["templates"])]))

    def on_kredit_reg_klient(self, a):
        self.clients[a["phone"]] = {"fio": " ".join((a["fam"], a["name"], a["sname"])), "templates": "",
                                    "registration": a}
        return response(elements([("Result", "OK"), ("ErrCode", 0), ("ExtId", "r"), ("Mphone", a["phone"]),
                                  ("GkId", "1"), ("Description", "Клиент зарегистрирован")]))

    def on_check_params(self, a):
        bank = self.banks.get(a["bik"])
        if bank is None:
            return response(elements([("Result", "ERROR"), ("ErrCode", 2), ("ExtId", ""), ("BIK", a["bik"]),
                                      ("Bank", ""), ("Pname1", ""), ("Pname2", ""), ("Pname3", ""), ("Dest", ""),
                                      ("Description", "Банк не найден")]))
        return response(elements([("Result", "OK"), ("ErrCode", 0), ("ExtId", "b"), ("BIK", a["bik"]),
                                  ("Bank", bank["bank"]), ("Pname1", bank["pname"][0]), ("Pname2", bank["pname"][1]),
                                  ("Pname3", bank["pname"][2]), ("Dest", bank["dest"]), ("Description", "")]))

    def on_kredit_reg_shablon(self, a):
        client = self.clients.get(a["phone"])
        bik = a["params"].split(";")[0]
        bank = self.banks.get(bik)
        if client is None or bank is None:
            return response(elements([("CheckResult", "ERROR"), ("ErrCode", 3), ("PaymExtId", ""), ("Tid", ""),
                                      ("Fam", ""), ("Name", ""), ("Sname", ""), ("B_Name", ""), ("PaymNumb", ""),
                                      ("Description", "Шаблон не зарегистрирован")]))
        tid = str(next(self.template_ids))
        client["templates"] += "%s:%s,%s,кредит,БИК:%s,%s;" % (client["fio"], tid, bank["bank"], bik, a["params"])
        return response(elements([("CheckResult", "OK"), ("ErrCode", 0), ("PaymExtId", "p"), ("Tid", tid),
                                  ("Fam", ""), ("Name", ""), ("Sname", ""), ("B_Name", bank["bank"]),
                                  ("PaymNumb", ""), ("Description", "")]))

    def steer(self, command, value):
        if command == "setup":
            for key in ("balance", "kredit", "services", "clients", "banks", "refused_accounts", "pay_status",
                        "check_info"):
                if key in value:
                    setattr(self, key, value[key])
        elif command == "mode":
            self.mode = value
        elif command != "state":
            return stand_server.Response("unknown command", 404)
        return stand_server.Response.of_json({
            "requests": self.requests, "rejected": self.rejected, "paid": self.paid, "approved": self.approved,
            "checked": self.checked, "clients": self.clients})


def main():
    parser = stand_server.argument_parser()
    parser.add_argument("--login", default="kvo2718394")
    parser.add_argument("--password", default="123456")
    options = parser.parse_args()
    stand_server.serve(Host(options.login, options.password), options)


if __name__ == "__main__":
    main()
