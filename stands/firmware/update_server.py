"""The firmware update server: POST /check_firmware with {"build_date": "dd.mm.yyyy"} answers whether
a newer firmware than that date exists, and where its two files lie; GET /files/<name> gives them.

--firmware-date is the newest firmware's date (yyyymmdd), --version its number, --critical marks it.
With --cut every file is sent short of the length announced, as a broken connection leaves it.
"""

import argparse
import datetime
import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "http"))
import stand_server  # noqa: E402
from stand_server import Response  # noqa: E402

FILES = {"upd_app.bin": b"firmware with keys " * 64, "upd_app_for_old_frs.bin": b"firmware without keys " * 64}


class UpdateServer(stand_server.Stand):
    def __init__(self, options):
        self.options = options
        self.newest = datetime.datetime.strptime(options.firmware_date, "%Y%m%d").date()

    def handle(self, request):
        if request.method == "POST" and request.path == "/check_firmware":
            if request.headers.get("Content-Type", "").split(";")[0] != "application/json":
                return Response("unsupported media type", 415)
            text = request.body.decode("utf-8")
            match = re.fullmatch(r'\{"build_date": "(\d\d)\.(\d\d)\.(\d{4})"\}', text)
            if not match:
                return Response("bad request: " + text, 400)
            day, month, year = (int(part) for part in match.groups())
            if datetime.date(year, month, day) >= self.newest:
                return Response.of_json({"update_available": False})
            base = "http://%s/files/" % request.headers["Host"]
            answer = {"update_available": True, "description": "newer firmware", "url": base + "upd_app.bin",
                      "url_old_frs": base + "upd_app_for_old_frs.bin", "version": self.options.version,
                      "critical": self.options.critical}
            return Response.of_json(answer)
        if request.method == "GET" and request.path.startswith("/files/"):
            body = FILES.get(request.path[len("/files/"):])
            if body is None:
                return Response("not found", 404)
            if self.options.cut:
                return Response(body[: len(body) // 2], 200, {"Content-Length": len(body), "Connection": "close"})
            return Response(body)
        return Response("not found", 404)


def main():
    parser = stand_server.argument_parser()
    parser.add_argument("--firmware-date", default="20240506")
    parser.add_argument("--version", type=int, default=7)
    parser.add_argument("--critical", action="store_true")
    parser.add_argument("--cut", action="store_true")
    options = parser.parse_args()
    stand_server.serve(UpdateServer(options), options)


if __name__ == "__main__":
    main()
