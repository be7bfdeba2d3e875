"""The server of http_test.cpp: each path is one way to answer, and /seen lists the requests so far."""

from stand_server import DROP, HANG, Response, Stand, serve


class Peer(Stand):
    def __init__(self):
        self.seen = []

    def handle(self, request):
        if request.path == "/seen":
            return Response(",".join(self.seen))
        self.seen.append(f"{request.method} {request.target}")
        echoed = {f"Got-{name}": value for name, value in request.headers.items()}
        return {
            "/echo": Response(request.body, headers=echoed),
            "/client": Response(request.client_name or ""),
            "/moved": Response("moved", 302, {"Location": "/echo", "Set-Cookie": "visit=1"}),
            "/drop": DROP,
            "/hang": HANG,
        }.get(request.path, Response("no such page", 404))


serve(Peer())
