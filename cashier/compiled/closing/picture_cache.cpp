// The goods picture of the current check row in every picture field of the main form, with the
// local cache of pictures that lie on a share or behind an address.
#include "cashier/compiled/closing/closing.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {
namespace {

// The part of `text` after the last `separator`; a line feed in the text splits it as well.
QString LastPiece(const QString& text, const QString& separator) {
  const QString lines = GenStrReplace(text, separator, u"\n"_s);
  return GenStrGetLine(lines, GenStrLineCount(lines));
}

// The name under which the picture of `location` is kept: the goods code with the source's
// extension, or the source's own name when the code is not filled.
QString CacheName(const QString& location, const QString& separator, const Value& code) {
  QString name = LastPiece(location, separator);
  if (GenValueIsFilled(code)) {
    const QString pieces = GenStrReplace(name, u"."_s, u"\n"_s);
    const QString extension =
        GenStrLineCount(pieces) >= 2 ? u"." + GenStrGetLine(pieces, GenStrLineCount(pieces)) : QString();
    name = GenString(code) + extension;
  }
  return name;
}

// The names that Windows gives to devices in every folder, whatever extension follows.
bool NamesADevice(const QString& name) {
  static const QStringList kDevices = {u"CON"_s, u"PRN"_s, u"AUX"_s, u"NUL"_s, u"CONIN$"_s, u"CONOUT$"_s};
  QString base = name.section(u'.', 0, 0);
  while (base.endsWith(u' ')) base.chop(1);
  if (kDevices.contains(base, Qt::CaseInsensitive)) return true;
  if (base.size() != 4) return false;
  const QString kind = base.left(3).toUpper();
  const QChar number = base.at(3);
  return (kind == u"COM" || kind == u"LPT") && ((number >= u'0' && number <= u'9') || number == u'\u00b9' ||
                                                number == u'\u00b2' || number == u'\u00b3');
}

// Whether `name` appended to the cache folder names a file in that folder and nowhere else. The
// code and the location come from the goods catalogue, so only a plain file name of the tills'
// system may reach it: no separator, drive or stream colon, NUL or other control character, no
// wildcard or other character that system refuses, no more than a name's 255 characters, nothing
// that is "." or ".." once that system has dropped its trailing dots and spaces (".. " is ".."),
// and no device name (a picture copied to "COM1.jpg" goes to the serial port).
bool NamesAFileInTheFolder(const QString& name) {
  if (name.size() > 255) return false;
  for (const QChar c : name)
    if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c)) return false;
  QString kept = name;
  while (kept.endsWith(u'.') || kept.endsWith(u' ')) kept.chop(1);
  return !kept.isEmpty() && !NamesADevice(kept);
}

}  // namespace

void приактивизациистрокитаблицы(const Value& form, const Value& row) {
  const Value elements = form.Get(u"элементыотображениякартинки");
  if (elements.IsEmpty()) return;
  if (GenToInteger(elements.Call(u"количество")) <= 0) return;
  Value picture = NewObject(u"картинка");
  if (!row.IsEmpty()) {
    const Value goods = row.Get(u"товар");
    if (!goods.IsEmpty()) {
      const QString location = GenString(goods.Get(u"описаниерасширенное"));
      if (!GenIsBlankString(location)) получитькартинку(location, row.Get(u"код"), picture);
    }
  }
  установитькартинку(picture, elements);
}

void получитькартинку(QString location, Value code, Value& picture) {
  if (const auto taken = PreProcess(FindHook({u"ProtectedModules.ПолучитьКартинку.ПредОбработка"}),
                                    ByRef(location), ByRef(code))) {
    picture = *taken;
    return;
  }
  Value file = location;
  if (GenStrOccurrenceCount(location, u"\\"_s) == 0 || GenStrOccurrenceCount(location, u"\\\\"_s) > 0) {
    const QString separator = GenStrOccurrenceCount(location, u"\\"_s) == 0 ? u"/"_s : u"\\"_s;
    const QString name = CacheName(location, separator, code);
    if (!NamesAFileInTheFolder(name)) {
      file = Value();
    } else {
      const QString folder = получитьпутьвкаталогкэш();
      AppDispatch().Call(u"создатькаталог", folder);
      file = folder + name;
      if (!GenToBoolean(NewObject(u"файл", file).Call(u"существует"))) {
        try {
          AppDispatch().Call(u"копироватьфайл", location, file);
        } catch (const Error&) {
          file = Value();
        }
      }
    }
  }
  try {
    picture = NewObject(u"картинка", file);
  } catch (const Error&) {
    picture = NewObject(u"картинка");
  }
}

void установитькартинку(const Value& picture, const Value& elements) {
  for (const Value element : elements) element.Set(u"картинка", picture);
}

QString получитьпутьвкаталогкэш() {
  const Value global = AppDispatch();
  Value folder = GenString(global.Get(u"каталогвременныхфайлов")) + u"Tillon5_Cache\\";
  return GenString(
      global.Get(u"альтернативныефункциинасервере").Call(u"адаптироватьописаниепутиподтекос", ByRef(folder)));
}

void очиститькэшкартинок() { AppDispatch().Call(u"удалитьфайлы", получитьпутьвкаталогкэш(), u"*.*"); }

}  // namespace tillon::cashier
