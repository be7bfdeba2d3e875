/*
 * Gives the Russian name of a cash or operation register by its number. Each kind has a table,
 * built on the first request and only read afterwards: regular runs of registers are computed from
 * a base number and word lists, and the others come from lists of single names. The order of the
 * words in a list is therefore part of the numbering. With `cap_fn` set, a short list is asked
 * before the table, because some numbers then have another meaning or none. `GetRes` is applied to
 * the chosen text at each request, so its result is never kept in a table.
 */
#include "driver/common/register_names.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <iterator>

#include "driver/common/resources.h"
#include "platform/core/text.h"

namespace tillon::driver {
namespace {

// One register named on its own. The text is a plain pointer to a literal, which lets the lists be
// compile-time constants; `Str` makes the string when a table is built.
struct Name {
  int32_t number;
  const char16_t* text;
};

using Names = QHash<int32_t, QString>;

// The four operations of a receipt, in the order that their registers follow.
constexpr std::array<const char16_t*, 4> kOperations = {u"продаж", u"покупок", u"возврата продаж",
                                                        u"возврата покупок"};
// The position is the tax's index `i` in `AddCashBlock`, worth four registers. In the receipt
// block the turnover of the third letter for purchases is 88 + 4 * 2 + 1 = 97.
constexpr std::array<const char16_t*, 4> kTaxLetters = {u"А", u"Б", u"В", u"Г"};
// The second rate lies four registers after the first in each of the four groups from 4192 to
// 4223.
constexpr std::array<const char16_t*, 2> kTaxRates = {u"18/118", u"10/110"};
// The settlement kinds of the fiscal drive's totals.
constexpr std::array<const char16_t*, 4> kSettlements = {u"приход", u"возврат прихода", u"расход",
                                                         u"возврат расхода"};
// The same kinds in the same order as `kSettlements`, for the names of registers 4355 to 4362,
// where the kind starts with a capital. A change of order in one list does not carry over to the
// other.
constexpr std::array<const char16_t*, 4> kSettlementsCapitalised = {u"Приход", u"Возврат прихода", u"Расход",
                                                                    u"Возврат расхода"};
// The twelve totals of one settlement kind, each followed by the kind in parentheses.
constexpr std::array<const char16_t*, 12> kSettlementTotals = {
    u" Итоговая сумма расчета, указанного в чеке (БСО) (",
    u" Итоговая сумма по чекам (БСО) наличными (",
    u" Итоговая сумма по чекам (БСО) электронными (",
    u" Итоговая сумма по чеку (БСО) предоплатой (зачетом аванса) (",
    u" Итоговая сумма по чеку (БСО) постоплатой (в кредит) (",
    u" Итоговая сумма по чеку (БСО) встречным предоставлением (",
    u" Итоговая сумма НДС чека по ставке 18% (",
    u" Итоговая сумма НДС чека по ставке 10% (",
    u" Итоговая сумма расчета по чеку с НДС по ставке 0% (",
    u" Итоговая сумма расчета по чеку без НДС (",
    u" Итоговая сумма НДС чека по расч. ставке 18/118 (",
    u" Итоговая сумма НДС чека по расч. ставке 10/110 (",
};

// These numbers lie between the computed runs: 120 separates the receipt block (0 to 119) from the
// shift block (121 to 240), and 4228, 4291 and 4354 stand around the two runs of fiscal drive
// totals. 253 and 254 have no entry, so without `cap_fn` they get the text for an unknown
// register.
constexpr Name kSingleCashRegisters[] = {
    {120, u"Наличность в кассе на момент закрытия чека"},
    {241, u"Накопление наличности в кассе"},
    {242, u"Накопление внесений за смену"},
    {243, u"Накопление выплат за смену"},
    {244, u"Необнуляемая сумма до фискализации"},
    {245, u"Сумма продаж в смене из ЭКЛЗ"},
    {246, u"Сумма покупок в смене из ЭКЛЗ "},
    {247, u"Сумма возвратов продаж в смене из ЭКЛЗ"},
    {248, u"Сумма возвратов покупок в смене из ЭКЛЗ"},
    {249, u"Сумма аннулированных продаж в смене"},
    {250, u"Сумма аннулированных покупок в смене"},
    {251, u"Сумма аннулированных возвратов продаж в смене"},
    {252, u"Сумма аннулированных возвратов покупок в смене"},
    {255, u"Накопления по аннулированиям в смене"},
    {4224, u"Сумма чеков коррекции прихода"},
    {4225, u"Сумма чеков коррекции расхода"},
    {4226, u"Сумма чеков коррекции возврата прихода"},
    {4227, u"Сумма чеков коррекции возврата расхода"},
    {4228, u"Итоги ФН: кол-во смен"},
    {4291, u"Итоги смены ФН: номер смены"},
    {4354, u"Непереданные чеки ФН: Кол-во непереданных чеков и чеков коррекции со всеми признаками расчётов"},
};

// The cash registers that a model with a fiscal drive does not use.
constexpr int32_t kUnusedWithFiscalDrive[] = {244, 245, 246, 247, 248, 253, 254, 255};

// The surcharges of the four operations, whose words differ from kOperations.
constexpr std::array<const char16_t*, 4> kCheckSurcharges = {
    u"Количество надбавок на продажи в чеке", u"Количество надбавок на покупок в чеке",
    u"Количество надбавок на возврата продаж в чеке", u"Количество надбавок на возврата покупок в чеке"};
// Whole phrases rather than a pattern, since the word forms differ from those of the receipt list
// above. Entry `k` names operation register 140 + `k`.
constexpr std::array<const char16_t*, 4> kShiftSurcharges = {
    u"Количество надбавок на продажи в смене", u"Количество надбавок на покупки в смене",
    u"Количество надбавок на возвраты продаж в смене", u"Количество надбавок на возвраты покупок в смене"};
// Only the first word differs from `kOperations`; the order is the same, so one index `k` serves
// both lists.
constexpr std::array<const char16_t*, 4> kSurchargeWords = {u"продажи", u"покупок", u"возврата продаж",
                                                            u"возврата покупок"};
// The correction receipts of the four kinds, as the payment-type registers name them.
constexpr std::array<const char16_t*, 4> kCorrections = {u"прихода", u"расхода", u"возврата прихода",
                                                         u"возврата расхода"};

// Operation registers 144 to 198 and 255, each named on its own.
constexpr Name kOperRegisters[] = {
    {144, u"Количество чеков продаж в смене"},
    {145, u"Количество чеков покупок в смене"},
    {146, u"Количество чеков возврата продаж в смене"},
    {147, u"Количество чеков возврата покупок в смене"},
    {148, u"Номер чека продаж"},
    {149, u"Номер чека покупок"},
    {150, u"Номер чека возврата продаж"},
    {151, u"Номер чека возврата покупок"},
    {152, u"Сквозной номер документа"},
    {153, u"Количество внесений денежных сумм за смену"},
    {154, u"Количество выплат денежных сумм за смену"},
    {155, u"Номер внесения денежных сумм"},
    {156, u"Номер выплаты денежных сумм"},
    {157, u"Количество отмененных документов за смену"},
    {158, u"Номер сменного отчета без гашения"},
    {159, u"Номер сменного отчета с гашением до фискализации"},
    {160, u"Номер общего гашения"},
    {161, u"Номер полного фискального отчета"},
    {162, u"Номер сокращенного фискального отчета"},
    {163, u"Номер тестового прогона"},
    {164, u"Номер снятия показаний операционных регистров"},
    {165, u"Номер отчетов по секциям"},
    {166, u"Количество аннулирований"},
    {167, u"Количество запусков теста самодиагностики"},
    {168, u"Количество активизаций ЭКЛЗ"},
    {169, u"Количество отчетов по итогам активизации ЭКЛЗ"},
    {170, u"Количество отчетов по  номеру КПК  из ЭКЛЗ"},
    {171, u"Количество отчетов по контрольной ленте из ЭКЛЗ"},
    {172, u"Количество отчетов по  датам из ЭКЛЗ"},
    {173, u"Количество отчетов по  сменам из ЭКЛЗ"},
    {174, u"Количество отчетов по  итогам смен из ЭКЛЗ"},
    {175, u"Количество отчетов по  датам в отделе из ЭКЛЗ"},
    {176, u"Количество отчетов по  сменам в отделе из ЭКЛЗ"},
    {177, u"Количество закрытий архивов ЭКЛЗ"},
    {178, u"Номер отчета по налогам"},
    {179, u"Количество аннулированных чеков продаж"},
    {180, u"Количество аннулированных чеков покупок"},
    {181, u"Количество аннулированных чеков возврата продаж"},
    {182, u"Количество аннулированных чеков возврата покупок"},
    {183, u"Количество нефискальных документов в день"},
    {184, u"Количество нефискальных документов"},
    {185, u"Сквозной номер документа"},
    {186, u"Сквозной номер документа (старшее слово)"},
    {187, u"Количество стационарных проверок ПО ФП"},
    {188, u"Номер отчетов по кассирам"},
    {189, u"Номер отчетов почасовых"},
    {190, u"Номер отчетов по товарам"},
    {193, u"Количество нефискальных документов за смену"},
    {194, u"Количество нефискальных документов"},
    {195, u"Номер первого платежного документа в суточном (сменном) отчёте"},
    {196, u"Номер первого платежного документа в суточном (сменном) отчёте (старшее слово)"},
    {197, u"Количество аннулирований за смену"},
    {198, u"Количество аннулирований за смену (старшее слово)"},
    {255, u"Накопления по аннулированиям в смене"},
};

// The operation registers that a model with a fiscal drive uses otherwise.
constexpr Name kFiscalDriveOperRegisters[] = {
    {184, u"Количество отчетов в буфере отчетов"},
    {185, u"Сквозной номер документа (младшее слово)"},
    {186, u"Сквозной номер документа (старшее слово)"},
    {188, u"Не используется"},
    {189, u"Не используется"},
    {190, u"Не используется"},
    {191, u"Не используется"},
    {192, u"Не используется"},
    {193, u"Не используется"},
    {194, u"Не используется"},
    {195, u"Не используется"},
    {196, u"Количество шагов мотора (младшее слово)"},
    {197, u"Количество шагов мотора (старшее слово)"},
    {198, u"Количество отрезов (младшее слово)"},
    {199, u"Количество отрезов (старшее слово)"},
    {200, u"Общее количество чеков коррекции прихода"},
    {201, u"Общее количество чеков коррекции расхода"},
    {202, u"Количество чеков коррекции прихода за смену"},
    {203, u"Количество чеков коррекции расхода за смену"},
    {255, u"Не используется"},
};

// Reads up to the terminating zero, so the text must be a zero-ended literal.
QString Str(const char16_t* text) { return QString::fromUtf16(text); }
QString Number(int value) { return QString::number(value); }

// One receipt or shift block of cash registers, from `base`.
void AddCashBlock(Names& names, int32_t base, const QString& period) {
  // Four neighbouring registers hold the four operations, so `k` is added last and each
  // department, payment type or tax takes a step of four. In the shift block, department 3 with
  // sale returns is 121 + 4 * 2 + 2 = 131. The block fills offsets 0 to 119 without a gap.
  for (int k = 0; k < 4; ++k) {
    const QString operation = Str(kOperations[k]);
    for (int d = 1; d <= 16; ++d) {
      names[base + 4 * (d - 1) + k] = u"Накопление " + operation + u" в " + Number(d) + u" отдел " + period;
    }
    names[base + 64 + k] = u"Накопление скидок с " + operation + u' ' + period;
    names[base + 68 + k] = u"Накопление надбавок на " + Str(kSurchargeWords[k]) + u' ' + period;
    names[base + 72 + k] = u"Накопление оплат " + operation + u" наличными " + period;
    // Type 1 is cash, named above at offset 72, so this loop starts at 2 and fills offsets 76 to
    // 87. Types 5 to 16 lie far away, from 4096, and are added by `MakeCashRegisterNames`.
    for (int t = 2; t <= 4; ++t) {
      names[base + 76 + 4 * (t - 2) + k] =
          u"Накопление оплат " + operation + u" видом оплаты " + Number(t) + u' ' + period;
    }
    // Turnovers fill offsets 88 to 103 and tax amounts 104 to 119, in the same order of tax and
    // operation.
    for (int i = 0; i < 4; ++i) {
      names[base + 88 + 4 * i + k] =
          u"Оборот по налогу " + Str(kTaxLetters[i]) + u" с " + operation + u' ' + period;
      names[base + 104 + 4 * i + k] =
          u"Накопления по налогу " + Str(kTaxLetters[i]) + u" с " + operation + u' ' + period;
    }
  }
}

// The 62 totals of the fiscal drive, or of its shift, from `base`.
void AddFiscalDriveTotals(Names& names, int32_t base, const QString& prefix) {
  // The number runs on with each name stored, so the order of the statements is the numbering. A
  // total added or removed in the middle would shift all the names after it.
  int32_t number = base;
  names[number++] = prefix + u" Кол-во операций";
  // Each kind takes 13 registers, its count and then its twelve totals, so the counts stand at
  // offsets 1, 14, 27 and 40. From base 4229, register 4232 is the cash total of the first kind.
  for (const char16_t* kind : kSettlements) {
    names[number++] = prefix + u" Кол-во операций с признаком расчета «" + Str(kind) + u'»';
    for (const char16_t* total : kSettlementTotals) names[number++] = prefix + Str(total) + Str(kind) + u')';
  }
  names[number++] = prefix + u" Кол-во чеков коррекций со всеми признаками расчётов";
  // Corrections come as pairs of count and sum, at offsets 54 to 61. That ends the run from 4229
  // at 4290, just before the single register 4291.
  for (const char16_t* kind : kSettlements) {
    names[number++] = prefix + u" Кол-во чеков коррекций с признаком расчета «" + Str(kind) + u'»';
    names[number++] = prefix + u" Итоговая сумма по чекам коррекции с признаком расчета «" + Str(kind) + u'»';
  }
}

Names MakeCashRegisterNames() {
  Names names;
  AddCashBlock(names, 0, u"в чеке"_s);
  AddCashBlock(names, 121, u"в смене"_s);
  for (const Name& single : kSingleCashRegisters) names[single.number] = Str(single.text);
  for (int k = 0; k < 4; ++k) {
    const QString operation = Str(kOperations[k]);
    // Twelve payment types times four operations make 48 registers for the receipt, 4096 to 4143,
    // and as many for the shift, 4144 to 4191. Type 6 with purchases in a receipt is 4096 + 4 * 1
    // + 1 = 4101.
    for (int t = 5; t <= 16; ++t) {
      const QString name = u"Накопление оплат " + operation + u" видом оплаты " + Number(t);
      names[4096 + 4 * (t - 5) + k] = name + u" в чеке";
      names[4144 + 4 * (t - 5) + k] = name + u" в смене";
    }
    // The groups of eight alternate: receipt turnovers from 4192, receipt tax amounts from 4200,
    // then the shift's turnovers from 4208 and its tax amounts from 4216.
    for (int j = 0; j < 2; ++j) {
      const QString rate = Str(kTaxRates[j]);
      names[4192 + 4 * j + k] = u"Оборот по налогу " + rate + u" с " + operation + u" в чеке";
      names[4208 + 4 * j + k] = u"Оборот по налогу " + rate + u" с " + operation + u" в смене";
      names[4200 + 4 * j + k] = u"Накопления по налогу " + rate + u" с " + operation + u" в чеке";
      names[4216 + 4 * j + k] = u"Накопления по налогу " + rate + u" с " + operation + u" в смене";
    }
  }
  AddFiscalDriveTotals(names, 4229, u"Итоги ФН:"_s);
  AddFiscalDriveTotals(names, 4292, u"Итоги смены ФН:"_s);
  // Replaces the name just computed for offset 40 of the shift totals, the operation count of the
  // fourth kind, whose wording differs here. It must come after the call for base 4292, which
  // would otherwise overwrite it.
  names[4332] = u"Итоги смены ФН: Кол-во операций признака расчета возврат расхода"_s;
  // Count and sum alternate, so the four kinds step by two: counts at 4355, 4357, 4359 and 4361,
  // each sum one higher.
  for (int s = 0; s < 4; ++s) {
    const QString kind = Str(kSettlementsCapitalised[s]);
    names[4355 + 2 * s] =
        u"Непереданные чеки ФН: Кол-во чеков и чеков коррекции с признаком расчета «" + kind + u'»';
    names[4356 + 2 * s] =
        u"Непереданные чеки ФН: Итоговая сумма по чекам и чекам коррекции с признаком расчета «" + kind +
        u'»';
  }
  // Here the payment type runs fastest, not the kind: sixteen types of one kind lie together. The
  // second kind with type 3 is 4363 + 16 + 2 = 4381, and the last register named is 4426.
  for (int m = 0; m < 4; ++m) {
    for (int t = 1; t <= 16; ++t) {
      names[4363 + 16 * m + (t - 1)] =
          u"Накопление по чекам коррекции " + Str(kCorrections[m]) + u" в смене по типу оплаты " + Number(t);
    }
  }
  return names;
}

Names MakeOperRegisterNames() {
  Names names;
  // Both blocks have 72 registers: 64 for the departments, four for discounts and four for
  // surcharges. Purchases of department 2 in the shift are 72 + 4 * 1 + 1 = 77.
  for (const auto& [base, period] : {std::pair{0, u"в чеке"_s}, std::pair{72, u"в смене"_s}}) {
    for (int k = 0; k < 4; ++k) {
      const QString operation = Str(kOperations[k]);
      for (int d = 1; d <= 16; ++d) {
        names[base + 4 * (d - 1) + k] = u"Количество " + operation + u" в " + Number(d) + u" отдел " + period;
      }
      names[base + 64 + k] = u"Количество скидок с " + operation + u' ' + period;
    }
  }
  // Fills the last four places of each block, which the loop above leaves open.
  for (int k = 0; k < 4; ++k) {
    names[68 + k] = Str(kCheckSurcharges[k]);
    names[140 + k] = Str(kShiftSurcharges[k]);
  }
  for (const Name& single : kOperRegisters) names[single.number] = Str(single.text);
  return names;
}

// Searches without inserting, so the shared table stays unchanged whatever number is asked, a
// negative one included. A number with no entry gets the text that no description is available.
QString Lookup(const Names& names, int32_t number) {
  const auto found = names.constFind(number);
  return GetRes(found == names.cend() ? QStringView(u"Описание недоступно") : QStringView(*found));
}

}  // namespace

QString GetCashRegisterName(int32_t number, bool cap_fn) {
  // Built once, on the first call; the language makes other threads wait for that, and the
  // constant table is then only read.
  static const Names names = MakeCashRegisterNames();
  // This check must come before the lookup, because the table does hold names for most of these
  // numbers: 244 has a name of its own there, which is given only when `cap_fn` is false.
  if (cap_fn && std::ranges::find(kUnusedWithFiscalDrive, number) != std::end(kUnusedWithFiscalDrive)) {
    return GetRes(u"Не используется");
  }
  return Lookup(names, number);
}

QString GetOperRegisterName(int32_t number, bool cap_fn) {
  static const Names names = MakeOperRegisterNames();
  if (cap_fn) {
    // An entry here hides the common one: 184 is the report buffer's count with `cap_fn` and the
    // count of non-fiscal documents without it. Numbers missing from this list, such as 183, fall
    // through to the common table. Registers 199 to 203 are named only here, so without `cap_fn`
    // they count as unknown.
    const auto found = std::ranges::find(kFiscalDriveOperRegisters, number, &Name::number);
    if (found != std::end(kFiscalDriveOperRegisters)) return GetRes(found->text);
  }
  return Lookup(names, number);
}

}  // namespace tillon::driver
