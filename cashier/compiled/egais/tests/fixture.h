// The EGAIS procedures against the 1C stand: a shop in automatic-test mode whose configuration has
// loaded its EGAIS logic module, and the UTM stand behind it when a test starts one.
#pragma once

#include <memory>

#include "cashier/compiled/egais/egais.h"
#include "cashier/runtime/module_variables.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/testing.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {

inline constexpr char kEgaisShop[] = R"({
  "metadata": {"name": "Тиллон5", "version": "5.1.7.19"},
  "settings": {},
  "session": {"linux": true, "режимавтоматическоготестирования": true, "режимотладки": false},
  "egais": {}
})";

class EgaisTest : public testing::Test {
 protected:
  explicit EgaisTest(const char* shop = kEgaisShop) : stand_(onec::Stand::FromJson(shop)) {
    SetConnection(Value(Variant(stand_->Connection())));
  }
  ~EgaisTest() override {
    ClearModuleVariants();
    SetConnection({});
  }

  // The event-log entries: "ЕГАИС:<name>: [code] text".
  QStringList Journal() const {
    QStringList entries;
    for (const QString& message : stand_->Messages()) {
      if (message.startsWith(u"Журнал: Ошибка: ")) entries << message.mid(16);
    }
    return entries;
  }
  // The requests that reached the logic module: "GET host:port/resource".
  QStringList Requests() const {
    QStringList requests;
    for (const QString& message : stand_->Messages()) {
      if (message.startsWith(u"УТМ: ")) requests << message.mid(5);
    }
    return requests;
  }
  // The exchange directory, where the stand's temporary files go.
  static QString Exchange() { return TempFolder() + u"/EGAIS/"; }
  static QString Write(const QString& name, const QString& text) {
    MakeFolders(Exchange());
    ReplaceFile(Exchange() + name, text.toUtf8());
    return Exchange() + name;
  }

  static bool Done(const Value& result) { return result.Get(u"Выполнено").ToBool(); }
  static int Code(const Value& result) { return result.Get(u"КодОшибки").To<int32_t>(); }
  static QString Text(const Value& result) { return result.Get(u"ОписаниеОшибки").ToText(); }
  // The keys of a structure in order.
  static QStringList Keys(const Value& structure) {
    QStringList keys;
    for (const Variant& item : structure) keys << item.Get(u"Ключ").ToText();
    return keys;
  }
  // The values of a value list, or of one column of a table.
  static QStringList Items(const Value& collection, QStringView column = u"Значение") {
    QStringList items;
    for (const Variant& item : collection) items << item.Get(column).ToText();
    return items;
  }
  static Value List(const QStringList& items) {
    const Value list = NewObject(u"списокзначений");
    for (const QString& item : items) list.Call(u"добавить", item);
    return list;
  }

  std::shared_ptr<onec::Stand> stand_;
};

// The UTM stand, and what the procedures need to reach it.
class UtmStand {
 public:
  UtmStand() : peer_(u"stands/utm/utm_server.py"_s, {u"--fsrar"_s, u"030000000001"_s}) {}
  QString Host() const { return u"127.0.0.1"_s; }
  int32_t Port() const { return peer_.Port(); }
  // Plants a document that EGAIS sent the shop; answers its link.
  QString Plant(const QString& type, const QString& xml, const QString& reply_id = {}) {
    return QString::fromUtf8(
        Send("POST", u"/stand/out/" + type + (reply_id.isEmpty() ? QString() : u"?replyId=" + reply_id),
             xml.toUtf8()));
  }
  // Tells the stand a stamp that EGAIS knows.
  void Stamp(const QString& type, const QString& rank, const QString& number, const QString& barcode) {
    Send("POST",
         u"/stand/stamp?type=" + type + u"&rank=" + rank + u"&number=" + number + u"&barcode=" + barcode, {});
  }
  // The documents the stand keeps, as JSON.
  QByteArray State() { return Send("GET", u"/stand/state"_s, {}); }

 private:
  QByteArray Send(const QByteArray& method, const QString& path, const QByteArray& body);

  PythonPeer peer_;
};

}  // namespace tillon::cashier
