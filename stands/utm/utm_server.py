"""The EGAIS transport module (UTM) as the shop's workplace sees it over HTTP.

It keeps two lists of documents under links: "out", what EGAIS sent the shop (waybills,
certificates, tickets), and "in", what the shop sent. Its own answers:

    GET    /opt/out, /opt/in [?refresh=true]   the list: <A><url replyId="...">link</url>...<ver>2</ver></A>
    GET    /opt/out/<Type>/<n>                 one document as it was given
    DELETE /opt/out/<Type>/<n>, /opt/in/...    removes the link (200, no body)
    POST   /opt/in/<Type>                      multipart form data, part "xml_file": a well-formed EGAIS
                                               document of the stand's owner; answered <A><url>id</url>
                                               <sign>...</sign><ver>2</ver></A>, refused with 400 and
                                               <A><error>...</error></A>

Every XML body the stand receives (documents, cheques, what a test plants) must be well formed
as xmllint reads it; it is refused with 400 otherwise. The document inside ns:Document must be of
the posted type, and the types the stand knows must
have their required elements (refused with 400 otherwise). An act on a waybill (a type that begins
with WayBillAct) gets EGAIS's ticket on "out" under the act's identifier: Accepted when a
certificate B on "out" registers the act's WBRegId, else Rejected with the reason. An outgoing
waybill is Rejected when its consignee is the owner itself, a write-off act when its reason is not
one of EGAIS's. A QueryBarcode is answered by a ReplyBarcode on "out" under the query's identifier,
with the barcode of every stamp that the stand was told of.

    POST   /xml                                a retail cheque, part "xml_file" (Cheque.xml): every Bottle
                                               mark of 68 or 150 characters; a sale's mark must be unsold,
                                               a return's (negative price) sold. Answered <A><url>...</url>
                                               <sign>...</sign></A>, or <A><error>...</error></A> (status
                                               200, as the module answers a refused mark)

What a test plants or reads goes through /stand/:

    POST /stand/out/<Type>[?replyId=...]       a document from EGAIS; answers its link
    GET  /stand/state                          both lists as JSON
    POST /stand/refuse?mark=...                 the next cheque with this mark is refused
    GET  /stand/sold                           the marks sold, as JSON
    POST /stand/stamp?type=&rank=&number=&barcode=   a stamp that EGAIS knows

Usage: utm_server.py [--fsrar ID] (only documents of that owner are taken; any owner when absent)
"""

import datetime
import hashlib
import itertools
import os
import re
import subprocess
import sys
import uuid
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "http"))
import stand_server  # noqa: E402

BASE = "http://fsrar.ru/WEGAIS"

WRITE_OFF_REASONS = {"Пересортица", "Недостача", "Уценка", "Порча", "Потери", "Проверки",
                     "Арестованная продукция", "Иные цели", "Реализация", "Производственные потери"}

# Required elements of the documents the stand knows: (paths under the document, paths under each
# item, the item's path).
SHAPES = {
    "WayBill": (["Header/NUMBER", "Header/Date", "Header/Shipper", "Header/Consignee", "Content"],
                ["Product/AlcCode", "Quantity", "Price", "Identity"], "Content"),
    "ActWriteOff": (["Header/ActNumber", "Header/ActDate", "Header/TypeWriteOff", "Content"],
                    ["Identity", "Quantity"], "Content"),
    "QueryBarcode": (["QueryNumber", "Date", "Marks"], ["Identity", "Type", "Rank", "Number"], "Marks"),
}


def shape_of(kind):
    for prefix, shape in SHAPES.items():
        if kind == prefix or kind.startswith(prefix + "_") or kind == "ActWriteOffShop_v2" and prefix == "ActWriteOff":
            return shape
    return None


def missing_elements(document, kind):
    """The required elements that the document lacks, as paths."""
    shape = shape_of(kind)
    if not shape:
        return []
    paths, item_paths, items = shape
    missing = [path for path in paths if find(document, *path.split("/")) is None]
    container = find(document, *items.split("/"))
    for number, item in enumerate(container if container is not None else [], 1):
        missing += [f"{items}[{number}]/{path}" for path in item_paths if find(item, *path.split("/")) is None]
    return missing


def local(tag):
    return tag.rsplit("}", 1)[-1]


def find(element, *names):
    """The first descendant along the path of local names, or None."""
    for name in names:
        element = next((child for child in element if local(child.tag) == name), None) if element is not None else None
    return element


def refusal(text, status=400):
    body = f'<?xml version="1.0" encoding="UTF-8" standalone="no"?><A><error>{escape(text)}</error><ver>2</ver></A>'
    return stand_server.Response(body, status, {"Content-Type": "application/xml"})


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def lint(content):
    """What xmllint says against the document, or None when it is well formed. Every XML body the
    stand receives goes through it first, so that a document only a lenient parser reads is refused."""
    checked = subprocess.run(["xmllint", "--noout", "--nonet", "-"], input=content, capture_output=True)
    if checked.returncode == 0:
        return None
    return checked.stderr.decode("utf-8", "replace").strip() or f"xmllint: {checked.returncode}"


def parse(content):
    """The document's root, or a refusal: xmllint's verdict first, then the stand's own parser."""
    complaint = lint(content)
    if complaint:
        return None, refusal(f"Документ не является корректным XML: {complaint}")
    try:
        return ElementTree.fromstring(content), None
    except ElementTree.ParseError as error:
        return None, refusal(f"Документ не является корректным XML: {error}")


def xml_answer(body):
    return stand_server.Response(body, 200, {"Content-Type": "application/xml"})


class Utm(stand_server.Stand):
    def __init__(self, fsrar):
        self.fsrar = fsrar
        self.numbers = itertools.count(1)
        self.documents = []  # {"folder", "type", "number", "reply_id", "content"}
        self.host = None
        self.sold = []  # marks in the order sold
        self.refused = set()
        self.cheques = []
        self.stamps = {}  # (type, rank, number) -> barcode

    def link(self, document):
        return f"http://{self.host}/opt/{document['folder']}/{document['type']}/{document['number']}"

    def add(self, folder, kind, content, reply_id=None):
        document = {"folder": folder, "type": kind, "number": next(self.numbers), "reply_id": reply_id,
                    "content": content}
        self.documents.append(document)
        return document

    def locate(self, path):
        match = re.fullmatch(r"/opt/(in|out)/([A-Za-z0-9_]+)/(\d+)", path)
        if not match:
            return None
        folder, kind, number = match.group(1), match.group(2), int(match.group(3))
        return next((d for d in self.documents
                     if (d["folder"], d["type"], d["number"]) == (folder, kind, number)), None)

    def handle(self, request):
        self.host = request.headers.get("Host")
        path, query = request.path, request.query()
        if path.startswith("/stand/"):
            return self.control(request, path, query)
        if request.method == "GET" and path in ("/opt/out", "/opt/in"):
            if set(query) - {"refresh"}:
                return refusal("Неизвестный параметр запроса")
            return self.listing(path[len("/opt/"):])
        if request.method == "GET":
            document = self.locate(path)
            return xml_answer(document["content"]) if document else refusal("Документ не найден", 404)
        if request.method == "DELETE":
            document = self.locate(path)
            if not document:
                return refusal("Документ не найден", 404)
            self.documents.remove(document)
            return stand_server.Response(b"", 200)
        if request.method == "POST" and path == "/xml":
            return self.cheque(request)
        if request.method == "POST" and re.fullmatch(r"/opt/in/[A-Za-z0-9_]+", path):
            return self.upload(request, path[len("/opt/in/"):])
        return refusal("Неизвестный ресурс", 404)

    def listing(self, folder):
        lines = ['<?xml version="1.0" encoding="UTF-8" standalone="no"?>', "<A>"]
        for document in self.documents:
            if document["folder"] != folder:
                continue
            reply = f' replyId="{document["reply_id"]}"' if document["reply_id"] else ""
            lines.append(f'<url{reply} timestamp="{datetime.datetime.now().isoformat()}">{self.link(document)}</url>')
        lines += ["<ver>2</ver>", "</A>"]
        return xml_answer("\n".join(lines))

    def part(self, request, filename):
        """The content of the form's part xml_file, or a refusal."""
        boundary = re.search(r"boundary=([^;\s]+)", request.headers.get("Content-Type", ""))
        if not request.headers.get("Content-Type", "").startswith("multipart/form-data") or not boundary:
            return None, refusal("Ожидается multipart/form-data")
        opening = b"--" + boundary.group(1).encode() + b"\r\n"
        closing = b"\r\n--" + boundary.group(1).encode() + b"--"
        body = request.body
        if not body.startswith(opening) or closing not in body:
            return None, refusal("Неверная граница составного запроса")
        head, separator, content = body[len(opening):body.index(closing)].partition(b"\r\n\r\n")
        if not separator or b'form-data; name="xml_file"' not in head or filename.encode() not in head:
            return None, refusal("Не найдена часть xml_file")
        return content, None

    def cheque(self, request):
        content, refused = self.part(request, 'filename="Cheque.xml"')
        if refused:
            return refused
        root, refused = parse(content)
        if refused:
            return refused
        missing = [name for name in ("inn", "address", "name", "kassa", "shift", "number", "datetime")
                   if name not in root.attrib]
        if root.tag != "Cheque" or missing:
            return refusal(f"Неверный чек: нет атрибутов {missing}")
        bottles = [b for b in root if b.tag == "Bottle"]
        errors = []
        for bottle in bottles:
            mark, price = bottle.get("barcode", ""), bottle.get("price", "")
            if len(mark) not in (68, 150):
                errors.append(f"Неверная длина марки {mark}")
            elif mark in self.refused:
                self.refused.discard(mark)
                errors.append(f"Марка [{mark}]. не прошла проверку")
            elif not price.startswith("-") and mark in self.sold:
                errors.append(f"Марка {mark} уже продана")
            elif price.startswith("-") and mark not in self.sold:
                errors.append(f"Марка {mark} не продавалась")
        if errors:
            return xml_answer('<?xml version="1.0" encoding="UTF-8" standalone="no"?><A><error>'
                              + escape("; ".join(errors)) + "</error><ver>1</ver></A>")
        for bottle in bottles:
            mark = bottle.get("barcode")
            if bottle.get("price", "").startswith("-"):
                self.sold.remove(mark)
            else:
                self.sold.append(mark)
        identifier = str(uuid.uuid4())
        self.cheques.append(root.attrib)
        sign = hashlib.sha256(content).hexdigest().upper() * 4
        url = f"https://check.egais.ru?id={identifier}&amp;dt={root.get('datetime')}&amp;cn={escape(root.get('kassa'))}"
        return xml_answer(f'<?xml version="1.0" encoding="UTF-8" standalone="no"?><A><url>{url}</url>'
                          f"<sign>{sign}</sign><ver>1</ver></A>")

    def upload(self, request, kind):
        boundary = re.search(r"boundary=([^;\s]+)", request.headers.get("Content-Type", ""))
        if not request.headers.get("Content-Type", "").startswith("multipart/form-data") or not boundary:
            return refusal("Ожидается multipart/form-data")
        opening = b"--" + boundary.group(1).encode() + b"\r\n"
        closing = b"\r\n--" + boundary.group(1).encode() + b"--"
        body = request.body
        if not body.startswith(opening) or closing not in body:
            return refusal("Неверная граница составного запроса")
        part = body[len(opening):body.index(closing)]
        head, separator, content = part.partition(b"\r\n\r\n")
        if not separator or b'form-data; name="xml_file"' not in head:
            return refusal("Не найдена часть xml_file")
        root, refused = parse(content)
        if refused:
            return refused
        owner = find(root, "Owner", "FSRAR_ID")
        if local(root.tag) != "Documents" or owner is None or not (owner.text or "").strip():
            return refusal("Не указан владелец документа (FSRAR_ID)")
        if self.fsrar and owner.text.strip() != self.fsrar:
            return refusal(f"Документ другого владельца: {owner.text.strip()}")
        document = find(root, "Document")
        body = next(iter(document), None) if document is not None else None
        if body is None or local(body.tag) != kind:
            found = local(body.tag) if body is not None else "нет"
            return refusal(f"Документ {found} не соответствует ресурсу {kind}")
        missing = missing_elements(body, kind)
        if missing:
            return refusal("Документ не соответствует схеме: нет " + ", ".join(missing))
        transport_id = str(uuid.uuid4())
        self.add("in", kind, content, transport_id)
        if kind.startswith("WayBillAct"):
            self.ticket(root, kind, transport_id)
        elif kind.startswith("WayBill"):
            consignee = next((e for e in find(body, "Header", "Consignee").iter() if local(e.tag) == "ClientRegId"), None)
            own = consignee is not None and (consignee.text or "").strip() == owner.text.strip()
            self.conclusion(owner.text.strip(), kind, transport_id, "", not own,
                            "Получатель накладной совпадает с отправителем" if own else "Документ успешно принят")
        elif kind.startswith("ActWriteOff"):
            reason = find(body, "Header", "TypeWriteOff").text or ""
            known = reason in WRITE_OFF_REASONS
            self.conclusion(owner.text.strip(), kind, transport_id, "", known,
                            "Документ успешно принят" if known else f"Неизвестное основание списания: {reason}")
        elif kind == "QueryBarcode":
            self.reply_barcode(owner.text.strip(), body, transport_id)
        sign = hashlib.sha256(content).hexdigest().upper() * 2
        return xml_answer('<?xml version="1.0" encoding="UTF-8" standalone="no"?>'
                          f"<A><url>{transport_id}</url><sign>{sign}</sign><ver>2</ver></A>")

    def registered(self, wb_reg_id):
        for document in self.documents:
            if document["folder"] == "out" and document["type"] in ("FORMBREGINFO", "FORM2REGINFO"):
                try:
                    root = ElementTree.fromstring(document["content"])
                except ElementTree.ParseError:
                    continue
                if any(local(e.tag) == "WBRegId" and (e.text or "").strip() == wb_reg_id for e in root.iter()):
                    return True
        return False

    def ticket(self, act, kind, transport_id):
        wb_reg_id = next(((e.text or "").strip() for e in act.iter() if local(e.tag) == "WBRegId"), "")
        accepted = bool(wb_reg_id) and self.registered(wb_reg_id)
        comment = (f"Документ успешно принят: {wb_reg_id}" if accepted
                   else f"Накладная {wb_reg_id} не зарегистрирована в ЕГАИС")
        self.conclusion(find(act, "Owner", "FSRAR_ID").text.strip(), kind, transport_id, wb_reg_id, accepted, comment)

    def conclusion(self, owner, kind, transport_id, reg_id, accepted, comment):
        now = datetime.datetime.now().replace(microsecond=0).isoformat()
        ticket = f"""<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<ns:Documents xmlns:ns="{BASE}/WB_DOC_SINGLE_01" xmlns:tc="{BASE}/Ticket" Version="1.0">
<ns:Owner><ns:FSRAR_ID>{owner}</ns:FSRAR_ID></ns:Owner>
<ns:Document><ns:Ticket>
<tc:TicketDate>{now}</tc:TicketDate>
<tc:Identity></tc:Identity>
<tc:DocId>{uuid.uuid4()}</tc:DocId>
<tc:TransportId>{transport_id}</tc:TransportId>
<tc:RegID>{escape(reg_id)}</tc:RegID>
<tc:DocType>{kind}</tc:DocType>
<tc:Result><tc:Conclusion>{"Accepted" if accepted else "Rejected"}</tc:Conclusion>
<tc:ConclusionDate>{now}</tc:ConclusionDate><tc:Comments>{escape(comment)}</tc:Comments></tc:Result>
</ns:Ticket></ns:Document></ns:Documents>"""
        self.add("out", "Ticket", ticket.encode(), transport_id)

    def reply_barcode(self, owner, query, transport_id):
        lines = []
        for mark in find(query, "Marks"):
            key = tuple((find(mark, name).text or "").strip() for name in ("Type", "Rank", "Number"))
            barcode = self.stamps.get(key)
            lines.append(f"<rbc:Mark><rbc:Identity>{escape(find(mark, 'Identity').text or '')}</rbc:Identity>"
                         f"<rbc:Type>{escape(key[0])}</rbc:Type><rbc:Rank>{escape(key[1])}</rbc:Rank>"
                         f"<rbc:Number>{escape(key[2])}</rbc:Number>"
                         + (f"<rbc:Barcode>{escape(barcode)}</rbc:Barcode>" if barcode else "") + "</rbc:Mark>")
        reply = f"""<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<ns:Documents xmlns:ns="{BASE}/WB_DOC_SINGLE_01" xmlns:rbc="{BASE}/ReplyBarcode" Version="1.0">
<ns:Owner><ns:FSRAR_ID>{owner}</ns:FSRAR_ID></ns:Owner>
<ns:Document><ns:ReplyBarcode>
<rbc:QueryNumber>{escape(find(query, "QueryNumber").text or "")}</rbc:QueryNumber>
<rbc:Date>{escape(find(query, "Date").text or "")}</rbc:Date>
<rbc:Marks>{"".join(lines)}</rbc:Marks>
</ns:ReplyBarcode></ns:Document></ns:Documents>"""
        self.add("out", "ReplyBarcode", reply.encode(), transport_id)

    def control(self, request, path, query):
        match = re.fullmatch(r"/stand/out/([A-Za-z0-9_]+)", path)
        if request.method == "POST" and match:
            _, refused = parse(request.body)
            if refused:
                return refused
            return stand_server.Response(self.link(self.add("out", match.group(1), request.body,
                                                            query.get("replyId"))))
        if request.method == "POST" and path == "/stand/stamp":
            self.stamps[(query["type"], query["rank"], query["number"])] = query["barcode"]
            return stand_server.Response("")
        if request.method == "POST" and path == "/stand/refuse":
            self.refused.add(query["mark"])
            return stand_server.Response("")
        if request.method == "GET" and path == "/stand/sold":
            return stand_server.Response.of_json(self.sold)
        if request.method == "GET" and path == "/stand/state":
            return stand_server.Response.of_json([
                {"folder": d["folder"], "type": d["type"], "link": self.link(d), "replyId": d["reply_id"],
                 "content": d["content"].decode("utf-8", "replace")} for d in self.documents])
        return refusal("Неизвестная команда стенда", 404)


if __name__ == "__main__":
    parser = stand_server.argument_parser()
    parser.add_argument("--fsrar", help="the owner whose documents the module takes")
    options = parser.parse_args()
    stand_server.serve(Utm(options.fsrar), options)
