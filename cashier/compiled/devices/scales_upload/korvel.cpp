// The maker's own label scales.
#include "cashier/compiled/devices/scales_upload/label_scales.h"
#include "cashier/compiled/devices/scales_upload/upload_helpers.h"

namespace tillon::cashier {
namespace {

using namespace scales;

// The scale type that gets the extra date and goods type fields in the file, and that is loaded in
// blocks through the driver.
constexpr QStringView kModel3 = u"ВесыКорвелПринт3";
// Days, months and years in two digits each; an empty date is written as 01.01.01 instead of an
// empty string.
constexpr QStringView kDateFormat = u"ДФ=dd.MM.yy; ДП=01.01.01";

QString DeviceDescription(const Value& number) {
  return u"весов, логическое устройство №" + GenString(number);
}

// The driver with the scale it works on: every step is checked by the driver's result code, which
// disconnects it on failure, and the error text then names the scale and the driver's reason.
class KorvelDriver {
 public:
  // The error text is held by reference and must outlive this object; each Check writes into it.
  KorvelDriver(const Value& driver, QString& error) : driver_(driver), error_(error) {}

  bool Check() {
    // The driver's reason is read first, because handling an error also disconnects the driver. On
    // success the error text is left holding that description, so it says nothing about failure by
    // itself.
    driver_text_ = GenString(driver_.Get(u"resultcodedescription"));
    error_ = driver_text_;
    if (рэв_обработкаошибкиустройства_инт(driver_, true, description_) == 0) return true;
    error_ = u"Ошибка " + description_ + u" - " + driver_text_;
    return false;
  }
  bool Select(const Value& number) {
    // Set before the first check, so that a failure to activate or connect already names the right
    // scale.
    description_ = DeviceDescription(number);
    driver_.Set(u"ldnumber", number);
    driver_.Call(u"setactiveld");
    if (!Check()) return false;
    driver_.Call(u"connect");
    return Check();
  }
  // A failed check followed by the explicit disconnect that the upload steps add.
  bool FailAndDisconnect() {
    // The answer is always false, so an upload step can return this call directly.
    driver_.Call(u"disconnect");
    return false;
  }
  // The driver's own text of the last check.
  const QString& DriverText() const { return driver_text_; }
  const Value& operator*() const { return driver_; }
  const Value* operator->() const { return &driver_; }

 private:
  Value driver_;
  QString& error_;
  QString description_;
  QString driver_text_;
};

// Message lines per message by the PLU capacity that the driver reports; 0: no messages.
int32_t MessageCapacity(int32_t plu_capacity) {
  // For example, a reported capacity of 3300 PLUs allows 8 lines per message. A capacity not
  // listed gives 0, and the messages are then left out without an error.
  switch (plu_capacity) {
    case 500:
    case 3300:
    case 4900: return 8;
    case 900:
    case 4400:
    case 13700: return 4;
    case 1800: return 20;
    case 2900: return 12;
    case 1200: return 30;
    default: return 0;
  }
}

// Builds one line of the goods file. The fields are found by position, so absent values are
// written as 0 or as empty fields, and only the third model's line has the additional ones at its
// end.
QString GoodsLine(const QString& scale_type, const Value& row, const Value& settings, const Value& messages) {
  const QString separator = Text(settings, u"разделитель");
  QStringList fields;
  fields << Plain(Member(row, u"plu"));
  // The name takes two fields of up to 28 characters each; value(1) is empty for a name that fits
  // into one, and text beyond the second line is not written.
  const QStringList name = NameLines(GenTrimAll(Text(row, u"наименование")), 28);
  fields << OneField(name.value(0), separator) << OneField(name.value(1), separator);
  // The decimal point becomes a comma and grouping is left out: 12.5 is written as 12,5.
  fields << GenTrimAll(
      GenStrReplace(форматстроки_стр(GenToFloat(Member(row, u"цена")), u"ЧГ="_s), u"."_s, u","_s));
  fields << PlainOrZero(Member(row, u"срокхранения"));
  const Value tare = Member(row, u"тара");
  fields << (GenToFloat(tare) == Currency()
                 ? u"0"_s
                 : GenTrimAll(GenStrReplace(форматстроки_стр(tare, u"ЧГ="_s), u"."_s, u", "_s)));
  fields << u"0"_s;
  const Value code = Member(row, u"код");
  fields << Plain(code);
  QString message_number = u"0"_s;
  // An item refers to a message only if the settings name a message file and there is a table of
  // messages; otherwise the number stays 0.
  if (!GenIsBlankString(Text(settings, u"путьфайласообщений")) && !messages.IsEmpty()) {
    const Value message = MessageRow(messages, code);
    if (!message.IsEmpty()) message_number = Plain(Member(message, u"номерсообщения"));
  }
  fields << message_number;
  fields << (Flag(row, u"печатьростест") ? GenTrimAll(Text(row, u"номерзнакаростеста")) : u"0"_s);
  fields << OneField(безопаснаястрока_стр(Member(row, u"кодростеста")), separator);
  if (scale_type == kModel3) {
    fields << форматстроки_стр(Member(row, u"датареализации"), kDateFormat.toString());
    fields << (Flag(row, u"весовойтовар") ? u"0"_s : u"1"_s);
    const Value produced = Member(row, u"датапроизводства");
    // A filled production date adds four fields, three zeros and the date. Without one the line
    // ends after the goods type.
    if (GenValueIsFilled(produced)) {
      fields << u"0"_s << u"0"_s << u"0"_s << форматстроки_стр(produced, kDateFormat.toString());
    }
  }
  QString line;
  // A separator follows every field, the last one too, which a plain join would not give: fields 1
  // and 2 with a semicolon make "1;2;".
  for (const QString& field : fields) line += field + separator;
  return line;
}

// Works without the driver: goods are added to the goods file, while the file of messages is
// written anew. True means that the files were written, not that a scale has taken them.
bool UploadFiles(const QString& scale_type, const Value& settings, const UploadData& data, QString& error) {
  const QString name = Text(settings, u"наименование");
  const QString separator = Text(settings, u"разделитель");
  if (separator.isEmpty()) {
    error = u"У весов \"" + name + u"\" Не указан разделитель.";
    return false;
  }
  if (!data.goods.IsEmpty()) {
    const QString path = Text(settings, u"путьфайлатоваров");
    const TextDocument document;
    // An existing file is read first and the new lines go after its content, so goods still
    // waiting in it are kept. If it exists but cannot be read, the upload stops rather than
    // overwrite it; a missing file simply starts empty.
    if (FileExists(path) && !document.Read(path, Ansi())) {
      error = u"Файл для весов \"" + name + u"\" заблокирован, попробуйте выполнить загрузку позднее.";
      return false;
    }
    for (const Value row : data.goods) document.Add(GoodsLine(scale_type, row, settings, data.messages));
    if (!document.Write(path, Ansi())) {
      error = u"Невозможно записать файл для весов \"" + name + u"\", проверьте путь и доступ к файлу.";
      return false;
    }
  }
  if (!HasRows(data.messages)) return true;
  // Grouping leaves one row per pair of number and text, so a message shared by several goods is
  // written once. It also drops the other columns, the goods code among them, so the goods lines
  // above, which look messages up by code, must be built before it.
  data.messages.Call(u"свернуть", u"НомерСообщения, Сообщение"_s);
  const TextDocument document;
  for (const Value row : data.messages) {
    QString line = Plain(Member(row, u"номерсообщения")) + separator;
    const QStringList lines = NameLines(GenTrimAll(Text(row, u"сообщение")), 50);
    // Each message gets 30 text fields of up to 50 characters after its number; the ones without
    // text are empty, and further lines are not written.
    for (int i = 0; i < 30; ++i) line += OneField(lines.value(i), separator) + separator;
    document.Add(line);
  }
  if (!document.Write(Text(settings, u"путьфайласообщений"), Ansi())) {
    error =
        u"Невозможно записать файл сообщений для весов \"" + name + u"\", проверьте путь и доступ к файлу.";
    return false;
  }
  return true;
}

// Whether the driver takes production dates: from version 1.0.7 of its file on.
bool KnowsProductionDates(const Value& driver) {
  return GenToInteger(driver.Get(u"fileversionls")) >= 0x70000 ||
         GenToInteger(driver.Get(u"fileversionms")) > 0x10001;
}

// Sends the waiting block and starts a new one. The block's outcome is read before clearblock,
// which resets the driver's result code: a block that the scale refused is never taken for loaded.
bool SendBlock(KorvelDriver& driver) {
  driver->Call(u"setplublockdata");
  const bool sent = driver.Check();
  // Called after a refusal too, so that the refused items do not stay in the block.
  driver->Call(u"clearblock");
  return sent;
}

// Sends the goods in one of two ways: the third model collects items into blocks of six, and the
// other types send each item on its own with setpludata. Any failure disconnects and ends the
// load; items sent before it are not taken back.
bool UploadGoods(const QString& scale_type, KorvelDriver& driver, const Value& password,
                 const UploadData& data) {
  const bool model3 = scale_type == kModel3;
  const bool dates = KnowsProductionDates(*driver);
  int block = 0;
  for (const Value row : data.goods) {
    driver->Set(u"password", password);
    driver->Set(u"plunumber", Member(row, u"plu"));
    driver->Set(u"price", Member(row, u"цена"));
    const QStringList name = NameLines(GenTrimAll(Text(row, u"наименование")), 28);
    driver->Set(u"namefirst", name.value(0));
    driver->Set(u"namesecond", name.value(1));
    const Value code = Member(row, u"код");
    driver->Set(u"itemcode", code);
    driver->Set(u"shelflife", Member(row, u"срокхранения"));
    driver->Set(u"tare", Member(row, u"тара"));
    // Without the print flag the picture number is set to 0 explicitly, so that the number of the
    // previous item does not stay in the driver.
    driver->Set(u"picturenumber",
                Flag(row, u"печатьростест") ? Member(row, u"номерзнакаростеста") : Value(0));
    driver->Set(u"rostest", GenTrimAll(Text(row, u"кодростеста")));
    int32_t message_number = 0;
    if (!data.messages.IsEmpty()) {
      const Value message = MessageRow(data.messages, code);
      if (!message.IsEmpty()) message_number = Integer(message, u"номерсообщения");
    }
    // Set for every item, with 0 for none, for the same reason: the driver object is shared by all
    // rows.
    driver->Set(u"messagenumber", message_number);
    if (!model3) {
      driver->Call(u"setpludata");
    } else {
      const Value sell_by = Member(row, u"датареализации");
      // An empty date is replaced by FirstDay(), so the property gets a real date for every item.
      driver->Set(u"expirydate", пустаядата_бул(sell_by) ? Value(FirstDay()) : sell_by);
      // The property is touched only if the driver's version allows it; the version is asked once,
      // before the loop.
      if (dates) {
        const Value produced = Member(row, u"датапроизводства");
        driver->Set(u"manufactureddate", пустаядата_бул(produced) ? Value(FirstDay()) : produced);
      }
      driver->Set(u"goodstype", Flag(row, u"весовойтовар") ? 0 : 1);
      driver->Call(u"addplutoblock");
      // With 14 items, blocks go out after the 6th and the 12th, and the last 2 are left for the
      // call after the loop.
      if (++block == 6) {
        if (!SendBlock(driver)) return driver.FailAndDisconnect();
        block = 0;
      }
    }
    // Judges setpludata or addplutoblock for the current item. After a full block it sees the
    // state that clearblock left, the block itself having been judged in SendBlock.
    if (!driver.Check()) return driver.FailAndDisconnect();
  }
  // Sends the incomplete last block; a count of 0 means that the last full block has already gone
  // or that there were no goods.
  if (model3 && block > 0 && !SendBlock(driver)) return driver.FailAndDisconnect();
  return true;
}

// Asks the connected scale for its PLU capacity first, since this decides how many lines a message
// may have. The right scale must therefore be selected before the call.
bool UploadMessages(KorvelDriver& driver, const Value& password, const Value& messages) {
  driver->Set(u"password", password);
  driver->Call(u"getplucount");
  if (!driver.Check()) return driver.FailAndDisconnect();
  const int32_t capacity = MessageCapacity(GenToInteger(driver->Get(u"plucount")));
  if (capacity == 0) return true;
  for (const Value row : messages) {
    const QStringList lines = NameLines(GenTrimAll(Text(row, u"сообщение")), 50);
    // Line numbers start at 1 while the list starts at 0. With a capacity of 8, a message of three
    // lines sends those and five empty ones, and lines beyond the eighth are not sent.
    for (int32_t n = 1; n <= capacity; ++n) {
      driver->Set(u"password", password);
      driver->Set(u"messagenumber", Member(row, u"номерсообщения"));
      driver->Set(u"stringnumber", n);
      driver->Set(u"messagestring", lines.value(n - 1));
      driver->Call(u"setmessagedata");
      if (!driver.Check()) return driver.FailAndDisconnect();
    }
  }
  return true;
}

// Turns on the broadcast on its scales, loads the goods through the scale of the settings, then
// ends the broadcast on each scale and compares its counters. The messages follow last, because
// they go to the scale of the settings alone.
bool UploadThroughDriver(const QString& scale_type, const Value& driver_object, const Value& settings,
                         const UploadData& data, QString& error) {
  KorvelDriver driver(driver_object, error);
  const Value broadcast = Member(settings, u"таблицавесовдляшироковещательнойзагрузки");
  if (!broadcast.IsEmpty()) {
    for (const Value row : broadcast) {
      if (!driver.Select(Value(Integer(row, u"логическийномер")))) return false;
      driver->Set(u"password", Member(row, u"пароль"));
      driver->Call(u"finishbroadcast");
      driver->Call(u"turnonbroadcast");
      if (!driver.Check()) return false;
    }
  }
  Member(settings, u"количествоplu");
  // Select makes one scale active at a time, so after the loop above the scale of the settings
  // must be chosen before the goods are sent.
  if (!driver.Select(Value(Integer(settings, u"логическийномер")))) return false;
  const Value password = Integer(settings, u"пароль");
  if (!data.goods.IsEmpty() && !UploadGoods(scale_type, driver, password, data)) return false;
  // The scales of the broadcast that did not take everything, a line each; they do not fail the
  // upload, and the checks of the later steps must not wipe them from the error text.
  QString warning;
  if (!broadcast.IsEmpty()) {
    for (const Value row : broadcast) {
      const Value number = Member(row, u"логическийномер");
      if (!driver.Select(Value(GenToInteger(number)))) return false;
      driver->Set(u"password", Member(row, u"пароль"));
      driver->Call(u"finishbroadcast");
      if (!driver.Check()) return false;
      // Different counts mean that this scale missed part of the broadcast; the cashier is told to
      // load it by hand, and the remaining scales are still examined.
      if (!SameValues(driver->Get(u"commcount"), driver->Get(u"successcommcount"))) {
        if (!warning.isEmpty()) warning += u'\n';
        warning += u"Весы Корвел-Принт № " + GenString(number) +
                   u": не были загружены полностью! Необходимо произвести их ручную загрузку.";
      }
    }
  }
  if (HasRows(data.messages)) {
    // The broadcast end left the last scale of the broadcast active: the messages belong to the
    // scale of the settings.
    if (!broadcast.IsEmpty() && !driver.Select(Value(Integer(settings, u"логическийномер")))) return false;
    if (!UploadMessages(driver, password, data.messages)) return false;
  }
  driver->Call(u"disconnect");
  // Placed after the last check, since every check overwrites the error text. The answer is still
  // true, so a caller that wants these warnings must read the text on success as well.
  if (!warning.isEmpty()) error = warning;
  return true;
}

}  // namespace

bool рэв_загрузкавесовкорвелпринт_бул(const QString& scale_type, const Value& driver, const Value& settings,
                                      const Value& data, QString& error) {
  const UploadData upload(data);
  // In autonomous mode the goods go through files and the driver object is not used.
  if (Flag(settings, u"работатьавтономно")) return UploadFiles(scale_type, settings, upload, error);
  return UploadThroughDriver(scale_type, driver, settings, upload, error);
}

bool рэв_очисткавесовкорвелпринт(const Value& driver_object, const Value& settings, QString& error) {
  const Value number = Integer(settings, u"логическийномер");
  const QString scale = u"Весы Корвел-Принт № " + GenString(number) + u":" + Text(settings, u"наименование");
  // The checks write into this local text, so the caller's error changes only when clearing has
  // failed and keeps its content on success.
  QString reason;
  KorvelDriver driver(driver_object, reason);
  bool cleared = driver.Select(number);
  if (cleared) {
    driver->Set(u"password", Member(settings, u"пароль"));
    driver->Call(u"cleargoodsdb");
    cleared = driver.Check();
  }
  if (!cleared) {
    // Uses the driver's bare reason, because the sentence that Check builds already names the
    // scale and would repeat it.
    error = scale + u" Не были очищены. Ошибка - " + driver.DriverText();
    return false;
  }
  Tell(scale + u" были очищены успешно.");
  // Needed only on this path: after a failed check the driver is already disconnected.
  driver->Call(u"disconnect");
  return true;
}

}  // namespace tillon::cashier
