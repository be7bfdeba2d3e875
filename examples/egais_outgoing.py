"""Outgoing EGAIS documents and queries through the cashier component, as the configuration drives them.

Starts the UTM stand and, through tillhost and the component: sends a write-off act through the
sending procedure and reads EGAIS's ticket on it, has a write-off with a reason EGAIS does not know
rejected, sends a query for excise stamps and reads EGAIS's reply, asks for a product by its EGAIS
code and picks the links of that request out of the UTM's link file, and has a document of another
owner refused.

Usage: examples/egais_outgoing.py [BUILD]   (BUILD is the build folder, "build" by default, or an
installed tree, whose share/tillon/ holds this file)
"""

import json
import os
import subprocess
import sys
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from egais_exchange import BUILD, ROOT, Host  # noqa: E402


def structure(host, name, values):
    host.call("1c", "NewObject", "структура", name_as=name)
    for key, value in values:
        host.call(name, "Вставить", key, value)


def table(host, name, columns, rows):
    host.call("1c", "NewObject", "таблицазначений", name_as=name)
    host.get(name, "Колонки", name + "_columns")
    for column in columns:
        host.call(name + "_columns", "Добавить", column)
    for number, values in enumerate(rows):
        host.call(name, "Добавить", name_as=f"{name}_{number}")
        for column, value in zip(columns, values):
            host.send({"on": f"{name}_{number}", "set": column, "value": value})


def main():
    utm = subprocess.Popen([sys.executable, os.path.join(ROOT, "stands", "utm", "utm_server.py"), "--fsrar",
                            "030000000001"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    port = int(utm.stdout.readline())
    host_name = "127.0.0.1"
    stamp = "type=005&rank=100&number=000000001&barcode=22N00000XOPEO7E6GVA49AW30101012004"
    urllib.request.urlopen(urllib.request.Request(f"http://{host_name}:{port}/stand/stamp?{stamp}", b""))

    host = Host()
    host.send({"attach": "AddIn.Tallix", "as": "till"})
    host.call("till", "инициализация")

    def send(kind, document, name):
        structure(host, name + "_parameters", [("ДокументСсылка", {"object": document})])
        structure(host, name + "_request", [("Хост", host_name), ("Порт", port), ("FSRAR_ID", "030000000001"),
                                            ("ТипЗапроса", kind),
                                            ("СтруктураПараметрыЗапроса", {"object": name + "_parameters"}),
                                            ("КаталогХраненияФайлов", "")])
        host.call("till", "егс_передатьданные_в_егаис", {"object": name + "_request"}, name_as=name)
        return host.get(name, "Выполнено"), host.get(name, "КодОшибки"), host.get(name, "ОписаниеОшибки")

    def ticket(name):
        request_id = host.get(name, "ПолеURLПодписиУТМ")
        host.call("till", "егс_проверитьподтверждениеактасостороныегаис", request_id, host_name, port,
                  name_as=name + "_ticket")
        return host.get(name + "_ticket", "Результат"), host.get(name + "_ticket", "КомментарийРезультата")

    table(host, "goods", ["Количество", "НомерСтроки", "ИдентификаторПозицииВнутриНакладной", "Цена",
                          "РазделБРегистрационныйНомер"], [[2, 1, "1", 150, "FB-000000001"]])
    table(host, "marks", ["ИдентификаторПозицииВнутриНакладной", "АкцизнаяМарка"],
          [["1", "22N00000XOPEO7E6GVA49AW30101012004"]])
    for reason, name in (("Реализация", "act"), ("Разбито", "unknown_reason")):
        structure(host, name + "_document", [
            ("Номер", "СП-1"), ("Дата", "2024-03-05T10:00:00"), ("ТипДокумента", 15), ("ТорговыйЗалЕГАИС", False),
            ("FSRAR_ID", "030000000001"), ("ИдентификаторНакладной", ""), ("ОснованиеСписания", reason),
            ("ТоварыЕГАИС", {"object": "goods"}), ("АкцизныеМарки", {"object": "marks"})])
        print(f"write-off ({reason}) sent:", send("ЗапросСписаниеТовара", name + "_document", name))
        print("   ticket:", ticket(name))

    table(host, "stamps", ["НомерСтроки", "КодТипаМарки", "Серия", "Номер"],
          [[1, 5, "100", "000000001"], [2, 5, "100", "000000002"]])
    structure(host, "query_parameters", [("ДатаДокумента", "2024-03-05T10:00:00"), ("НомерДокумента", "З-1"),
                                         ("АкцизныеМарки", {"object": "stamps"})])
    structure(host, "query", [("Хост", host_name), ("Порт", port), ("FSRAR_ID", "030000000001"),
                              ("ТипЗапроса", "ЗапросАкцизныхМарок"),
                              ("СтруктураПараметрыЗапроса", {"object": "query_parameters"}),
                              ("КаталогХраненияФайлов", "")])
    host.call("till", "егс_передатьданные_в_егаис", {"object": "query"}, name_as="queried")
    query_id = host.get("queried", "ПолеURLПодписиУТМ")
    print("stamp query sent:", host.get("queried", "Выполнено"), query_id)
    host.call("1c", "NewObject", "списокзначений", name_as="filter")
    host.call("filter", "Добавить", "out/ReplyBarcode/")
    host.call("till", "егс_получитьфайлизутм_по_идентификатору", query_id, host_name, port, True, "opt/out",
              {"object": "filter"}, "ReplyBarcode", "", name_as="fetched")
    reply_file = host.get("fetched", "ПолноеИмяПолученногоСУТМФайла")
    host.call("till", "егс_разобратьфайлакцизныхмарок", reply_file, name_as="reply")
    host.get("reply", "ТаблАкцизныеМарки", "reply_stamps")
    print("stamp reply:", host.get("reply", "Выполнено"), "stamps known:", host.call("reply_stamps", "Количество"))
    host.call("reply_stamps", "Получить", 0, name_as="known")
    print("  ", [host.get("known", key) for key in ("КодТипаМарки", "Серия", "Номер", "АкцизнаяМарка")])

    structure(host, "settings", [("Хост", host_name), ("Порт", port), ("FSRAR_ID", "030000000001")])
    host.call("till", "егс_отправитьзапросегаис_товарпокодуегаис_v2", {"object": "settings"},
              " 0000000000012345678 ", name_as="product_query")
    product_id = host.get("product_query", "ИдЗапроса")
    print("product query:", host.get("product_query", "Выполнено"), product_id)
    host.call("till", "егс_получитьфайлссылок_с_утм", "opt/in", "UTM_Links.xml", "", host_name, port,
              name_as="listed")
    host.call("till", "егс_обработатьфайлссылок_с_утм_и_получитьссылкипоид", host.get("listed", "ПутьКФайлуСсылок"),
              product_id, name_as="links")
    host.get("links", "Ссылки", "link_list")
    host.call("link_list", "Получить", 0, name_as="first_link")
    print("   its link:", host.get("first_link", "Значение"))

    host.call("act_document", "Вставить", "FSRAR_ID", "030000000999")
    print("write-off of another owner:", send("ЗапросСписаниеТовара", "act_document", "refused"))
    state = json.loads(urllib.request.urlopen(f"http://{host_name}:{port}/stand/state").read())
    print("on the UTM:", [(d["folder"], d["type"]) for d in state])
    host.process.stdin.close()
    host.process.wait()
    utm.stdin.close()
    utm.wait()


if __name__ == "__main__":
    main()
