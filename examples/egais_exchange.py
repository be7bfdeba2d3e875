"""A waybill and its act through the cashier component, as the configuration would drive it.

Starts the UTM stand, plants a version-4 waybill and its certificate B on it, and then, through
tillhost and the component: lists the UTM's documents, fetches them by link, pairs the waybill with
its certificate, parses it into its header and goods table, sends the act of confirmation, reads
EGAIS's ticket on it, removes the act's links, and has an act of another owner refused.

Usage: examples/egais_exchange.py [BUILD]   (BUILD is the build folder, "build" by default, or an
installed tree, whose share/tillon/ holds this file)
"""

import json
import os
import subprocess
import sys
import tempfile
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))


class Host:
    """tillhost with the example shop, whose configuration has loaded its EGAIS logic module."""

    def __init__(self):
        with open(os.path.join(ROOT, "examples", "shop.json"), encoding="utf-8") as file:
            shop = json.load(file)
        shop["egais"] = {}
        self.shop = tempfile.NamedTemporaryFile("w", suffix=".json", encoding="utf-8")
        json.dump(shop, self.shop, ensure_ascii=False)
        self.shop.flush()
        self.process = subprocess.Popen([os.path.join(BUILD, "bin", "tillhost"), "--shop", self.shop.name],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def send(self, request):
        self.process.stdin.write(json.dumps(request, ensure_ascii=False) + "\n")
        self.process.stdin.flush()
        answer = json.loads(self.process.stdout.readline())
        if not answer["ok"]:
            raise RuntimeError(f"{request}: {answer['error']}")
        return answer["value"]

    def call(self, on, name, *args, name_as=None):
        request = {"on": on, "call": name, "args": list(args)}
        if name_as:
            request["as"] = name_as
        return self.send(request)

    def get(self, on, name, name_as=None):
        request = {"on": on, "get": name}
        if name_as:
            request["as"] = name_as
        return self.send(request)


def main():
    utm = subprocess.Popen([sys.executable, os.path.join(ROOT, "stands", "utm", "utm_server.py"), "--fsrar",
                            "030000000001"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    port = int(utm.stdout.readline())
    host_name = "127.0.0.1"
    for kind in ("WayBill_v4", "FORM2REGINFO"):
        with open(os.path.join(ROOT, "examples", "egais", kind + ".xml"), "rb") as document:
            request = urllib.request.Request(f"http://{host_name}:{port}/stand/out/{kind}", document.read())
            print("planted", urllib.request.urlopen(request).read().decode())

    host = Host()
    host.send({"attach": "AddIn.Tallix", "as": "till"})
    listed = host.call("till", "егс_получитьфайлссылок_с_утм", "opt/out", "UTM_Links.xml", "", host_name, port,
                       name_as="listed")
    links_file = host.get("listed", "ПутьКФайлуСсылок")
    host.call("till", "егс_обработатьфайлссылок_с_утм_и_получить_список", links_file, None, "", False,
              name_as="selected")
    host.get("selected", "СписокСсылок", "links")
    host.call("till", "егс_получитьспискиссылокнаттн_и_спрб", {"object": "links"}, name_as="sorted")
    host.get("sorted", "СписокСсылокНаТТН", "waybill_links")
    host.get("sorted", "СписокСсылокНаСпрБ", "certificate_links")
    host.call("till", "егс_получить_с_утм_файлыпоспискуссылок", {"object": "waybill_links"}, "TTN", host_name, port,
              name_as="waybills")
    host.get("waybills", "ТаблПолученныеФайлы", "waybill_files")
    host.call("till", "егс_получить_с_утм_файлыпоспискуссылок", {"object": "certificate_links"}, "FB", host_name,
              port, name_as="certificates")
    host.get("certificates", "ТаблПолученныеФайлы", "certificate_files")
    host.call("till", "егс_получитьтаблпараметровсправокб", {"object": "certificate_files"}, name_as="parameters")
    host.get("parameters", "ТаблПараметровСправокБ", "certificate_table")
    host.call("till", "егс_получитьсвязкиттн_и_спрб", {"object": "waybill_files"}, {"object": "certificate_table"},
              name_as="paired")
    host.get("paired", "ТаблСвязкиТТН_и_СпрБ", "pairs")
    host.call("pairs", "Получить", 0, name_as="pair")
    waybill_file = host.get("pair", "ПолноеИмяФайлаТТН")
    certificate_file = host.get("pair", "ПолноеИмяФайлаСправкиБ")
    print("waybill", host.get("pair", "СсылкаНаТТН"), "->", waybill_file)
    print("certificate", host.get("pair", "СсылкаНаСправкуБ"), "->", certificate_file)
    host.call("till", "егс_чтениемногоуровневогофайлаxml_в_деревозначений", waybill_file, name_as="waybill_tree")
    host.call("till", "егс_чтениемногоуровневогофайлаxml_в_деревозначений", certificate_file,
              name_as="certificate_tree")
    host.call("till", "егс_разобратьфайлттн", {"object": "waybill_tree"}, {"object": "certificate_tree"},
              os.path.basename(waybill_file), os.path.basename(certificate_file), name_as="parsed")
    print("parsed:", host.get("parsed", "Выполнено"), host.get("parsed", "ВерсияТТН"), host.get("parsed", "КодОшибки"),
          host.get("parsed", "ОписаниеОшибки"))
    host.get("parsed", "ШапкаДокумента", "header")
    for key in ("НомерТТН", "ДатаСоставленияТТН", "Грузоотправитель_НаименованиеПолное",
                "Грузополучатель_ClientRegId", "ПравоСобственностиИзменяется", "ИдентификаторНакладной_в_ЕГАИС"):
        print("  ", key, "=", host.get("header", key))
    wb_reg_id = host.get("header", "ИдентификаторНакладной_в_ЕГАИС")
    host.get("parsed", "ТаблТовары", "goods")
    print("   goods rows:", host.call("goods", "Количество"))
    host.call("goods", "Получить", 0, name_as="line")
    for key in ("НаименованиеПолное", "КодПродукцииЕГАИС", "Количество", "ЦенаЗаЕдиницуТовара",
                "РегистрационныйНомерРазделаБТекущейОтгрузки", "ПроизводительТовара_НаименованиеПолное"):
        print("  ", key, "=", host.get("line", key))
    host.get("line", "ТаблАкцизныеМарки", "marks")
    print("   marks:", host.call("marks", "ВыгрузитьКолонку", "АкцизнаяМарка", name_as="mark_list") and
          [host.call("mark_list", "Получить", i) for i in range(host.call("mark_list", "Количество"))])

    host.call("1c", "NewObject", "таблицазначений", name_as="positions")
    host.call("1c", "NewObject", "структура", name_as="extra")
    host.call("extra", "Вставить", "ПравоСобственностиИзменяется", True)
    host.call("1c", "NewObject", "структура", name_as="act")
    for key, value in (("ИдентификаторТТН", wb_reg_id), ("Хост", host_name), ("Порт", port),
                       ("FSRAR_ID", "030000000001"), ("НомерТТН", "T-15"), ("ТаблТовары", {"object": "positions"}),
                       ("ВерсияФорматаОбмена", "V4"), ("ДопДанные", {"object": "extra"})):
        host.call("act", "Вставить", key, value)
    host.call("till", "егс_оформитьактподтвержденияотказарасхождения", "Подтверждение", {"object": "act"},
              name_as="sent")
    act_id = host.get("sent", "ПолеURLПодписиАктаНаУТМ")
    print("act sent:", host.get("sent", "Выполнено"), "id", act_id, "sign",
          host.get("sent", "ПолеSignПодписиАктаНаУТМ")[:16] + "...")
    host.call("till", "егс_проверитьподтверждениеактасостороныегаис", act_id, host_name, port, name_as="ticket")
    print("ticket:", host.get("ticket", "Выполнено"), host.get("ticket", "Результат"),
          host.get("ticket", "КомментарийРезультата"), host.get("ticket", "СсылкаНаTicket"))
    host.call("till", "егс_удалитьссылкиотправкиакта_и_получениятикета_вар", act_id, host_name, port,
              name_as="removed")
    print("links removed:", host.get("removed", "Выполнено"))
    host.call("act", "Вставить", "FSRAR_ID", "030000000999")
    host.call("till", "егс_оформитьактподтвержденияотказарасхождения", "Подтверждение", {"object": "act"},
              name_as="refused")
    print("act of another owner:", host.get("refused", "Выполнено"), host.get("refused", "КодОшибки"),
          host.get("refused", "ОписаниеОшибки"))
    host.call("stand", "Journal", name_as="journal")
    state = json.loads(urllib.request.urlopen(f"http://{host_name}:{port}/stand/state").read())
    print("left on the UTM:", [(d["folder"], d["type"]) for d in state])
    host.process.stdin.close()
    host.process.wait()
    utm.stdin.close()
    utm.wait()


if __name__ == "__main__":
    main()
