// Probecon: drives the loyalty module end to end without the payment manager.
//
//   Probecon [card] [-p] [-s <roubles of the sale>] [-b <roubles of points to write off>]
//
// It prints in the ANSI code page, waits for a key at the end and always exits with 0.
#include <cstdio>
#include <iostream>
#include <sstream>

#include "payments/interface/payment_module.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/io/library.h"

namespace tillon::probecon {
namespace {

constexpr char kTestCard[] = "7700000017";
constexpr int kNotFound = 2;

struct Options {
  QByteArray card = kTestCard;
  bool properties = false;
  int32_t sale = 1000;
  int32_t points = 500;
};

// A decimal integer as atoi reads it: a text that is no number is 0.
int32_t Number(const QString& text) { return std::atoi(text.toLatin1().constData()); }

Options ReadOptions(const QStringList& args) {
  Options options;
  if (!args.isEmpty()) options.card = ToAnsi(args[0]);
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (arg.size() < 2 || (arg[0] != u'-' && arg[0] != u'/')) continue;
    const QString name = arg.mid(1).toLower();
    const bool has_value = i + 1 < args.size();
    if (name == u"p") {
      options.properties = true;
    } else if (name == u"s" && has_value) {
      options.sale = Number(args[i + 1]) * 100;
    } else if (name == u"b" && has_value) {
      const int32_t points = Number(args[i + 1]) * 100;
      if (points != 0) options.points = points;
    }
  }
  return options;
}

void Print(const QString& text) {
  const QByteArray bytes = ToAnsi(text) + '\n';
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  std::fflush(stdout);
}

QString Text(const char* ansi) { return ansi ? FromAnsi(ansi) : QString(); }

// Kopecks as roubles in the stream's default floating form: 1000 is "10", 1250 "12.5".
QString Roubles(int64_t kopecks) {
  std::ostringstream out;
  out << double(kopecks) / 100;
  return QString::fromStdString(out.str());
}

// A failure that ends the sequence, with the text to print.
struct Stop {
  QString text;
};

Stop ModuleError(QStringView source, int32_t code, const QString& text) {
  return {Format(u"Ошибка выполнения модуля (источник: %s): %d(%.8x), %s", source, code, code, text)};
}

struct Exports {
  TInitFn init;
  TGetInfoFn get_info;
  TDoneFn done;
  TDiscountCardFn get_discount_card_info;
  TPayFn correct_discount_card;
  TPayFn pay;
  TShowPropertiesFn show_properties;
};

template <class Function>
Function Bind(const SharedLibrary& library, const char* name) {
  const auto address = library.Find<Function>(name);
  if (!address)
    throw Stop{Format(u"Ошибка получения адреса процедуры '%s': %d", QString::fromLatin1(name), kNotFound)};
  return address;
}

void PrintAnswer(const TPayStructure7& record, QStringView bonus_label) {
  Print(u"...Успешно."_s);
  Print(bonus_label + Roubles(record.BonusAmount));
  Print(u"\tСообщение: "_s + Text(record.DisplayMessage));
  Print(u"\tСтрока продажи: "_s + Text(record.StringForBuy));
  Print(u"\tСтрока для печати: "_s + Text(record.StringFoPrint));
}

void CorrectCard(const Exports& module, const Options& options, int32_t amount, QStringView source) {
  TPayStructure7 record{};
  record.Amount = amount;
  record.CardNumber = options.card.constData();
  Print(u"\tКарта: "_s + Text(record.CardNumber));
  Print(u"\tСумма чека: "_s + Roubles(record.Amount));
  if (module.correct_discount_card(&record) == 0)
    throw ModuleError(source, record.Error, Text(record.ErrorMsg));
  PrintAnswer(record, u"\tНачислено баллов: ");
}

// The module stays loaded after Run, for its Done.
void Run(const Options& options, bool& initialised, Exports& module, std::optional<SharedLibrary>& library) {
  try {
    // Beside the program, and loaded as the payment manager loads a module: its code runs as this
    // program, root included.
    library.emplace(LoadOwnLibrary(u"Loyalix.dll"_s));
  } catch (const LibraryError&) {
    throw Stop{Format(u"Ошибка загрузки модуля: %d", kNotFound)};
  } catch (const UntrustedFileError& refusal) {
    throw Stop{refusal.Message()};
  }
  module = {Bind<TInitFn>(*library, "Init"),
            Bind<TGetInfoFn>(*library, "GetInfo"),
            Bind<TDoneFn>(*library, "Done"),
            Bind<TDiscountCardFn>(*library, "GetDiscountCardInfo"),
            Bind<TPayFn>(*library, "CorrectDiscountCard"),
            Bind<TPayFn>(*library, "Pay"),
            Bind<TShowPropertiesFn>(*library, "ShowProperties")};

  TInfo info{};
  if (module.get_info(&info) == 0)
    throw ModuleError(u"GetInfo", -2, u"Невозможно получить информацию о модуле"_s);
  Print(u"Информация о модуле."_s);
  Print(u"\tВерсия протокола: "_s + QString::number(info.Version));
  Print(u"\tИмя: \""_s + Text(info.Name) + u"\"");
  if (!info.AddInfo) {
    Print(u"\tДополнтельная информация: Отсутствует"_s);
  } else {
    const auto& capabilities = *static_cast<const TAddInfo6*>(info.AddInfo);
    Print(u"\tДополнтельная информация: "_s);
    Print(u"\t\tReadCardOnCash: "_s + QString::number(capabilities.ReadCardOnCash));
    Print(u"\t\tMultiAuth: "_s + QString::number(capabilities.MultiAuth));
    Print(u"\t\tReadPhoneNumberOnCash: "_s + QString::number(capabilities.ReadPhoneNumberOnCash));
    Print(u"\t\tReadServiceProviderOnCash: "_s + QString::number(capabilities.ReadServiceProviderOnCash));
    Print(u"\t\tMultiCloseDay: "_s + QString::number(capabilities.MultiCloseDay));
  }
  if (options.properties) module.show_properties();

  TErrorStruct error{};
  if (module.init(ToAnsi(library->Path()).constData(), &error) == 0)
    throw ModuleError(u"Init", error.Error, Text(error.ErrorMsg));
  initialised = true;

  Print(u"Запрос информации о карте..."_s);
  TDiscountCardStructure7 card{};
  card.CardNumber = options.card.constData();
  if (module.get_discount_card_info(&card) == 0)
    throw ModuleError(u"GetDiscountCardInfo", card.Error, Text(card.ErrorMsg));
  Print(u"Успешно."_s);
  Print(u"Информация о карте:"_s);
  Print(u"\tНомер: "_s + Text(card.CardNumber));
  Print(u"\tБаланс: "_s + Roubles(card.Balance));
  Print(u"\tСкидка: "_s + QString::number(card.Discount));

  Print(u"Продажа с начислением бонусов..."_s);
  CorrectCard(module, options, options.sale, u"CorrectDiscountCard");
  Print(u"Возврат начисленных бонусов..."_s);
  CorrectCard(module, options, options.sale != 0 ? -options.sale : -500, u"CorrectDiscountCard(inverse)");

  Print(u"Продажа со списанием бонусов..."_s);
  const QByteArray bonus_name = ToAnsi(u"Оплата баллами"), cash_name = ToAnsi(u"Оплата наличными");
  const TPaysArray bonus{.Articul = 1, .PayName = bonus_name.constData(), .Amount = options.points};
  const TPaysArray cash{
      .Articul = 2, .PayName = cash_name.constData(), .Amount = options.sale - options.points};
  const TPaysArray* lines[] = {&bonus, &cash};
  TPayStructure7 pay{};
  pay.PaysCount = 2;
  pay.Pays = lines;
  pay.Amount = options.points;
  pay.CardNumber = options.card.constData();
  Print(u"\tКарта: "_s + Text(pay.CardNumber));
  Print(u"\tСумма чека: "_s + Roubles(options.sale));
  Print(u"\tБаллов для списания: "_s + Roubles(options.points));
  if (module.pay(&pay) == 0) throw ModuleError(u"Pay", pay.Error, Text(pay.ErrorMsg));
  PrintAnswer(pay, u"\tСписано баллов: ");
}

}  // namespace
}  // namespace tillon::probecon

int main(int argc, char** argv) {
  using namespace tillon::probecon;
  using namespace Qt::StringLiterals;
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const Options options = ReadOptions(args);
  bool initialised = false;
  Exports module{};
  std::optional<tillon::SharedLibrary> library;
  try {
    Run(options, initialised, module, library);
  } catch (const Stop& stop) {
    Print(u"Error: "_s + stop.text);
  } catch (...) {
    Print(u"Unknown Error..."_s);
  }
  if (initialised && module.done() == 0) Print(u"Ошибка вызова Done()..."_s);
  library.reset();
  std::getchar();
  return 0;
}
