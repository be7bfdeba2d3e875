#include "driver/model/printer_model.h"

#include "driver/model/installation_settings.h"

#include <algorithm>

#include "driver/common/driver_error.h"
#include "driver/common/logger.h"
#include "driver/common/register_names.h"
#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::driver {
namespace {

struct BuiltInParam {
  int32_t id;
  QString name;
  QString def_value;
  QString text;
};

const std::vector<BuiltInParam>& BuiltInParams() {
  static const std::vector<BuiltInParam> params{
      {1, u"CapJrnSensor"_s, u"1"_s, u"Весовой датчик контрольной ленты"_s},
      {2, u"CapJrnOpticalSensor"_s, u"1"_s, u"Оптический датчик контрольной ленты"_s},
      {3, u"CapJrnLeverSensor"_s, u"1"_s, u"Рычаг термоголовки контрольной ленты"_s},
      {4, u"CapRecSensor"_s, u"1"_s, u"Весовой датчик чековой ленты"_s},
      {5, u"CapRecOpticalSensor"_s, u"1"_s, u"Оптический датчик чековой ленты"_s},
      {6, u"CapRecLeverSensor"_s, u"1"_s, u"Рычаг термоголовки чековой ленты"_s},
      {7, u"CapSlpDocumentHiSensor"_s, u"1"_s, u"Верхний датчик подкладного документа"_s},
      {8, u"CapSlpDocumentLoSensor"_s, u"1"_s, u"Нижний датчик подкладного документа"_s},
      {9, u"CapCoverSensor"_s, u"1"_s, u"Датчик крышки"_s},
      {10, u"CapEKLZOverflowSensor"_s, u"1"_s, u"Флаг заполнения ЭКЛЗ"_s},
      {11, u"CapTaxCalc"_s, u"1"_s, u"Поле \"Начисление налогов\" доступно"_s},
      {12, u"TaxCalcField"_s, u"0"_s, u"Номер поля \"Начисление налогов\""_s},
      {13, u"CapCashDrawerAsPresenter"_s, u"0"_s, u"Состояние ДЯ как датчик бумаги в презентере"_s},
      {14, u"CapCashDrawerSensor"_s, u"1"_s, u"Датчик денежного ящика"_s},
      {15, u"CapPrsPaperInSensor"_s, u"1"_s, u"Датчик бумаги на входе в презентер"_s},
      {16, u"CapPrsPaperOutSensor"_s, u"1"_s, u"Датчик бумаги на выходе из презентера"_s},
      {17, u"CapPresenter"_s, u"1"_s, u"Презентер поддерживается"_s},
      {18, u"CapPresenterCommands"_s, u"1"_s, u"Поддержка команд работы с презентером"_s},
      {19, u"CapBillAcceptor"_s, u"1"_s, u"Купюроприемник поддерживается"_s},
      {20, u"CapSlip"_s, u"1"_s, u"Подкладной документ поддерживается"_s},
      {21, u"CapNonfiscalDocument"_s, u"1"_s, u"Поддержка команд нефискального документа"_s},
      {22, u"CapJournal"_s, u"1"_s, u"Контрольная лента поддерживается"_s},
      {23, u"CapTaxKeyboard"_s, u"0"_s, u"Клавиатура НИ поддерживается"_s},
      {24, u"Font1Width"_s, u"0"_s, u"Ширина печати шрифтом 1"_s},
      {25, u"Font2Width"_s, u"0"_s, u"Ширина печати шрифтом 2"_s},
      {26, u"SwapLineBytes"_s, u"0"_s, u"Переворачивать байты при печати линии"_s},
      {27, u"FirstDrawLine"_s, u"1"_s, u"Номер первой печатаемой линии"_s},
      {28, u"CapTillBase"_s, u"0"_s, u"Поддержка протокола базовой кассы"_s},
      {29, u"InnDigitCount"_s, u"12"_s, u"Количество цифр в ИНН"_s},
      {30, u"RnmDigitCount"_s, u"10"_s, u"Количество цифр в РНМ"_s},
      {34, u"CapEJournal"_s, u"1"_s, u"ЭКЛЗ поддерживается"_s},
      {35, u"CapCutterPresent"_s, u"1"_s, u"Отрезчик поддерживается"_s},
      {36, u"DefaultTaxPassword"_s, u"0"_s, u"Пароль НИ по умолчанию"_s},
      {37, u"DefaultSysPassword"_s, QString::number(FactorySysAdminPassword()),
       u"Пароль сис. администратора по умолч."_s},
      {38, u"LongRnmDigitCount"_s, u"14"_s, u"Количество цифр в длинном РНМ"_s},
      {39, u"LongSerialDigitCount"_s, u"0"_s, u"Количество цифр в длинном заводском номере"_s},
      {40, u"CapTaxPasswordLock"_s, u"1"_s, u"ФР блокируется по неверному паролю налогового инспектора"_s},
      {41, u"CapInnLeadingZeros"_s, u"1"_s, u"Ведущие нули в ИНН"_s},
      {42, u"CapRnmLeadingZeros"_s, u"1"_s, u"Ведущие нули в РНМ"_s},
      {43, u"BluetoothTableNumber"_s, u"0"_s, u"Номер таблицы настроек Bluetooth"_s},
      {44, u"CapAltProtocol"_s, u"0"_s, u"Поддержка протокола ККТ 2.0"_s},
      {45, u"CapWrapNonFiscalString"_s, u"0"_s, u"Перенос нефискальных строк"_s},
      {46, u"CapWrapWithFontNonFiscapString"_s, u"0"_s, u"Перенос нефискальных строк номером шрифта"_s},
      {47, u"CapWrapFiscalString"_s, u"0"_s, u"Перенос фискальных строк"_s},
      {48, u"CapWrapWithFontFiscalString"_s, u"0"_s, u"Перенос фискальных строк номером шрифта"_s},
      {49, u"CapChiefCashier"_s, u"0"_s, u"Права \"СТАРШИЙ КАССИР\""_s},
      {50, u"CapLastPrintResult"_s, u"0"_s, u"Поле \"результат последней печати\""_s},
      {51, u"CapLoadBlockGraphics"_s, u"0"_s, u"Блочная загрузка графики в команде C4h"_s},
      {52, u"CapErrorDescription"_s, u"0"_s, u"Запрос описания ошибки"_s},
      {53, u"MaxCmdLength"_s, u"255"_s, u"Максимальная длина команды"_s},
      {54, u"CapPrintFlagsGraphics"_s, u"0"_s, u"Поддержка флагов печати в командах С3h и C5h"_s},
      {55, u"MaxLineWidth"_s, u"40"_s, u"Максимальная ширина печати графической линии в байтах"_s},
      {56, u"CapRecSensorVert"_s, u"0"_s, u"Датчик чековой ленты (вертикальный)"_s},
      {57, u"CapSKNO"_s, u"0"_s, u"Поддержка СКНО"_s},
      {58, u"CapDrawScale"_s, u"0"_s, u"Поддержка печати графики с масштабированием"_s},
      {59, u"Cap2DBarcode"_s, u"0"_s, u"Поддержка печати 2D штрихкода"_s},
      {60, u"CapMFP"_s, u"0"_s, u"Поддержка МФП"_s},
      {61, u"CapEJ5"_s, u"0"_s, u"Поддержка ЭКЛЗ5"_s},
      {62, u"CapGraphics512"_s, u"0"_s, u"Поддержка графики 512"_s},
      {63, u"MaxLineWidth512"_s, u"64"_s, u"Ширина графической линии в буфере графики-512"_s},
      {64, u"MaxLineCount512"_s, u"600"_s, u"Количество линий в буфере графики-512"_s},
      {65, u"HeaderTableNumber"_s, u"4"_s, u"Таблица заголовка чека"_s},
      {66, u"TrailerTableNumber"_s, u"4"_s, u"Таблица подвала чека"_s},
      {67, u"HeaderStartRow"_s, u"1"_s, u"Начальный ряд заголовка чека"_s},
      {68, u"TrailerStartRow"_s, u"1"_s, u"Начальный ряд подвала чека"_s},
      {69, u"NumHeaderLines"_s, u"4"_s, u"Количество строк заголовка чека"_s},
      {70, u"NumTrailerLines"_s, u"0"_s, u"Количество строк подвала чека"_s},
      {71, u"CapFN"_s, u"0"_s, u"Поддержка фискального накопителя"_s},
      {72, u"FSTableNumber"_s, u"18"_s, u"Номер таблицы FiscalStorage"_s},
      {73, u"OFDTableNumber"_s, u"19"_s, u"Номер таблицы параметров ОФД"_s},
      {74, u"CapEoD"_s, u"0"_s, u"Поддержка EoD"_s},
      {75, u"EmbeddedTableNumber"_s, u"24"_s, u"Номер таблицы встраиваемой техники"_s},
      {76, u"FFDVersionTableNumber"_s, u"17"_s, u"Номер таблицы с версией ФФД"_s},
      {77, u"FFDVersionFieldNumber"_s, u"17"_s, u"Номер поля с версией ФФД"_s},
      {78, u"CapTagAutoPrint"_s, u"0"_s, u"Поддержка автопечати тегов"_s},
      {79, u"Cap2DBarcodeFooter"_s, u"0"_s, u"Поддержка 2D штрихкодов в футере"_s},
      {80, u"CapFN11"_s, u"0"_s, u"Поддержка ФН 1.1"_s},
      {81, u"CapCorrectionAsRec"_s, u"0"_s, u"Поддержка чеков коррекции как обычных чеков"_s},
      {82, u"CapExtendedErrorCode"_s, u"0"_s,
       u"Поддержка в команде 6BH отсутствия параметров или передачи четырехбайтного расширенного кода ошибки"_s},
      {83, u"CapFDExtendedAnswer"_s, u"0"_s, u"Поддержка расширенных ответов на команды формирования ФД"_s},
      {84, u"CapAuthorization"_s, u"0"_s, u"Требуется авторизация на команды формирования ФД"_s},
  };
  return params;
}

[[noreturn]] void InvalidParamId(int32_t ID) {
  throw EDriverError(-9, u"Invalid parameter ID, "_s + QString::number(ID));
}

const TLogger& ModelLogger() {
  static const TLogger logger(u"TPrinterModel"_s);
  return logger;
}

}  // namespace

QString ParamValueToStr(const Variant& value) {
  if (value.IsBool()) return value.ToBool() ? u"1"_s : u"0"_s;
  if (value.IsEmpty()) return {};
  if (value.IsText()) return value.ToText();
  if (value.IsInteger()) return QString::number(value.ToInt64());
  return value.ToText();
}

bool ParamTextToBool(const QString& text) {
  const QString trimmed = text.trimmed();
  bool ok = false;
  const double number = trimmed.toDouble(&ok);
  if (ok) return number != 0;
  if (trimmed.compare(u"true", Qt::CaseInsensitive) == 0) return true;
  if (trimmed.compare(u"false", Qt::CaseInsensitive) == 0) return false;
  throw ConvertError(u"'"_s + text + u"' is not a valid boolean value"_s);
}

TModelParamRec& TModelParams::Add(TModelParamRec item) { return FItems.emplace_back(std::move(item)); }

TModelParamRec& TModelParams::Add(int32_t ID, const QString& Name, const Variant& DefValue,
                                  const QString& Text) {
  return Add(ID, Name, DefValue, DefValue, Text);
}

TModelParamRec& TModelParams::Add(int32_t ID, const QString& Name, const Variant& DefValue,
                                  const Variant& Value, const QString& Text) {
  return Add(TModelParamRec{ID, ParamValueToStr(Value), Name, Text, ParamValueToStr(DefValue)});
}

TModelParamRec* TModelParams::ItemByID(int32_t ID) {
  const auto found =
      std::find_if(FItems.begin(), FItems.end(), [&](const auto& item) { return item.ID == ID; });
  return found == FItems.end() ? nullptr : &*found;
}

const TModelParamRec* TModelParams::ItemByID(int32_t ID) const {
  return const_cast<TModelParams*>(this)->ItemByID(ID);
}

void TModelParams::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) { return a.ID < b.ID; });
}

TPrinterModel::TPrinterModel(TPrinterModels* owner) : FOwner(owner) { SetDefaults(); }

void TPrinterModel::SetDefaults() {
  FName.clear();
  FModelID = 0;
  FParams.Clear();
  for (const BuiltInParam& param : BuiltInParams()) {
    FParams.Add(TModelParamRec{param.id, param.def_value, param.name, param.text, param.def_value});
  }
  FParams.Sort();
  for (int n = 0; n <= 255; ++n) {
    const QString name = GetOperRegisterName(n, true);
    FParams.Add(kOperRegParam + n, u"OperRegNumber"_s + QString::number(n), name,
                u"Операционный регистр"_s + u' ' + QString::number(n));
  }
  for (int n = 0; n <= 255; ++n) {
    const QString name = GetCashRegisterName(n, true);
    FParams.Add(kCashRegParam + n, u"CashRegNumber"_s + QString::number(n), name,
                u"Денежный регистр"_s + u' ' + QString::number(n));
  }
  for (int n = 4096; n <= 4426; ++n) {
    const QString name = GetCashRegisterName(n, true);
    FParams.Add(kCashRegExParam + n, u"CashRegNumberEx"_s + QString::number(n), name,
                u"Денежный регистр"_s + u' ' + QString::number(n));
  }
}

Variant TPrinterModel::GetParamValue(int32_t ID) const {
  switch (ID) {
    case kReservedParam: return Variant(0);
    case kModelIdParam: return Variant(FModelID);
    case kModelNameParam: return Variant(FName);
  }
  const TModelParamRec* param = FParams.ItemByID(ID);
  if (param == nullptr) InvalidParamId(ID);
  return Variant(param->Value);
}

void TPrinterModel::SetParamValue(int32_t ID, const Variant& value) {
  switch (ID) {
    case kReservedParam: return;
    case kModelIdParam: FModelID = value.ToInt(); return;
    case kModelNameParam: FName = value.ToText(); return;
  }
  TModelParamRec* param = FParams.ItemByID(ID);
  if (param == nullptr) InvalidParamId(ID);
  param->Value = ParamValueToStr(value);
  if (ID == CapFN) RenameRegisters(ParamTextToBool(param->Value));
}

bool TPrinterModel::GetBoolParamValue(int32_t ID) const {
  // A capability is asked at every answer, and the catalogue writes nearly all of them "0" or "1".
  if (ID != kReservedParam && ID != kModelIdParam && ID != kModelNameParam) {
    if (const TModelParamRec* param = FParams.ItemByID(ID); param && param->Value.size() == 1) {
      const char16_t digit = param->Value.front().unicode();
      if (digit == u'0' || digit == u'1') return digit == u'1';
    }
  }
  const Variant value = GetParamValue(ID);
  return value.IsText() ? ParamTextToBool(value.ToText()) : value.ToBool();
}

int32_t TPrinterModel::GetIntParamValue(int32_t ID) const {
  const Variant value = GetParamValue(ID);
  if (!value.IsText()) return value.ToInt();
  bool ok = false;
  const int32_t number = value.ToText().trimmed().toInt(&ok);
  if (!ok) throw ConvertError(u"'"_s + value.ToText() + u"' is not a valid integer value"_s);
  return number;
}

QString TPrinterModel::GetStrParamValue(int32_t ID) const { return ParamValueToStr(GetParamValue(ID)); }

QString TPrinterModel::GetOperRegName(int32_t n) const {
  try {
    return GetStrParamValue(kOperRegParam + n);
  } catch (const std::exception& error) {
    ModelLogger().Error(u"GetOperRegName "_s + QString::number(n) + u": "_s + ErrorText(error));
    return {};
  }
}

QString TPrinterModel::GetCashRegName(int32_t n) const {
  try {
    return GetStrParamValue(kCashRegParam + n);
  } catch (const std::exception& error) {
    ModelLogger().Error(u"GetCashRegName: "_s + QString::number(n) + u": "_s + ErrorText(error));
    return {};
  }
}

QString TPrinterModel::GetCashRegNameEx(int32_t n) const {
  try {
    return GetStrParamValue(kCashRegExParam + n);
  } catch (const std::exception& error) {
    ModelLogger().Error(u"GetCashRegNameEx: "_s + QString::number(n) + u": "_s + ErrorText(error));
    return {};
  }
}

void TPrinterModel::RenameRegisters(bool fiscal_drive) {
  for (int n = 0; n <= 255; ++n) {
    if (TModelParamRec* param = FParams.ItemByID(kOperRegParam + n)) {
      param->Value = GetOperRegisterName(n, fiscal_drive);
    }
    if (TModelParamRec* param = FParams.ItemByID(kCashRegParam + n)) {
      param->Value = GetCashRegisterName(n, fiscal_drive);
    }
  }
}

void TPrinterModel::Assign(const TPrinterModel& source) {
  if (&source == this) return;
  FModelID = source.FModelID;
  FName = source.FName;
  FParams.Assign(source.FParams);
}

TPrinterModel& TPrinterModels::Add() { return *FItems.emplace_back(std::make_unique<TPrinterModel>(this)); }

void TPrinterModels::Delete(int index) { FItems.erase(FItems.begin() + index); }

TPrinterModel* TPrinterModels::ItemByModelID(int32_t ID) {
  for (const auto& item : FItems) {
    if (item->ModelID() == ID) return item.get();
  }
  return nullptr;
}

TPrinterModel& TPrinterModels::GetDefaultModel() {
  if (!FDefaultModel) FDefaultModel = std::make_unique<TPrinterModel>();
  return *FDefaultModel;
}

void TPrinterModels::SortOnID() {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const auto& a, const auto& b) { return a->ModelID() < b->ModelID(); });
}

void TPrinterModels::SortOnNames() {
  std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) {
    return QString::compare(a->Name(), b->Name(), Qt::CaseInsensitive) < 0;
  });
}

QString TPrinterModels::GetNames() const {
  QString names;
  for (const auto& item : FItems) names += item->Name() + u"\r\n"_s;
  return names;
}

}  // namespace tillon::driver
