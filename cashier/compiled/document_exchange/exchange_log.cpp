// The module's own daily log of the document exchange.

#include "cashier/compiled/document_exchange/exchange.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

// Finds or makes the log folder and appends time-stamped lines to one file per day. The flags are
// a single object shared by the module; the writing function does not look at them, so callers
// test them first. The folder is worked out anew for each line, so a changed setting takes effect
// with the next one.
Value DataAccess() { return AppDispatch().Get(u"тиллон5_dataaccess"); }

void MakeFolder(const QString& path) {
  try {
    AppDispatch().Call(u"создатькаталог", path);
  } catch (const Error&) {
  }
}

}  // namespace

EdoLogFlags& EdoLog() {
  static EdoLogFlags flags;
  return flags;
}

void edofunctions_initglobalvar() { EdoLog() = EdoLogFlags(); }

void УстановитьФлагиЛогаЭДО() {
  EdoLog().ВестиЛогЭДО = GenToFloat(DataAccess().Call(u"типведениялогаэдо")) > Currency(0);
  // At level 1 only the first flag is set; at level 2 both are.
  EdoLog().ВестиПодробныйЛогЭДО = GenToFloat(DataAccess().Call(u"типведениялогаэдо")) > Currency(1);
}

QString получитькаталоглогов_стр() {
  const Value global = AppDispatch();
  const Value server = global.Get(u"альтернативныефункциинасервере");
  QString folder;
  QString path = GenString(DataAccess().Call(u"путьклогамэдо"));
  if (!GenIsBlankString(path)) {
    const Value file = NewObject(u"файл", path);
    if (!GenToBoolean(file.Call(u"существует")) || !GenToBoolean(file.Call(u"этокаталог"))) {
      // A missing path, or one that names a file, becomes a folder without the extension:
      // D:\logs\edo.txt gives D:\logs\edo.
      path = GenString(file.Get(u"путь")) + GenString(file.Get(u"имябезрасширения"));
      MakeFolder(path);
    }
    folder = path;
  }
  if (GenIsBlankString(folder)) {
    folder =
        GenString(server.Call(u"адаптироватьописаниепутиподтекос",
                              GenString(DataAccess().Call(u"каталогвнешнихкомпонент")) + u"EDM_logs\\"_s));
    if (!GenToBoolean(NewObject(u"файл", folder).Call(u"существует"))) MakeFolder(folder);
  } else {
    const QString separator = GenString(server.Call(u"символразделенияпапоквпути"));
    if (GenRight(folder, 1) != separator) folder += separator;
  }
  return folder;
}

void сделатьзаписьвлог(const QString& text) {
  const Value global = AppDispatch();
  // One reading of the clock serves both the file name and the stamp, so a line written around
  // midnight carries the date of its file.
  const Value now = global.Call(u"текущаядата");
  const QString file = получитькаталоглогов_стр() + u"log_"_s +
                       GenString(global.Call(u"глформат", now, u"ДФ=yyyy-MM-dd"_s)) + u".txt"_s;
  const QString line = GenString(global.Call(u"глформат", now, u"ДЛФ=DT"_s)) + GenChar(9) + GenTrimAll(text);
  try {
    // True appends; without it each line would replace the day's earlier ones.
    const Value writer = NewObject(u"записьтекста", file, global.Get(u"кодировкатекста").Get(u"utf8"),
                                   GenChar(10), true, GenChar(13) + GenChar(10));
    writer.Call(u"записатьстроку", line);
    writer.Call(u"закрыть");
  } catch (const Error&) {
  }
}

}  // namespace tillon::cashier
