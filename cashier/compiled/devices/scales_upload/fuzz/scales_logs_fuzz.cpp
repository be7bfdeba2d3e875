// Any bytes as a loader's log after an upload of one goods item: the first byte picks the Aclas
// daily log, Digi's "sclogo.csv" or the Mettler Toledo library's "log.txt", the rest is the log in
// code page 1251. An upload is reported done only where the log holds a record with status 0, and
// the Toledo analysis answers false (transferred) only for a line of the scale's number that says
// so.
#include <QRegularExpression>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cashier/compiled/devices/scales_upload/label_scales.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "stands/onec/stand.h"

namespace {

using namespace tillon;
using namespace tillon::cashier;
using namespace Qt::StringLiterals;

// Ends with a slash, so file names are appended to it directly.
QString Folder() { return TempFolder() + u"/scales/"; }

// Builds the platform's structure from key and value pairs, the form in which the uploads take
// their settings and data.
Value Structure(std::initializer_list<std::pair<QString, Value>> items) {
  const Value structure = NewObject(u"Структура");
  for (const auto& [key, value] : items) structure.Call(u"Вставить", key, value);
  return structure;
}

// One weighed item with code 1 and PLU 1, enough for the uploads to get past their checks for
// empty goods and reach the log. The structure carries no table of messages.
Value OneGoodsItem() {
  const Value table = NewObject(u"ТаблицаЗначений");
  const QStringList columns = {u"Код"_s,
                               u"PLU"_s,
                               u"Наименование"_s,
                               u"Цена"_s,
                               u"СрокХранения"_s,
                               u"Тара"_s,
                               u"ВесовойТовар"_s,
                               u"Секция"_s,
                               u"ПечатьРостест"_s,
                               u"НомерЗнакаРостеста"_s,
                               u"КодРостеста"_s,
                               u"ДатаРеализации"_s,
                               u"ДатаПроизводства"_s,
                               u"ЭтоГруппа"_s,
                               u"КодГруппы1Уровень"_s,
                               u"КодГруппы2Уровень"_s,
                               u"КодГруппы3Уровень"_s,
                               u"КодГруппы4Уровень"_s};
  // The columns must exist before the row's values are set by name.
  for (const QString& column : columns) table.Get(u"Колонки").Call(u"Добавить", column);
  const Value row = table.Call(u"Добавить");
  row.Set(u"Код", 1);
  row.Set(u"PLU", 1);
  row.Set(u"Наименование", u"Товар"_s);
  row.Set(u"Цена", 100_cur);
  row.Set(u"СрокХранения", 0);
  row.Set(u"Тара", Currency());
  row.Set(u"ВесовойТовар", true);
  row.Set(u"Секция", 0);
  row.Set(u"ПечатьРостест", false);
  row.Set(u"НомерЗнакаРостеста", 0);
  row.Set(u"КодРостеста", QString());
  row.Set(u"ДатаРеализации", DateTime::Make(100, 1, 1));
  row.Set(u"ДатаПроизводства", DateTime::Make(100, 1, 1));
  row.Set(u"ЭтоГруппа", false);
  for (const QStringView level :
       {u"КодГруппы1Уровень", u"КодГруппы2Уровень", u"КодГруппы3Уровень", u"КодГруппы4Уровень"})
    row.Set(level, 0);
  return Structure({{u"ТаблицаТоваров"_s, table}});
}

// Whether some record of Digi's log carries the status 0 in its fourth field.
bool DigiLogSaysLoaded(const QString& log) {
  // Splitting at either character makes empty lines out of a CR LF pair; they have fewer than five
  // fields and drop out below.
  for (const QString& line : log.split(QRegularExpression(u"[\r\n]"_s))) {
    const QStringList fields = line.split(u',');
    bool number = false;
    if (fields.size() >= 5 && fields[3].trimmed().toDouble(&number) == 0 && number) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the case, so an empty input has nothing to run.
  if (size == 0) return 0;
  // The waits move this clock instead of taking real time. Its day has to agree with the name of
  // the daily log written for Aclas below, or that log would not be the one for today.
  ManualClock clock(DateTime::Make(2024, 3, 5, 10, 0, 0), ManualClock::Sleepers::kAllMoveTime);
  const std::shared_ptr<onec::Stand> stand = onec::Stand::FromJson(
      R"({"metadata": {"name": "Касса", "version": "5.1.7.19"}, "session": {"linux": true}})");
  SetConnection(Value(stand->Connection()));
  // Each input starts from an empty folder, so that no goods file or log of an earlier input can
  // influence the result.
  HeldFolder::Open(TempFolder()).RemoveTree(u"scales");
  MakeFolders(Folder() + u"log");
  // The log begins after the choosing byte; an input of one byte gives an empty log.
  const QByteArray log(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  // One byte carries both choices: 0x10 is 16, whose remainder by 3 is 1, so it runs Digi with
  // waiting, while 0x01 runs Digi without it.
  const bool keep_waiting = (data[0] & 0x10) != 0;
  // Asked whether to wait on, the cashier waits twice and then gives up.
  stand->AnswerNext(u"Да"_s);
  stand->AnswerNext(u"Да"_s);
  stand->AnswerNext(u"Нет"_s);
  QString error;
  // An Error raised by an upload is an accepted outcome for a damaged log. The abort calls below
  // are not exceptions, so the handler cannot swallow them.
  try {
    switch (data[0] % 3) {
      case 0: {
        ReplaceFile(Folder() + u"log/5-3-2024.log", log);
        const Value settings = Structure({{u"Наименование"_s, u"Весы 2"_s},
                                          {u"РаботатьАвтономно"_s, true},
                                          {u"Разделитель"_s, u"\t"_s},
                                          {u"ВремяОжидания"_s, 1},
                                          {u"ОжиданиеЗагрузки"_s, keep_waiting},
                                          {u"ПутьФайлаТоваров"_s, Folder() + u"plu.txt"},
                                          {u"ПутьКЛогФайлу"_s, Folder() + u"log"},
                                          {u"IPАдрес"_s, u"192.168.0.12"_s}});
        // Looks only for the word of the status, not its value: a log without it must not lead to
        // a reported success.
        if (рэв_загрузкавесовaclas_бул(Value(), settings, OneGoodsItem(), error) && !log.contains("Status="))
          std::abort();  // reported loaded with no status in the log
        break;
      }
      case 1: {
        ReplaceFile(Folder() + u"log/sclogo.csv", log);
        const Value settings = Structure({{u"Наименование"_s, u"Весы 5"_s},
                                          {u"ВремяОжидания"_s, 1},
                                          {u"ОжиданиеЗагрузки"_s, keep_waiting},
                                          {u"ВесовыеШтрихкодыЧислоЗнаковКода"_s, 4},
                                          {u"ВесовыеШтрихкодыКод"_s, u" 22 "_s},
                                          {u"ПутьФайлаТоваров"_s, Folder() + u"sm.txt"},
                                          {u"IPАдрес"_s, u"10.1.2.34"_s},
                                          {u"ПутьКЛогФайлу"_s, Folder() + u"log/"}});
        // The log is decoded from the same code page before the comparison, so both sides judge
        // the same text.
        if (рэв_загрузкавесовdigi_бул(Value(), settings, OneGoodsItem(), error) &&
            !DigiLogSaysLoaded(FromAnsi(log)))
          std::abort();  // reported loaded where no record says status 0
        break;
      }
      default:
        ReplaceFile(Folder() + u"log/log.txt", log);
        // The meaning is turned round here: false says transferred, so false without the success
        // phrase anywhere in the log is the contradiction.
        if (!рэв_анализлогавесовтоледо_бул(u"Весы 3"_s, u"7"_s, Folder() + u"log/", true, {}) &&
            !FromAnsi(log).contains(u"Передача OK!"))
          std::abort();
        break;
    }
  } catch (const Error&) {
  }
  // Reached after a caught Error as well, so the stand's connection is not left set for the next
  // input.
  SetConnection({});
  return 0;
}
