// CAS label scales: the LP family and the CL5000J.
#include "cashier/compiled/devices/scales_upload/label_scales.h"
#include "cashier/compiled/devices/scales_upload/upload_helpers.h"
#include "platform/core/scope_guard.h"

namespace tillon::cashier {
namespace {

using namespace scales;

// The CL5000J driver answers 0 for a failure; what it raises counts as one.
template <class... Arguments>
int32_t Answer(const Value& driver, QStringView method, Arguments&&... arguments) {
  // The conversion to an integer sits inside the try as well, so an Error raised by an answer that
  // does not convert also ends as 0. Callers can therefore compare with 0 and need no handler of
  // their own.
  try {
    return GenToInteger(driver.Call(method, std::forward<Arguments>(arguments)...));
  } catch (const Error&) {
    return 0;
  }
}

// Opens the connection; the address without leading zeros in its parts.
bool Connect(const Value& driver, const Value& settings) {
  const QString address = NormalisedAddress(Text(settings, u"ipадрес"));
  // The ЧГ= format leaves out digit grouping, so a port such as 20304 goes to the driver as one
  // unbroken run of digits.
  const QString port = форматстроки_стр(Member(settings, u"порт"), u"ЧГ="_s);
  return Answer(driver, u"tcpcreat", port, address) != 0;
}

// The 17 fields of one goods item for zag.
std::array<QString, 17> Cl5000jFields(const Value& row, const Value& messages) {
  // Positions that get no value below (6, 9 to 11 and 13 to 15) stay empty strings, but they are
  // still passed, because zag takes its arguments by position.
  std::array<QString, 17> fields;
  const Value section = Member(row, u"секция");
  // A section that is zero or below goes out as 1; section 3 stays "3".
  fields[0] = GenToFloat(section) > Currency() ? GenTrimAll(GenString(section)) : u"1"_s;
  fields[1] = Plain(Member(row, u"plu"));
  fields[2] = Flag(row, u"весовойтовар") ? u"1"_s : u"2"_s;
  const QString name = GenTrimAll(Text(row, u"наименование"));
  // The name goes out in two parts of 40 characters and the rest is dropped. GenMid counts from 1,
  // so the second part starts at 41: a name of 55 characters gives 40 and 15, one of 90 gives 40
  // and 40.
  const QString cut = GenLeft(name, 80);
  fields[3] = GenTrimAll(GenLeft(cut, 40));
  fields[4] = GenStrLen(name) > 40 ? GenTrimAll(GenMid(cut, 41, 40)) : QString();
  fields[5] = Flag(row, u"печатьростест") ? GenTrimAll(Text(row, u"кодростеста")) : QString();
  const int32_t code = Integer(row, u"код");
  fields[7] = Plain(Value(code));
  // The price is sent in hundredths: 12.50 becomes 1250.
  fields[8] = Plain(Value(GenToFloat(Member(row, u"цена")) * 100));
  fields[12] = GenTrimAll(Text(row, u"срокхранения"));
  const Value message = messages.IsEmpty() ? Value() : MessageRow(messages, Value(code));
  fields[16] = message.IsEmpty() ? QString() : GenTrimAll(Text(message, u"сообщение"));
  return fields;
}

}  // namespace

// Loads the goods as one batch between beginadd and endadd. The driver's result is examined twice,
// after the device is enabled and after endadd, so the final check speaks for the whole batch.
// With no goods table the answer is true before the driver is touched.
bool рэв_загрузкавесовcaslp_бул(const Value& driver, const Value& settings, const Value& data,
                                QString& error) {
  const UploadData upload(data);
  if (upload.goods.IsEmpty()) return true;
  const int32_t number = Integer(settings, u"логическийномер");
  driver.Set(u"currentdevicenumber", number);
  driver.Set(u"deviceenabled", 1);
  // The device is switched off again on every way out, a refusal's text kept.
  const ScopeGuard disable([&] { driver.Set(u"deviceenabled", 0); });
  const QString description = u"весов, логическое устройство №" + QString::number(number);
  const auto check = [&] {
    // The description is read before the error handler gets the driver, and the final message is
    // built from this copy. On success the error text is left holding the driver's description, so
    // callers must go by the returned value.
    const QString text = GenString(driver.Get(u"resultdescription"));
    error = text;
    if (рэв_обработкаошибкиустройства_инт(driver, false, description) == 0) return true;
    error = u"Ошибка " + description + u" - " + text;
    return false;
  };
  if (!check()) return false;
  driver.Set(u"showprogress", 1);
  driver.Call(u"beginadd");
  for (const Value row : upload.goods) {
    driver.Set(u"plu", Member(row, u"plu"));
    driver.Set(u"price", Member(row, u"цена"));
    const QString name = Text(row, u"наименование");
    // A name of up to 28 characters fills the first line alone, and the second is emptied
    // explicitly so that it does not keep the text of the previous item. Longer names are split by
    // NameLines; value(1) gives an empty string if there is no second line.
    if (GenStrLen(GenTrimAll(name)) <= 28) {
      driver.Set(u"name", GenLeft(name, 28).toUpper());
      driver.Set(u"name2", QString());
    } else {
      const QStringList lines = NameLines(GenTrimAll(name), 28, true);
      driver.Set(u"name", lines.value(0));
      driver.Set(u"name2", lines.value(1));
    }
    driver.Set(u"icode", Member(row, u"код"));
    driver.Set(u"life", Member(row, u"срокхранения"));
    driver.Set(u"tare", Member(row, u"тара"));
    driver.Call(u"setrecord");
  }
  driver.Call(u"endadd");
  return check();
}

void рэв_загрузкавесовcas_cl5000j(const Value& driver, const Value& settings, const Value& data, bool& result,
                                  QString& error) {
  const UploadData upload(data);
  const QString scale = GenTrimAll(Text(settings, u"наименование"));
  result = false;
  if (!Connect(driver, settings)) {
    error = u"Не удалось установить связь с весами \"" + scale + u"\". Весы не были загружены!";
    return;
  }
  // The session is ended on every way out. Only the end of a completed load speaks of its own
  // failure; elsewhere the first error text stays.
  bool open = true;
  // The lambda reads the flag when the function is left, not here, so clearing it later stops a
  // second tcpend.
  const ScopeGuard end([&] {
    if (open) Answer(driver, u"tcpend", QString());
  });
  if (upload.goods.IsEmpty()) {
    result = true;
    return;
  }
  bool loaded = false;
  for (const Value row : upload.goods) {
    const QString plu = GenString(Member(row, u"plu"));
    // An item with a code longer than six characters is skipped and the loop goes on with the next
    // one. Its text stays in the error even if the other items load and the result becomes true.
    if (GenStrLen(GenString(Member(row, u"код"))) > 6) {
      error = u"У товара \"" + Text(row, u"наименование") + u"\" с кодом PLU " + plu +
              u" превышена длина кода (6). Загрузка не производится";
      continue;
    }
    // The array is built anew for every row: zag gets its elements by reference, and whatever it
    // writes into them must not reach the next item.
    std::array<QString, 17> f = Cl5000jFields(row, upload.messages);
    const int32_t answer =
        Answer(driver, u"zag", ByRef(f[0]), ByRef(f[1]), ByRef(f[2]), ByRef(f[3]), ByRef(f[4]), ByRef(f[5]),
               ByRef(f[6]), ByRef(f[7]), ByRef(f[8]), ByRef(f[9]), ByRef(f[10]), ByRef(f[11]), ByRef(f[12]),
               ByRef(f[13]), ByRef(f[14]), ByRef(f[15]), ByRef(f[16]));
    if (answer == 0) {
      error = u"В весы \"" + scale + u"\" не удалось загрузить товар \"" +
              GenTrimAll(Text(row, u"наименование")) + u"\" с кодом PLU " + plu + u"!";
      return;
    }
    loaded = true;
  }
  // Reached with nothing loaded when every row was skipped or the table has no rows; this text
  // then replaces that of the last skipped item.
  if (!loaded) {
    error = u"Нет товаров для загрузки!"_s;
    return;
  }
  Tell(u"Весы \"" + scale + u"\" успешно загружены.");
  // From here the session is ended by the explicit call, whose answer decides the result.
  open = false;
  if (Answer(driver, u"tcpend", QString()) != 0) {
    result = true;
  } else {
    error = u"Ошибка завершения сеанса соединения с весами \"" + scale + u"\"!";
  }
}

void рэв_очисткавесовcas_cl5000j(const Value& driver, const Value& settings, QString& error, bool& result) {
  const QString scale = GenTrimAll(Text(settings, u"наименование"));
  result = false;
  if (!Connect(driver, settings)) {
    error = u"Не удалось установить связь с весами \"" + scale + u"\". Весы не были очищены!";
    return;
  }
  if (Answer(driver, u"ster", u"0"_s, u"0"_s) != 0) {
    Tell(u"Весы \"" + scale + u"\" очищены.");
    result = true;
  } else {
    error = u"Ошибка очистки весов \"" + scale + u"\"!";
  }
  // The session is ended whether or not the clearing worked. A failure here replaces the error
  // text but leaves the result telling about the clearing alone.
  if (Answer(driver, u"tcpend", QString()) == 0) error = u"Ошибка завершения сеанса соединения с весами!"_s;
}

}  // namespace tillon::cashier
