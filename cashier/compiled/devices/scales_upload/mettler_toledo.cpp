// Mettler Toledo label scales: a goods file for the maker's loader, or the maker's transfer
// library loaded by the driver object, which reads its settings and command files from the 1C
// client's folder and writes its log there.
#include "cashier/compiled/devices/scales_upload/label_scales.h"
#include "cashier/compiled/devices/scales_upload/upload_helpers.h"
#include "platform/core/scope_guard.h"

namespace tillon::cashier {
namespace {

using namespace scales;

// Named in the loaddll call and in the error texts for a failed load or unload.
constexpr QStringView kLibrary = u"TransferEth.dll";
// Passed with teex, which sends the test record and the goods; the te call that clears the scale
// takes no key.
constexpr int32_t kTransferKey = 251245664;

// `left` is true for numbers, which are filled in front, and false for names, which are filled
// behind.
QString Fill(const QString& text, int32_t width, QStringView with, bool left) {
  return рэв_дополнитьстрокусимволами_стр(text, width, with.toString(), left);
}

// A number of the separated form: filled to its width, and written whole when it is wider, since a
// PLU or price cut to the width is another goods item's or another price.
QString Pad(const QString& text, int32_t width, QStringView with, bool left) {
  return GenStrLen(text) >= width ? text : Fill(text, width, with, left);
}

// Two decimals after a point and no digit grouping, so 12.5 becomes "12.50". LibraryLine then
// drops the point, while AutonomousLine keeps it.
QString Price(const Value& row) { return форматстроки_стр(Member(row, u"цена"), u"ЧДЦ=2; ЧРД=.; ЧГ="_s); }

// The goods line of the library; nothing, with `refusal` set, when a number does not fit its
// fixed field.
std::optional<QString> LibraryLine(const Value& row, QString& refusal) {
  const QString name_text = GenTrimAll(Text(row, u"наименование"));
  // The three numbers are prepared as text first, so that their real lengths can be checked before
  // Fill brings them to width. The price loses its point and so goes in hundredths: 12.50 becomes
  // "1250" and later "00001250". The largest price that fits is 999999.99; 1000000.00 has nine
  // digits and is refused.
  const struct {
    QStringView what;
    QString value;
    int32_t width;
  } numbers[] = {{u"PLU", Plain(Member(row, u"plu")), 6},
                 {u"код", Plain(Member(row, u"код")), 13},
                 {u"цена", GenStrReplace(Price(row), u"."_s, QString()), 8}};
  for (const auto& number : numbers) {
    // A number exactly as long as its field is accepted. The first one that is too long, in the
    // order PLU, code, price, ends the check and is the one named in the refusal.
    if (GenStrLen(number.value) > number.width) {
      refusal = u"у товара \"" + name_text + u"\" " + number.what + u" " + number.value +
                u" не помещается в поле весов из " + QString::number(number.width) +
                u" знаков. Загрузка не производится";
      return std::nullopt;
    }
  }
  const QStringList name = NameLines(name_text, 28);
  // The fields are joined without separators, so position alone tells them apart: the PLU starts
  // at character 17, the code at 23, the two name lines at 36 and 66, the price at 97. Changing
  // any width shifts everything after it. value(1) gives an empty string for a one-line name,
  // which Fill turns into 30 spaces.
  return u"0002070000000100" + Fill(numbers[0].value, 6, u"0", true) +
         Fill(numbers[1].value, 13, u"0", true) + Fill(OneField(name.value(0), {}), 30, u" ", false) +
         Fill(OneField(name.value(1), {}), 30, u" ", false) + u" " + Fill(numbers[2].value, 8, u"0", true) +
         u"0" + u"00" + u"0000" + u"00000000000" + u"0001" + u"0000" + u"000" + u"000" + u"000";
}

// Builds the 15 separated fields of the goods file. Numbers go through Pad, so a wide one
// lengthens its field instead of refusing the upload as LibraryLine does. A price of 12.5 is
// written as "12.50" with two spaces in front. Goods sold by weight get "0" in the eleventh field,
// others "1". Commas in the name become points because the comma is the default separator.
QString AutonomousLine(const Value& row, const QString& separator) {
  const QStringList name = NameLines(GenTrimAll(Text(row, u"наименование")), 28);
  QStringList pieces;
  pieces << Pad(Plain(Member(row, u"plu")), 6, u" ", true) << Pad(Plain(Member(row, u"код")), 13, u"0", true)
         << u" 0"_s << Pad(Price(row), 7, u" ", true) << u" 0"_s << u"  0"_s << u"0"_s << u"  0"_s
         << Pad(PlainOrZero(Member(row, u"срокхранения")), 3, u" ", true) << u"       0"_s
         << (Flag(row, u"весовойтовар") ? u"0"_s : u"1"_s) << u"0"_s << u"0"_s
         << OneField(GenStrReplace(name.value(0), u","_s, u"."_s), separator)
         << OneField(GenStrReplace(name.value(1), u","_s, u"."_s), separator);
  return pieces.join(separator);
}

// A text document of the configuration, as the procedures below pass it.
void AddLine(const Value& document, const QString& line) { document.Call(u"добавитьстроку", line); }
// Turns a raised Error into false. The two public writers below negate this answer, so with them
// true means failure; check which one is being called before testing the result.
bool WriteDocument(const Value& document, const QString& path, const Value& code_page) {
  try {
    document.Call(u"записать", path, code_page);
    return true;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace

bool рэв_загрузитьвесыметротоледо(bool autonomous, const Value& document, const QString& separator,
                                  const Value& data, QString& refusal) {
  const UploadData upload(data);
  if (upload.goods.IsEmpty()) return true;
  // Lines are collected first and added to the document after the loop, so a refusal at a later
  // item leaves the document without the earlier ones.
  QStringList lines;
  for (const Value row : upload.goods) {
    // Goods with a zero price are left out without a message, in both modes. If nothing else
    // remains, the document stays empty and the caller reports that there are no goods.
    if (GenToFloat(Member(row, u"цена")) == Currency()) continue;
    if (autonomous) {
      lines << AutonomousLine(row, separator);
      continue;
    }
    const std::optional<QString> line = LibraryLine(row, refusal);
    if (!line) return false;
    lines << *line;
  }
  for (const QString& line : lines) AddLine(document, line);
  return true;
}

bool рэв_очиститьвесыметротоледо_бул(const Value&, bool autonomous, const Value& document, QString& error) {
  if (autonomous) {
    error = u"Весы работают автономно"_s;
    return false;
  }
  // A single command line takes the place of the goods lines; the caller writes it to the goods
  // file and sends it with te.
  AddLine(document, u"D:A"_s);
  return true;
}

bool рэв_создатьфайлнастроектоледо_бул(const Value& document, const QString& path, const Value& settings) {
  // The document is emptied first so that the file holds the settings of this one scale. The
  // section is named by the logical number, so number 5 gives "[5]", and spaces inside the IP
  // address are removed.
  document.Call(u"очистить");
  AddLine(document, u"[CONFIG]"_s);
  AddLine(document, u"MEDIA=1"_s);
  AddLine(document, u"COMPORT=1"_s);
  AddLine(document, u"[" + GenTrimAll(Text(settings, u"логическийномер")) + u"]");
  AddLine(document, u"NAME=" + GenTrimAll(Text(settings, u"наименование")));
  AddLine(document, u"IP=" + GenTrimAll(GenStrReplace(Text(settings, u"ipадрес"), u" "_s, QString())));
  AddLine(document, u"PORT=" + Plain(Member(settings, u"порт")));
  return !WriteDocument(document, path, Ansi());
}

bool рэв_записатьфайлтоваровдлявесов_бул(const Value& document, const QString& path, const QString&,
                                         const Value& code_page) {
  return !WriteDocument(document, path, code_page);
}

int32_t рэв_тествесовтоледо_инт(const Value& driver, const Value& document, const QString& settings_file,
                                const Value& code_page, const QString& scale_name,
                                const QString& goods_path) {
  // The pieces join into the record "0002040003000001000". It stays in the document after the
  // call, so the caller has to clear the document before adding goods lines.
  AddLine(document, u"0" + u"00204"_s + u"0003" + u"0000" + u"01" + u"000");
  // -1 is not among the codes that the answer check below treats as failures, so the caller has to
  // test for it separately before using that check.
  if (рэв_записатьфайлтоваровдлявесов_бул(document, goods_path, scale_name, code_page)) return -1;
  return GenToInteger(driver.Call(u"teex", settings_file, kTransferKey));
}

bool рэв_анализлогавесовтоледо_бул(const QString&, const QString& logical_number, const QString& folder, bool,
                                   const QString&) {
  // The log is searched by a two-character number, so scale "5" is looked up as "05". This is why
  // the caller refuses numbers of three or more characters.
  const QString number = Fill(logical_number, 2, u"0", true);
  const TextDocument log;
  // The folder is joined to the file name as it is and must therefore end with a path separator.
  if (log.Read(folder + u"log.txt", Ansi())) {
    for (int32_t n = 1; n <= log.LineCount(); ++n) {
      const QString line = log.Line(n);
      // The first line that starts with the number decides. If it lacks the success text the
      // search stops, and later lines for the same scale are not considered. That case, no line
      // for the scale and an unreadable log all end in the raised error.
      if (GenLeft(line, 2) != number) continue;
      if (GenStrFind(line, u"Передача OK!"_s) > 0) return false;
      break;
    }
  }
  throw Error(u"Ошибка анализа лога весов Mettler Toledo"_s);
}

bool рэв_обработкарезультатавыполненияметодатоледо_бул(int32_t answer, const QString& transscale_path,
                                                       const QString& scaleaddress_path, QString& error,
                                                       const QString& prefix) {
  // Here 1 means failure, while for loaddll and unloaddll 1 means success. Answer 1 leaves the
  // error text as it was, 13 and 14 name the file that could not be opened, and any other answer
  // counts as no failure.
  switch (answer) {
    case 1: return true;
    case 13: error = prefix + u"ошибка открытия файла: " + transscale_path; return true;
    case 14: error = prefix + u"ошибка открытия файла: " + scaleaddress_path; return true;
    default: return false;
  }
}

bool рэв_загрузкаочисткавесовметротоледо(const Value& driver, const Value& settings, const Value& data,
                                         bool upload, QString& error) {
  const QString name = Text(settings, u"наименование");
  const QString number = GenTrimAll(Text(settings, u"логическийномер"));
  const QString prefix = u"Весы: " + name + u", номер: " + number + u" - ";
  QString separator = Text(settings, u"разделитель");
  if (GenIsBlankString(separator)) separator = u","_s;
  const bool autonomous = Flag(settings, u"работатьавтономно");
  // One document serves the whole run: written empty, then with the test record, then cleared and
  // filled with the goods lines or the clearing command.
  const Value goods = NewObject(u"текстовыйдокумент");
  const QString cannot_write =
      u"Невозможно записать файл для весов \"" + name + u"\", проверьте путь и доступ к файлу.";
  // The log check reports trouble by raising. This wrapper moves the message into the error text
  // and answers true, so both calls below can simply return false.
  const auto log_fails = [&](const QString& folder) {
    try {
      return рэв_анализлогавесовтоледо_бул(name, number, folder, upload, prefix);
    } catch (const Error& failure) {
      error = failure.Message();
      return true;
    }
  };

  // Once loaded, the library is unloaded on every way out; a failure's own text stays, and only
  // the completed transfer reports an unload that failed.
  bool loaded = false;
  const ScopeGuard unload([&] {
    if (!loaded) return;
    try {
      driver.Call(u"unloaddll");
    } catch (const Error&) {
    }
  });
  QString folder, goods_path, transscale_path, scaleaddress_path;
  Value code_page;
  if (!autonomous) {
    if (GenStrLen(number) >= 3) {
      error = u"Длина логического номера для данных весов должна быть не больше двух"_s;
      return false;
    }
    // Stays -1 when loading raises, so an exception and a refusal by the library share the error
    // branch below.
    int32_t answer = -1;
    try {
      driver.Call(u"loaddll", kLibrary.toString());
      answer = GenToInteger(driver.Get(u"result"));
    } catch (const Error&) {
      answer = -1;
    }
    if (answer != 1) {
      error = prefix + u"невозможно загрузить библиотеки весов: " + kLibrary + u", код ошибки: " +
              QString::number(answer);
      return false;
    }
    // Set only after a successful load, so that the guard above does not unload a library that was
    // never loaded.
    loaded = true;
    folder = GenString(AppDispatch().Call(u"каталогпрограммы"));
    scaleaddress_path = folder + u"Scaleaddress.ini";
    transscale_path = folder + u"Transscale.ini";
    // For number 5 the goods file is "trf5.out". Transscale.ini must name the same file, followed
    // by the scale number on its second line.
    goods_path = folder + u"trf" + number + u".out";
    code_page = Oem();
    if (рэв_создатьфайлнастроектоледо_бул(NewObject(u"текстовыйдокумент"), scaleaddress_path, settings)) {
      error = prefix + u"ошибка записи файла настроек: " + scaleaddress_path;
      return false;
    }
    const Value transscale = NewObject(u"текстовыйдокумент");
    AddLine(transscale, u"trf" + number + u".out");
    // Creates the goods file, still empty, before Transscale.ini refers to it. A failure is
    // remembered and reported together with that of Transscale.ini, since both give the same
    // message.
    const bool goods_failed = рэв_записатьфайлтоваровдлявесов_бул(goods, goods_path, name, code_page);
    AddLine(transscale, number);
    if (goods_failed || !WriteDocument(transscale, transscale_path, code_page)) {
      error = cannot_write;
      return false;
    }
    const int32_t tested =
        рэв_тествесовтоледо_инт(driver, goods, u"Transscale.ini"_s, code_page, name, goods_path);
    // The test record that could not be written was never sent: the link is not known to work.
    if (tested == -1) {
      error = cannot_write;
      return false;
    }
    if (рэв_обработкарезультатавыполненияметодатоледо_бул(tested, transscale_path, scaleaddress_path, error,
                                                          prefix))
      return false;
    // The answer code alone is not enough: the log must also confirm the test transfer before
    // goods are sent.
    if (log_fails(folder)) return false;
  } else {
    goods_path = Text(settings, u"путьфайлатоваров");
    code_page = Ansi();
  }

  // The goods file is written in the document's current state first: empty for a scale working
  // on its own, so that clearing one, which is refused, still leaves its loader nothing to load.
  if (рэв_записатьфайлтоваровдлявесов_бул(goods, goods_path, name, code_page)) {
    error = cannot_write;
    return false;
  }
  // With the driver the document still holds the test record, which would otherwise go out ahead
  // of the goods lines.
  goods.Call(u"очистить");
  if (upload) {
    QString refusal;
    if (!рэв_загрузитьвесыметротоледо(autonomous, goods, separator, data, refusal)) {
      error = prefix + refusal;
      return false;
    }
  } else if (!рэв_очиститьвесыметротоледо_бул(settings, autonomous, goods, error)) {
    return false;
  }
  if (рэв_записатьфайлтоваровдлявесов_бул(goods, goods_path, name, code_page)) {
    error = cannot_write;
    return false;
  }
  // Reached with no lines when the data has no goods or all of them have a zero price. The goods
  // file has by then been rewritten empty. Clearing through the library always has its one command
  // line and passes.
  if (GenToInteger(goods.Call(u"количествострок")) == 0) {
    error = prefix + u"нет товаров для загрузки";
    return false;
  }
  // In autonomous mode the work ends with the written file; no driver is called and no log is
  // read.
  if (autonomous) return true;

  if (upload) {
    driver.Call(u"teex", u"Transscale.ini"_s, kTransferKey);
  } else {
    driver.Call(u"te", u"Transscale.ini"_s);
  }
  const int32_t transferred = GenToInteger(driver.Get(u"result"));
  if (рэв_обработкарезультатавыполненияметодатоледо_бул(transferred, transscale_path, scaleaddress_path,
                                                        error, prefix))
    return false;
  if (log_fails(folder)) return false;
  // Reset before the explicit unload, so that the guard does not unload a second time, even if
  // this call raises.
  loaded = false;
  int32_t unloaded = transferred;
  bool raised = false;
  try {
    driver.Call(u"unloaddll");
    unloaded = GenToInteger(driver.Get(u"result"));
  } catch (const Error&) {
    raised = true;
  }
  // A failed unload sets the error text but the answer stays true, because the transfer has
  // already been confirmed by the log. A caller must therefore judge the outcome by the answer and
  // not by whether the text is empty.
  if (raised || unloaded != 1) {
    error = prefix + u"невозможно выгрузить библиотеки весов: " + kLibrary + u", код ошибки: " +
            QString::number(unloaded);
  }
  return true;
}

}  // namespace tillon::cashier
