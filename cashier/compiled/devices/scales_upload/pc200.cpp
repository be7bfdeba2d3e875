// PC200 label scales: a command file for the loader, or the driver over the network.
#include "cashier/compiled/devices/scales_upload/label_scales.h"
#include "cashier/compiled/devices/scales_upload/upload_helpers.h"

namespace tillon::cashier {
namespace {

using namespace scales;

// The number of goods gathered before setplublockdata sends them: 70 goods go out as blocks of 32,
// 32 and 6.
constexpr int kBlock = 32;

// The resource codes of a goods item by resource kind 1 to 5; "0" where it has none.
std::array<QString, 5> ResourceCodes(const Value& resources, const Value& code) {
  std::array<QString, 5> codes;
  codes.fill(u"0"_s);
  if (resources.IsEmpty()) return codes;
  const Value filter = NewObject(u"структура", u"КодТовара"_s, code);
  // Picks the resource rows of this goods code. When several rows have the same kind the last one
  // wins, and kinds outside 1 to 5 are ignored. The code is stored at kind minus one, so kind 3 is
  // at index 2.
  for (const Value row : resources.Call(u"найтистроки", filter)) {
    const int32_t kind = Integer(row, u"типресурса");
    if (kind >= 1 && kind <= 5)
      codes[kind - 1] = GenTrimAll(форматстроки_стр(Member(row, u"кодресурса"), u"ЧГ="_s));
  }
  return codes;
}

QString GoodsKind(const Value& row) {
  // The group flag is tested first, so a group gets "2" whatever its weight flag says. The driver
  // upload below uses the same numbers and must change along with this.
  if (Flag(row, u"этогруппа")) return u"2"_s;
  return Flag(row, u"весовойтовар") ? u"0"_s : u"1"_s;
}

QString GoodsLine(const Value& row, const Value& resources) {
  const Value code = Member(row, u"код");
  const std::array<QString, 5> r = ResourceCodes(resources, code);
  QStringList f;
  // The line has 34 fields told apart by position, so empty ones must stay. The loop bounds below
  // are field numbers counted from 1: fields 17 to 22 are empty, 23 is the tare, 24 to 29 are
  // zeros.
  f << Plain(code) << QString() << OneField(GenTrimAll(Text(row, u"наименование")), u";"_s) << GoodsKind(row)
    << Plain(Member(row, u"цена"));
  for (const QStringView level :
       {u"кодгруппы1уровень", u"кодгруппы2уровень", u"кодгруппы3уровень", u"кодгруппы4уровень"})
    f << Plain(Member(row, level));
  f << QString() << QString() << PlainOrZero(Member(row, u"срокхранения")) << QString();
  f << u"0"_s << u"0"_s << u"0"_s;
  for (int i = 17; i <= 22; ++i) f << QString();
  f << PlainOrZero(Member(row, u"тара"));
  for (int i = 24; i <= 29; ++i) f << u"0"_s;
  // Fields 30 to 34 take the resource codes in the order of kinds 1, 3, 2, 4, 5; the second and
  // third are deliberately not in index order.
  f << r[0] << r[2] << r[1] << r[3] << r[4];
  return u"<D " + f.join(u';');
}

QString ResourceValue(const Value& row) {
  QString value = GenTrimAll(Text(row, u"значение"));
  const int32_t shared = GenStrFind(value, u"Shared"_s);
  // For kinds other than 1 the path is cut after the folder "Shared" and the character that
  // follows it. In "C:\Shared\pic.bmp" the word starts at position 4, so the text from position
  // 11, "pic.bmp", remains. A value without that word is kept whole, up to 255 characters.
  if (Integer(row, u"типресурса") != 1 && shared > 0) value = GenMid(value, shared + 7);
  return OneField(GenLeft(value, 255), u";"_s);
}

// Merges equal rows so that a resource shared by several goods is sent once. It changes the table
// itself and leaves just these three columns, dropping the goods code that ResourceCodes filters
// by. It must therefore run after the goods have been processed.
void Collapse(const Value& resources) { resources.Call(u"свернуть", u"КодРесурса, ТипРесурса, Значение"_s); }

QString CannotWrite(const QString& name) {
  return u"Невозможно записать файл для весов \"" + name + u"\", проверьте путь и доступ к файлу.";
}

bool UploadFile(const Value& settings, const UploadData& data, QString& error) {
  const QString name = Text(settings, u"наименование");
  const QString path = Text(settings, u"путьфайлатоваров");
  const TextDocument document;
  if (FileExists(path)) {
    if (!document.Read(path, Ansi())) {
      error = u"Файл для весов \"" + name + u"\" заблокирован, попробуйте выполнить загрузку позднее.";
      return false;
    }
    // A file of fewer than three lines, or one whose second line is "@", is started afresh.
    // Otherwise the new block is added after the existing content, so an earlier upload still in
    // the file is kept.
    if (document.LineCount() < 3 || GenTrimAll(document.Line(2)) == u"@") document.Clear();
  }
  document.Add(u"##@@&&"_s);
  document.Add(u"#"_s);
  if (!data.goods.IsEmpty())
    for (const Value row : data.goods) document.Add(GoodsLine(row, data.resources));
  if (HasRows(data.resources)) {
    Collapse(data.resources);
    for (const Value row : data.resources) {
      // Twenty semicolons separate the kind, field 2, from the value, which makes the value field
      // 22.
      document.Add(u"<R " + Plain(Member(row, u"кодресурса")) + u";" + Plain(Member(row, u"типресурса")) +
                   QString(20, u';') + ResourceValue(row) + u";");
    }
  }
  if (!document.Write(path, Ansi())) {
    error = CannotWrite(name);
    return false;
  }
  return true;
}

// The connected driver: every failure closes the load and the connection.
class Pc200Driver {
 public:
  Pc200Driver(const Value& driver, const QString& name, QString& error)
      : driver_(driver), name_(name), error_(error) {}

  bool Connect(const Value& settings) {
    const QString address = NormalisedAddress(Text(settings, u"ipадрес"));
    // A refused connection returns without Close, as no load has been started yet.
    if (GenToInteger(driver_.Call(u"connectdevice", address, Member(settings, u"порт"))) != 0) {
      error_ = u"Ошибка весов " + name_ + u" - " + Description();
      return false;
    }
    driver_.Call(u"startload");
    return true;
  }
  // Whether the driver answered 0; else the message and the connection closed.
  bool Ok(const Value& answer, QStringView what) {
    if (GenToInteger(answer) == 0) return true;
    // The description is read before Close, whose calls go to the same driver object and could
    // replace it.
    error_ = what + name_ + u" - " + Description();
    Close();
    return false;
  }
  // Undoes Connect in reverse order. Ok calls it on failure, so code that returns after a failed
  // Ok must not call it again; a successful run has to call it itself.
  void Close() {
    driver_.Call(u"stopload");
    driver_.Call(u"disconnectdevice");
  }
  // Gives direct access to the driver object: `driver->Call` goes to the device driver,
  // `driver.Ok` to this class.
  const Value* operator->() const { return &driver_; }

 private:
  QString Description() const { return GenString(driver_.Get(u"resultcodedescription")); }

  Value driver_;
  QString name_;
  // Refers to the caller's text, which must outlive this object.
  QString& error_;
};

bool UploadThroughDriver(const Value& driver_object, const Value& settings, const UploadData& data,
                         QString& error) {
  Pc200Driver driver(driver_object, Text(settings, u"наименование"), error);
  if (!driver.Connect(settings)) return false;
  if (!data.goods.IsEmpty()) {
    int counter = 0;
    driver->Call(u"clearblock");
    for (const Value row : data.goods) {
      // The item is handed over through properties of the driver object, and addplutoblock then
      // adds it to the current block.
      driver->Set(u"ccode", Member(row, u"код"));
      driver->Set(u"cname", GenTrimAll(Text(row, u"наименование")));
      driver->Set(u"ctype", Flag(row, u"этогруппа") ? 2 : (Flag(row, u"весовойтовар") ? 0 : 1));
      driver->Set(u"cprice", Member(row, u"цена"));
      driver->Set(u"cgroupcode1", Member(row, u"кодгруппы1уровень"));
      driver->Set(u"cgroupcode2", Member(row, u"кодгруппы2уровень"));
      driver->Set(u"cgroupcode3", Member(row, u"кодгруппы3уровень"));
      driver->Set(u"cgroupcode4", Member(row, u"кодгруппы4уровень"));
      driver->Set(u"cshelflife", Member(row, u"срокхранения"));
      driver->Set(u"ctare", Member(row, u"тара"));
      // The resource codes are reset for each item because the same driver object serves them all,
      // and an earlier item's codes must not carry over.
      driver->Set(u"cmessagecode", 0);
      driver->Set(u"cmessagefilecode", 0);
      driver->Set(u"cpicturecode", 0);
      if (!data.resources.IsEmpty()) {
        const std::array<QString, 5> codes = ResourceCodes(data.resources, Member(row, u"код"));
        // Kinds 1, 2 and 3 are passed here; kinds 4 and 5 are written only in the file form.
        driver->Set(u"cmessagecode", codes[0]);
        driver->Set(u"cmessagefilecode", codes[1]);
        driver->Set(u"cpicturecode", codes[2]);
      }
      driver->Call(u"addplutoblock");
      if (++counter == kBlock) {
        if (!driver.Ok(driver->Call(u"setplublockdata"), u"Ошибка записи товара ")) return false;
        driver->Call(u"clearblock");
        counter = 0;
      }
    }
    // Sends the incomplete last block. With 64 goods the counter is back at 0 after the second
    // block, and no empty block is sent.
    if (counter > 0 && !driver.Ok(driver->Call(u"setplublockdata"), u"Ошибка записи товара ")) return false;
  }
  if (HasRows(data.resources)) {
    // Has to follow the goods loop, which still looks up resources by goods code.
    Collapse(data.resources);
    for (const Value row : data.resources) {
      const Value answer = driver->Call(u"loadresource", Member(row, u"кодресурса"),
                                        Member(row, u"типресурса"), Text(row, u"значение"));
      if (!driver.Ok(answer, u"Ошибка записи ресурса ")) return false;
    }
  }
  driver.Close();
  return true;
}

}  // namespace

bool рэв_загрузкавесовpc200_бул(const Value& driver, const Value& settings, const Value& data,
                                QString& error) {
  const UploadData upload(data);
  // Resources without goods are still uploaded; the upload is skipped only when both are empty.
  if (upload.goods.IsEmpty() && upload.resources.IsEmpty()) return true;
  if (Flag(settings, u"работатьавтономно")) return UploadFile(settings, upload, error);
  return UploadThroughDriver(driver, settings, upload, error);
}

void рэв_очисткавесовpc200(const Value& driver_object, const Value& settings, QString& error, bool& result) {
  const QString name = Text(settings, u"наименование");
  // Set first, so that the early returns below leave it false.
  result = false;
  if (Flag(settings, u"работатьавтономно")) {
    // The document starts empty and the existing file is not read, so goods still waiting in it
    // are replaced by the clearing command.
    const TextDocument document;
    document.Add(u"##@@&&"_s);
    document.Add(u"#"_s);
    document.Add(u"$$$CLR"_s);
    if (!document.Write(Text(settings, u"путьфайлатоваров"), Ansi())) {
      error = CannotWrite(name);
      return;
    }
    result = true;
    return;
  }
  Pc200Driver driver(driver_object, name, error);
  if (!driver.Connect(settings)) return;
  if (!driver.Ok(driver->Call(u"cleardb", 1), u"Ошибка очистки таблицы товаров в весах ")) return;
  // The goods table, 1, is cleared before the resource table, 2. If this second step fails the
  // result is false although the goods are already gone.
  if (!driver.Ok(driver->Call(u"cleardb", 2), u"Ошибка очистки таблицы ресурсов в весах ")) return;
  driver.Close();
  result = true;
}

}  // namespace tillon::cashier
