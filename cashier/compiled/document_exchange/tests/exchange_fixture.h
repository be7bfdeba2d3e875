// A 1C stand with the configuration's settings of the document exchange, attached as the component's
// connection for one test.
#pragma once

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include "cashier/compiled/document_exchange/exchange.h"
#include "platform/testing/testing.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {

using Json = nlohmann::ordered_json;

class ExchangeTest : public testing::Test {
 protected:
  // `settings` and `exchange` go over the defaults of the shop file.
  void Attach(const Json& settings = Json::object(), const Json& exchange = Json::object(),
              const Json& session = Json::object()) {
    Json shop = {{"metadata", {{"name", "Касса"}, {"version", "5.1.7.19"}}},
                 {"settings",
                  {{"КаталогВнешнихКомпонент", TestPath(u"addins/"_s).toStdString()},
                   {"типведениялогаэдо", 0},
                   {"контролькмгисмт_использоватьтокен", false},
                   {"контролькмгисмт_токен", ""},
                   {"путьклогамэдо", ""}}},
                 {"session", {{"режимотладки", false}, {"linux", true}}},
                 {"user", {{"Код", "7"}, {"Наименование", "Кассир"}}},
                 {"exchange", exchange.is_object() ? exchange : Json::object()}};
    if (settings.is_object()) shop["settings"].update(settings);
    if (session.is_object()) shop["session"].update(session);
    stand_ = onec::Stand::FromJson(QByteArray::fromStdString(shop.dump()));
    SetConnection(Value(stand_->Connection()));
    edofunctions_initglobalvar();
  }
  ~ExchangeTest() override { SetConnection({}); }

  // A value of the result correspondence.
  static Value At(const Value& result, const QString& key) { return result.Call(u"Получить", key); }
  // Its keys in order.
  static QStringList Keys(const Value& map) {
    QStringList keys;
    for (const Value item : map) keys << GenString(item.Get(u"Ключ"));
    return keys;
  }
  // The lines of today's exchange log, without their time stamps.
  static QStringList LogLines(const QString& folder);

  std::shared_ptr<onec::Stand> stand_;
};

inline QStringList ExchangeTest::LogLines(const QString& folder) {
  QStringList lines;
  const QDir dir(folder);
  for (const QString& name : dir.entryList({u"log_*.txt"_s}, QDir::Files)) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.mid(3);
    for (const QString& line : QString::fromUtf8(bytes).split(u"\r\n"_s, Qt::SkipEmptyParts)) {
      const qsizetype tab = line.indexOf(u'\t');
      lines << (tab < 0 ? u"  "_s + line : line.mid(tab + 1));
    }
  }
  return lines;
}

}  // namespace tillon::cashier
