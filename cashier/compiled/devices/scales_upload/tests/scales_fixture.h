// What the tests of the scale kinds share: the configuration's stand with a clock that the pauses
// move, and the goods, message and settings values that the configuration hands in.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cashier/compiled/devices/scales_upload/label_scales.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"
#include "stands/label_scales/drivers.h"
#include "stands/label_scales/loaders.h"
#include "stands/onec/overrides.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {

// A goods row as the configuration's goods table holds it.
struct Goods {
  // The defaults make a row that loads as it stands: a price above zero, weighed goods, not a
  // group. Tests name only the fields they care about. Designated initializers must follow the
  // order of declaration, so moving a field here can stop tests from compiling.
  int код = 1;
  int plu = 1;
  QString наименование = u"Товар"_s;
  Currency цена = 100_cur;
  int срокхранения = 0;
  Currency тара = Currency();
  bool весовойтовар = true;
  int секция = 0;
  bool печатьростест = false;
  int номерзнакаростеста = 0;
  QString кодростеста;
  DateTime датареализации = DateTime::Make(100, 1, 1);
  DateTime датапроизводства = DateTime::Make(100, 1, 1);
  bool этогруппа = false;
  // Fills the first group level only; GoodsTable sets the other three to 0.
  int группа = 0;
};

// One message text for goods. код is matched with the goods code, not with the PLU, and номер is
// the message's own number.
struct Message {
  int код;
  int номер;
  QString текст;
};

// The base of the tests for each scale kind. The connection is shared state outside the object:
// the constructor sets it, and a derived class that replaces stand_ must set it again.
class ScalesUploadTest : public testing::Test {
 protected:
  // Members are built before this body runs, so the clock and the stand already exist when the
  // connection is set.
  ScalesUploadTest() {
    SetConnection(Value(stand_->Connection()));
    // The folder is emptied before a test and not after it, so files of an earlier run cannot
    // satisfy a check and those of the last test stay on disk to be looked at.
    QDir(Folder()).removeRecursively();
    QDir().mkpath(Folder());
  }
  // Drops the connection so that the next test cannot reach this test's stand through it.
  ~ScalesUploadTest() override { SetConnection({}); }

  // Ends with a slash because Path simply appends the name. A subfolder may be part of the name,
  // but nothing here creates it.
  static QString Folder() { return TempFolder() + u"/scales/"; }
  static QString Path(const QString& name) { return Folder() + name; }

  static Value Table(const QStringList& columns) {
    const Value table = NewObject(u"ТаблицаЗначений");
    for (const QString& column : columns) table.Get(u"Колонки").Call(u"Добавить", column);
    return table;
  }
  // Cells are set by column name, so a new field of Goods needs both a column in this list and a
  // Set below.
  static Value GoodsTable(const std::vector<Goods>& rows) {
    const Value table =
        Table({u"Код"_s, u"PLU"_s, u"Наименование"_s, u"Цена"_s, u"СрокХранения"_s, u"Тара"_s,
               u"ВесовойТовар"_s, u"Секция"_s, u"ПечатьРостест"_s, u"НомерЗнакаРостеста"_s, u"КодРостеста"_s,
               u"ДатаРеализации"_s, u"ДатаПроизводства"_s, u"ЭтоГруппа"_s, u"КодГруппы1Уровень"_s,
               u"КодГруппы2Уровень"_s, u"КодГруппы3Уровень"_s, u"КодГруппы4Уровень"_s});
    for (const Goods& goods : rows) {
      const Value row = table.Call(u"Добавить");
      row.Set(u"Код", goods.код);
      row.Set(u"PLU", goods.plu);
      row.Set(u"Наименование", goods.наименование);
      row.Set(u"Цена", goods.цена);
      row.Set(u"СрокХранения", goods.срокхранения);
      row.Set(u"Тара", goods.тара);
      row.Set(u"ВесовойТовар", goods.весовойтовар);
      row.Set(u"Секция", goods.секция);
      row.Set(u"ПечатьРостест", goods.печатьростест);
      row.Set(u"НомерЗнакаРостеста", goods.номерзнакаростеста);
      row.Set(u"КодРостеста", goods.кодростеста);
      row.Set(u"ДатаРеализации", goods.датареализации);
      row.Set(u"ДатаПроизводства", goods.датапроизводства);
      row.Set(u"ЭтоГруппа", goods.этогруппа);
      row.Set(u"КодГруппы1Уровень", goods.группа);
      for (const QStringView level : {u"КодГруппы2Уровень", u"КодГруппы3Уровень", u"КодГруппы4Уровень"})
        row.Set(level, 0);
    }
    return table;
  }
  static Value Messages(const std::vector<Message>& rows) {
    const Value table = Table({u"КодТовара"_s, u"НомерСообщения"_s, u"Сообщение"_s});
    for (const Message& message : rows) {
      const Value row = table.Call(u"Добавить");
      row.Set(u"КодТовара", message.код);
      row.Set(u"НомерСообщения", message.номер);
      row.Set(u"Сообщение", message.текст);
    }
    return table;
  }
  // A structure of the given keys and values.
  static Value Structure(std::initializer_list<std::pair<QString, Value>> items) {
    const Value structure = NewObject(u"Структура");
    for (const auto& [key, value] : items) structure.Call(u"Вставить", key, value);
    return structure;
  }
  // An empty argument leaves its key out altogether, which differs from passing a table without
  // rows. Data(Value()) is how tests say that there are no goods at all.
  static Value Data(const Value& goods, const Value& messages = Value()) {
    const Value data = NewObject(u"Структура");
    if (!goods.IsEmpty()) data.Call(u"Вставить", u"ТаблицаТоваров"_s, goods);
    if (!messages.IsEmpty()) data.Call(u"Вставить", u"ТаблицаСообщений"_s, messages);
    return data;
  }
  // A missing file gives a marker text, so a check for an empty file fails when the file was never
  // made.
  static QByteArray Bytes(const QString& path) { return TryReadFile(path).value_or("<нет файла>"); }
  static QString AnsiText(const QString& path) { return FromAnsi(Bytes(path)); }
  // Wraps a driver or an override as the value that the upload methods take. The pointer is
  // shared, so the test can go on inspecting the same object.
  static Value Object(const std::shared_ptr<Dispatch>& object) { return Value(Variant(ObjectPtr(object))); }

  // Pauses in the tested code move this clock instead of waiting. It is declared before the stand,
  // so it is destroyed after it.
  ManualClock clock_{DateTime::Make(2024, 3, 5, 10, 0, 0), ManualClock::Sleepers::kAllMoveTime};
  std::shared_ptr<onec::Stand> stand_ = onec::Stand::FromJson(
      R"({"metadata": {"name": "Касса", "version": "5.1.7.19"}, "session": {"linux": true}})");
};

}  // namespace tillon::cashier
