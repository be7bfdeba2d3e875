#include "driver/equipment1c/device_params.h"

#include <cstdlib>

#include "driver/equipment1c/xml_values.h"
#include "driver/model/installation_settings.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {
namespace {

// The cloud service's HTTPS API, port 2443 and path /api/v2/: an installation's value.
QString DefaultODServerURL() {
  const char* value = std::getenv("TILLON_FISKORA_OD_SERVER_URL");
  return value != nullptr && *value != 0 ? QString::fromUtf8(value) : u"https://localhost:2443/api/v2/"_s;
}
QString DefaultKgKKTUrl() { return u"http://"_s + DefaultDeviceAddress() + u":80"_s; }

bool FlagText(const Variant& value) {
  const QString text = value.ToText();
  return text.compare(u"True", Qt::CaseInsensitive) == 0 || text == u"1";
}

std::vector<ParamChoice> NoChoices() { return {}; }

std::vector<ParamChoice> Ports() {
  std::vector<ParamChoice> choices;
  for (int port = 1; port <= 256; ++port)
    choices.push_back({u"COM"_s + QString::number(port), QString::number(port)});
  return choices;
}

std::vector<ParamChoice> Speeds() {
  std::vector<ParamChoice> choices;
  for (int speed : {2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600}) {
    choices.push_back({QString::number(speed), QString::number(speed)});
  }
  return choices;
}

std::vector<ParamChoice> ConnectionTypes() {
  return {{u"Локально"_s, u"0"_s}, {u"TCP (сервер ФР)"_s, u"1"_s}, {u"DCOM (сервер ФР)"_s, u"2"_s},
          {u"Escape"_s, u"3"_s},   {u"Эмулятор"_s, u"5"_s},        {u"TCP socket"_s, u"6"_s}};
}

std::vector<ParamChoice> ProtocolTypes() {
  return {{u"Стандартный"_s, u"0"_s}, {u"Протокол ККТ 2.0"_s, u"1"_s}};
}

std::vector<ParamChoice> FFDVersions() { return {{u"ФФД 1.05"_s, u"2"_s}, {u"ФФД 1.2"_s, u"4"_s}}; }

QString Number(int value) { return QString::number(value); }
QString Flag(bool value) { return value ? u"True"_s : u"False"_s; }

constexpr QStringView kLink = u"Параметры связи";
constexpr QStringView kDevice = u"Параметры устройства";
constexpr QStringView kFormat = u"Формат чека";
constexpr QStringView kCloud = u"Orange Data";
constexpr QStringView kKg = u"Kg ККТ";

#define INTEGER(page, group, field, caption, choices)                      \
  ParamRow {                                                               \
    page, group, #field, caption, ParamKind::kInteger,                     \
        [](TDeviceParams17& p, const Variant& v) { p.field = v.ToInt(); }, \
        [](const TDeviceParams17& d) { return Number(d.field); }, choices  \
  }
#define TEXT(page, group, field, caption)                                   \
  ParamRow {                                                                \
    page, group, #field, caption, ParamKind::kText,                         \
        [](TDeviceParams17& p, const Variant& v) { p.field = v.ToText(); }, \
        [](const TDeviceParams17& d) { return d.field; }, NoChoices         \
  }
#define BOOLEAN(page, group, field, caption)                                \
  ParamRow {                                                                \
    page, group, #field, caption, ParamKind::kBoolean,                      \
        [](TDeviceParams17& p, const Variant& v) { p.field = v.ToBool(); }, \
        [](const TDeviceParams17& d) { return Flag(d.field); }, NoChoices   \
  }
#define FLAG_TEXT(page, group, field, caption)                               \
  ParamRow {                                                                 \
    page, group, #field, caption, ParamKind::kFlagText,                      \
        [](TDeviceParams17& p, const Variant& v) { p.field = FlagText(v); }, \
        [](const TDeviceParams17& d) { return Flag(d.field); }, NoChoices    \
  }

// The rows that settings of several interfaces share, each group in its order.
std::vector<ParamRow> LinkAndDevice() {
  return {
      INTEGER(kLink, kLink, ConnectionType, u"Тип подключения", ConnectionTypes),
      INTEGER(kLink, kLink, ProtocolType, u"Тип протокола", ProtocolTypes),
      INTEGER(kLink, kLink, Port, u"Порт", Ports),
      INTEGER(kLink, kLink, Baudrate, u"Скорость", Speeds),
      INTEGER(kLink, kLink, Timeout, u"Таймаут", NoChoices),
      TEXT(kLink, kLink, ComputerName, u"Имя компьютера"),
      TEXT(kLink, kLink, IPAddress, u"IP адрес"),
      INTEGER(kLink, kLink, TCPPort, u"TCP порт", NoChoices),
      INTEGER(kDevice, kDevice, AdminPassword, u"Пароль администратора", NoChoices),
      INTEGER(kDevice, kDevice, QRCodeDotWidth, u"Толщина точки QR Code (3-8)", NoChoices),
  };
}

std::vector<ParamRow> ItemFormat() {
  return {
      FLAG_TEXT(kFormat, kFormat, EnablePaymentSignPrint, u"Печатать признак и способ расчета (ФФД 1.05)"),
      INTEGER(kFormat, kFormat, ItemNameLength,
              u"Кол-во используемых символов наименования товара (0 - использовать целиком)", NoChoices),
      INTEGER(kFormat, kFormat, CheckFontNumber, u"Номер шрифта тела чека", NoChoices),
  };
}

std::vector<ParamRow> CloudLink() {
  return {
      FLAG_TEXT(kCloud, kCloud, ODEnabled, u"Включить передачу данных в Orange Data"),
      TEXT(kCloud, kCloud, ODServerURL, u"URL сервера"),
      TEXT(kCloud, kCloud, ODINN, u"ИНН"),
      TEXT(kCloud, kCloud, ODGroup, u"Группа"),
      TEXT(kCloud, kCloud, ODCertFileName, u"Путь к файлу клиентского сертификата (.crt)"),
      TEXT(kCloud, kCloud, ODKeyFileName, u"Путь к файлу клиентского ключа (.key)"),
      TEXT(kCloud, kCloud, ODSignKeyFileName, u"Путь к файлу ключа для подписи запросов (.pem)"),
      TEXT(kCloud, kCloud, ODKeyName, u"Название ключа для проверки подписи (опционально)"),
      INTEGER(kCloud, kCloud, ODRetryCount, u"Количество попыток подтверждения документа", NoChoices),
      INTEGER(kCloud, kCloud, ODRetryTimeout, u"Время между попытками подтверждения документа, сек.",
              NoChoices),
  };
}

std::vector<ParamRow> CloudTaxSystems() {
  return {
      BOOLEAN(kCloud, u"Системы налогообложения", ODTaxOSN, u"ОСН"),
      BOOLEAN(kCloud, u"Системы налогообложения", ODTaxUSND, u"УСН доход"),
      BOOLEAN(kCloud, u"Системы налогообложения", ODTaxUSNDMR, u"УСН доход минус расход"),
      BOOLEAN(kCloud, u"Системы налогообложения", ODTaxENVD, u"ЕНВД"),
      BOOLEAN(kCloud, u"Системы налогообложения", ODTaxESN, u"ЕСН"),
      BOOLEAN(kCloud, u"Системы налогообложения", ODTaxPSN, u"ПСН"),
  };
}

std::vector<ParamRow> Joined(std::initializer_list<std::vector<ParamRow>> groups) {
  std::vector<ParamRow> rows;
  for (const std::vector<ParamRow>& group : groups) rows.insert(rows.end(), group.begin(), group.end());
  return rows;
}

const std::vector<ParamRow>& Rows() {
  static const std::vector<ParamRow> rows = Joined({
      LinkAndDevice(),
      {
          BOOLEAN(kDevice, kDevice, CheckClock, u"Синхронизировать часы ККТ перед открытием смены"),
          BOOLEAN(kFormat, kFormat, DisablePrintReports,
                  u"Не печатать фискальные отчеты и чеки внесения/выемки на бумаге"),
      },
      ItemFormat(),
      {
          BOOLEAN(kFormat, kFormat, EnableNonFiscalHeader, u"Печатать заголовок нефиск. документа"),
          BOOLEAN(kFormat, kFormat, EnableNonFiscalFooter, u"Печатать окончание нефиск. документа"),
      },
      CloudLink(),
      {
          ParamRow{kCloud, u"ФФД", "ODFFDVersion", u"Версия ФФД", ParamKind::kTextNumber,
                   [](TDeviceParams17& p, const Variant& v) {
                     bool ok = false;
                     const int value = v.ToText().trimmed().toInt(&ok);
                     if (!ok)
                       throw AutomationError(hr::kTypeMismatch, u"Could not convert variant to Integer"_s);
                     p.ODFFDVersion = value;
                   },
                   [](const TDeviceParams17& d) { return Number(d.ODFFDVersion); }, FFDVersions},
          BOOLEAN(kCloud, u"Параметры ККТ", ODKKTRetailDelivery, u"ККТ для развозной торговли"),
      },
      CloudTaxSystems(),
      {
          BOOLEAN(kKg, kKg, KgKKTEnabled, u"Работать с Kg KKT"),
          TEXT(kKg, kKg, KgKKTUrl, u"URL ККТ в формате http://<адрес>:80"),
      },
  });
  return rows;
}

// The field names of these rows differ from the names 1C sets.
#define NAMED(page, group, name, field, caption, kind, read, show)                                     \
  ParamRow {                                                                                           \
    page, group, name, caption, kind, [](TDeviceParams17& p, const Variant& v) { p.field = read(v); }, \
        [](const TDeviceParams17& d) { return show(d.field); }, NoChoices                              \
  }

bool TrueText(const Variant& value) { return value.ToText().compare(u"True", Qt::CaseInsensitive) == 0; }
QString Text(const Variant& value) { return value.ToText(); }
QString Same(const QString& text) { return text; }

constexpr QStringView kTaxes = u"Налоговые ставки и типы оплат";
constexpr QStringView kLog = u"Настройка лога";

std::vector<ParamRow> TaxesAndLog(bool v22) {
  std::vector<ParamRow> rows;
  if (v22) {
    rows.push_back(
        NAMED(kTaxes, kTaxes, "CloseSession", CloseSession,
              u"Закрывать смену для программирования налоговых ставок (в случае некорректных значений)",
              ParamKind::kFlagText, FlagText, Flag));
  } else {
    rows.push_back(
        NAMED(kTaxes, kTaxes, "CloseSession", CloseSession,
              u"Закрывать смену для программирования налоговых ставок (в случае некорректных значений)",
              ParamKind::kFlagText, TrueText, Flag));
  }
  rows.push_back(
      NAMED(kTaxes, kTaxes, "PayName1", Paynames[0], u"Тип безнал. оплаты 1", ParamKind::kText, Text, Same));
  rows.push_back(
      NAMED(kTaxes, kTaxes, "PayName2", Paynames[1], u"Тип безнал. оплаты 2", ParamKind::kText, Text, Same));
  rows.push_back(
      NAMED(kTaxes, kTaxes, "PayName3", Paynames[2], u"Тип безнал. оплаты 3", ParamKind::kText, Text, Same));
  rows.push_back(
      NAMED(kLog, kLog, "EnableLog", LogEnabled, u"Вести лог", ParamKind::kFlagText, FlagText, Flag));
  rows.push_back(
      NAMED(kLog, kLog, "LogFileName", LogFileName, u"Путь к файлу лога", ParamKind::kText, Text, Same));
  return rows;
}

double Real(const Variant& value) { return value.ToDouble(); }
QString RealText(double value) { return QString::number(value, 'g', 15); }
int Integer(const Variant& value) { return value.ToInt(); }

const std::vector<ParamRow>& Rows11() {
  static const std::vector<ParamRow> rows = [] {
    std::vector<ParamRow> all = LinkAndDevice();
    all.pop_back();  // the dot width of QR codes is no setting of 1.1
    all.pop_back();  // the administrator password follows the user's
    const std::vector<ParamRow> device = {
        NAMED(kDevice, kDevice, "UserPassword", UserPassword, u"Пароль пользователя", ParamKind::kInteger,
              Integer, Number),
        INTEGER(kDevice, kDevice, AdminPassword, u"Пароль администратора", NoChoices),
        NAMED(kDevice, kDevice, "CloseSession", CloseSession, u"Закрывать смену", ParamKind::kFlagText,
              TrueText, Flag),
        NAMED(kDevice, kDevice, "BufferStrings", BufferStrings, u"Буферизировать строки", ParamKind::kBoolean,
              FlagText, Flag),
        INTEGER(kDevice, kDevice, BarcodeFirstLine, u"Номер линии для загрузки QR Code", NoChoices),
        INTEGER(kDevice, kDevice, QRCodeHeight, u"Высота QR Code, точек", NoChoices),
        NAMED(kTaxes, kTaxes, "Tax1", Taxes[1], u"Ставка 1", ParamKind::kInteger, Real, RealText),
        NAMED(kTaxes, kTaxes, "Tax2", Taxes[2], u"Ставка 2", ParamKind::kInteger, Real, RealText),
        NAMED(kTaxes, kTaxes, "Tax3", Taxes[3], u"Ставка 3", ParamKind::kInteger, Real, RealText),
        NAMED(kTaxes, kTaxes, "Tax4", Taxes[4], u"Ставка 4", ParamKind::kInteger, Real, RealText),
        NAMED(kTaxes, kTaxes, "PayName1", Paynames[0], u"Тип безнал. оплаты 1", ParamKind::kText, Text, Same),
        NAMED(kTaxes, kTaxes, "PayName2", Paynames[1], u"Тип безнал. оплаты 2", ParamKind::kText, Text, Same),
        NAMED(kTaxes, kTaxes, "PayName3", Paynames[2], u"Тип безнал. оплаты 3", ParamKind::kText, Text, Same),
        NAMED(kLog, kLog, "EnableLog", LogEnabled, u"Вести лог", ParamKind::kFlagText, FlagText, Flag),
    };
    all.insert(all.end(), device.begin(), device.end());
    return all;
  }();
  return rows;
}

const std::vector<ParamRow>& Rows2x(bool v22) {
  static const std::vector<ParamRow> rows21 = Joined({LinkAndDevice(), TaxesAndLog(false)});
  static const std::vector<ParamRow> rows22 =
      Joined({LinkAndDevice(), TaxesAndLog(true), ItemFormat(), CloudLink(), CloudTaxSystems()});
  return v22 ? rows22 : rows21;
}

QString TypeValue(ParamKind kind) {
  switch (kind) {
    case ParamKind::kText: return u"String"_s;
    case ParamKind::kBoolean:
    case ParamKind::kFlagText: return u"Boolean"_s;
    default: return u"Number"_s;
  }
}

}  // namespace

TDeviceParams17 TDeviceParams17::Defaults() {
  TDeviceParams17 params;
  params.AdminPassword = FactorySysAdminPassword();
  params.IPAddress = DefaultDeviceAddress();
  params.ODServerURL = DefaultODServerURL();
  params.KgKKTUrl = DefaultKgKKTUrl();
  return params;
}

TDeviceParams17 TDeviceParams17::Defaults2x(const QString& log_file) {
  TDeviceParams17 params = Defaults();
  params.Timeout = 3000;
  params.TCPPort = 211;
  params.CloseSession = true;
  params.Paynames = {u"ПЛАТ.КАРТОЙ"_s, u"КРЕДИТОМ"_s, u"СЕРТИФИКАТОМ"_s};
  params.LogFileName = log_file;
  return params;
}

std::span<const ParamRow> ParamRows() { return Rows(); }
std::span<const ParamRow> ParamRows2x(bool v22) { return Rows2x(v22); }
std::span<const ParamRow> ParamRows11() { return Rows11(); }

TDeviceParams17 TDeviceParams17::Defaults11() {
  TDeviceParams17 params = Defaults2x(QString());
  params.Timeout = 1000;
  params.CloseSession = false;
  params.BufferStrings = true;
  params.BarcodeFirstLine = 1;
  params.QRCodeHeight = 200;
  params.UserPassword = FactoryOperatorPassword();
  return params;
}

QString ParamListXml() { return ParamListXml(Rows(), TDeviceParams17::Defaults()); }

QString ParamListXmlWithoutAddress(std::span<const ParamRow> rows, TDeviceParams17 defaults) {
  defaults.IPAddress.clear();
  return ParamListXml(rows, defaults);
}

QString ParamListXml(std::span<const ParamRow> rows, const TDeviceParams17& defaults) {
  pugi::xml_document document;
  pugi::xml_node settings = document.append_child("Settings");
  pugi::xml_node page, group;
  QStringView page_caption, group_caption;
  for (const ParamRow& row : rows) {
    if (!page || row.page != page_caption) {
      page = settings.append_child("Page");
      SetAttribute(page, "Caption", row.page.toString());
      page_caption = row.page;
      group = {};
    }
    if (!group || row.group != group_caption) {
      group = page.append_child("Group");
      SetAttribute(group, "Caption", row.group.toString());
      group_caption = row.group;
    }
    pugi::xml_node parameter = group.append_child("Parameter");
    SetAttribute(parameter, "Name", QString::fromLatin1(row.name));
    SetAttribute(parameter, "Caption", row.caption.toString());
    SetAttribute(parameter, "Description", row.caption.toString());
    SetAttribute(parameter, "TypeValue", TypeValue(row.kind));
    SetAttribute(parameter, "ReadOnly", u"False"_s);
    if (const QString fallback = row.default_text(defaults); !fallback.isEmpty()) {
      SetAttribute(parameter, "DefaultValue", fallback);
    }
    if (const std::vector<ParamChoice> choices = row.choices(); !choices.empty()) {
      pugi::xml_node list = parameter.append_child("ChoiceList");
      for (const ParamChoice& choice : choices) {
        pugi::xml_node item = list.append_child("Item");
        SetAttribute(item, "Value", choice.value);
        item.text() = choice.caption.toUtf8().constData();
      }
    }
  }
  return XmlText(document);
}

QString TracedValue(QStringView name, const Variant& value) {
  if (name.contains(u"Password", Qt::CaseInsensitive)) return u"******"_s;
  try {
    return value.ToText();
  } catch (const std::exception&) {
    return u"?"_s;
  }
}

}  // namespace tillon::driver::onec
