"""A stand for Data Service 2.0: goods descriptions by barcode, for GETs signed with pavox-hmac-sha256.

    GET <path>/goods/by-barcode/<barcode>[?markId=<type>]
    Authorization: pavox-hmac-sha256 uin="..",nonce="..",timestamp="..",mac=".."

The MAC is the Base64 HMAC-SHA-256, keyed with the bytes of --hmac-key (hexadecimal), of the method, the
Host header, the path, the query with its "?" (or nothing) and "uin=..&nonce=..&timestamp=..", joined
by line feeds. A request whose workplace is not --uin, whose nonce was used before, whose timestamp
is more than five minutes from the workplace's local clock or whose MAC is wrong is answered 401 with
{"errors": [{"message"}]}. Tests steer it through "/stand/...":

    /stand/goods     {"barcode", "goods": [{"name", "ndsRate", "markId", "unitName"}]}
    /stand/next      {"status", "body"}    the next request gets this answer instead
    /stand/state     answers {"requests"}
"""

import base64
import hashlib
import hmac
import json
import re
import time

import stand_server


class DataService(stand_server.Stand):
    def __init__(self, uin, key):
        self.uin = uin
        self.key = bytes.fromhex(key)
        self.goods = {}
        self.nonces = set()
        self.requests = []
        self.scripted = []

    def refuse(self, message, status=401):
        return stand_server.Response.of_json({"errors": [{"message": message}]}, status)

    def authorised(self, request):
        header = request.headers.get("Authorization", "")
        if not header.startswith("pavox-hmac-sha256 "):
            return "Нет подписи запроса"
        fields = dict(re.findall(r'(\w+)="([^"]*)"', header[len("pavox-hmac-sha256 "):]))
        if fields.get("uin") != self.uin:
            return "Неизвестное рабочее место"
        if fields.get("nonce") in self.nonces:
            return "Повторный запрос"
        local_now = time.time() + time.localtime().tm_gmtoff
        if abs(int(fields.get("timestamp", "0")) - local_now) > 300:
            return "Неверное время запроса"
        target = request.target
        path, _, query = target.partition("?")
        text = "\n".join([request.method, request.headers.get("Host", ""), path, "?" + query if query else "",
                          "uin=%s&nonce=%s&timestamp=%s" % (fields["uin"], fields["nonce"], fields["timestamp"])])
        mac = base64.b64encode(hmac.new(self.key, text.encode("utf-8"), hashlib.sha256).digest()).decode()
        if not hmac.compare_digest(mac, fields.get("mac", "")):
            return "Неверная подпись запроса"
        self.nonces.add(fields["nonce"])
        return None

    def handle(self, request):
        if request.path.startswith("/stand/"):
            body = request.json() if request.body else {}
            command = request.path[len("/stand/"):]
            if command == "goods":
                self.goods[body["barcode"]] = body["goods"]
            elif command == "next":
                self.scripted.append(body)
            elif command != "state":
                return stand_server.Response.of_json({"error": "unknown command " + command}, 404)
            return stand_server.Response.of_json({"requests": self.requests})
        self.requests.append({"method": request.method, "target": request.target,
                              "headers": dict(request.headers.items())})
        if self.scripted:
            answer = self.scripted.pop(0)
            body = answer.get("body", "")
            return stand_server.Response(body if isinstance(body, str) else json.dumps(body, ensure_ascii=False),
                                         answer.get("status", 500), {"Content-Type": "application/json"})
        refusal = self.authorised(request)
        if refusal:
            return self.refuse(refusal)
        match = re.fullmatch(r".*/goods/by-barcode/([^/]+)", request.path)
        if request.method != "GET" or not match:
            return self.refuse("Не найдено", 404)
        mark = request.query().get("markId")
        goods = [each for each in self.goods.get(match.group(1), []) if mark is None or each.get("markId") == mark]
        return stand_server.Response.of_json({"goods": goods})


if __name__ == "__main__":
    parser = stand_server.argument_parser()
    parser.add_argument("--uin", required=True, help="the workplace that may ask")
    parser.add_argument("--hmac-key", required=True, help="its HMAC key, hexadecimal")
    options = parser.parse_args()
    stand_server.serve(DataService(options.uin, options.hmac_key), options)
