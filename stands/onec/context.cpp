// The connection, the global context and the object manager.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "platform/automation/addin.h"
#include "platform/automation/class_registry.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "stands/onec/client_files.h"
#include "stands/onec/device_processings.h"
#include "stands/onec/edo_documents.h"
#include "stands/onec/enumerations.h"
#include "stands/onec/exchange_services.h"
#include "stands/onec/global_functions.h"
#include "stands/onec/main_form.h"
#include "stands/onec/registration.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"
#include "stands/onec/xml_values.h"

namespace tillon::onec {
namespace {

class Metadata final : public Automated<Metadata>, public Value1C {
 public:
  static const MemberTable<Metadata>& Members() {
    using Row = Member<Metadata>;
    static const MemberTable<Metadata> table{
        Row::Method(1, u"Name", u"Имя", [](Metadata& self) { return self.stand_->GetShop().metadata_name; }),
        Row::Method(2, u"Version", u"Версия",
                    [](Metadata& self) { return self.stand_->GetShop().metadata_version; }),
        Row::ReadOnly(3, u"Enums", u"Перечисления",
                      [](Metadata& self) { return EnumerationMetadata(self.stand_->GetShop().file); }),
    };
    return table;
  }
  explicit Metadata(std::shared_ptr<Stand> stand) : stand_(std::move(stand)) {}
  QString Presentation() const override { return u"ОбъектМетаданныхКонфигурация"_s; }

 private:
  StandLink stand_;
};

class LogicalModules final : public Automated<LogicalModules>, public Value1C {
 public:
  static const MemberTable<LogicalModules>& Members() {
    using Row = Member<LogicalModules>;
    static const MemberTable<LogicalModules> table{
        // The hook's name, then the context the procedure passes (one or two values, or none).
        Row::Method(1, u"GetHandler", u"получитьобработчик",
                    [](LogicalModules& self, Args args) {
                      if (args.empty() || args.size() > 3) return CallResult::Refused(hr::kBadParamCount);
                      return CallResult(self.stand_->Handler(args[0].To<QString>()));
                    }),
    };
    return table;
  }
  explicit LogicalModules(std::shared_ptr<Stand> stand) : stand_(std::move(stand)) {}
  QString Presentation() const override { return u"LogicalModules"_s; }

 private:
  StandLink stand_;
};

class ObjectManager final : public Automated<ObjectManager>, public Value1C {
 public:
  static const MemberTable<ObjectManager>& Members() {
    using Row = Member<ObjectManager>;
    static const MemberTable<ObjectManager> table{
        Row::Method(1, u"GetSharedObject", u"получитьобщийобъект",
                    [](ObjectManager& self, const QString& name) { return self.stand_->SharedObject(name); }),
        // The shared object of that name, made from the ProgID on first use.
        Row::Method(2, u"CreateSharedObject", u"СоздатьОбщийОбъект",
                    [](ObjectManager& self, const QString& prog_id, const QString& name) {
                      Variant object = self.stand_->SharedObject(name);
                      if (object.IsEmpty()) {
                        object = Variant(CreateObject(prog_id));
                        self.stand_->ShareObject(name, object);
                      }
                      return object;
                    }),
        // The common form of that name, made and shared on first use.
        Row::Method(4, u"CreateCommonForm", u"создатьобщуюформу",
                    [](ObjectManager& self, const QString& name, const QString&) {
                      Variant form = self.stand_->SharedObject(name);
                      if (form.IsEmpty()) {
                        form = NewCommonForm(self.stand_, name);
                        self.stand_->ShareObject(name, form);
                      }
                      return form;
                    }),
        Row::Method(3, u"UnloadSharedObject", u"ВыгрузитьОбщийОбъект",
                    [](ObjectManager& self, const QString& name, const QString& key) {
                      self.stand_->ShareObject(name, Variant());
                      self.stand_->Record(u"ВыгрузитьОбщийОбъект: " + name + u", " + key);
                    }),
    };
    return table;
  }
  explicit ObjectManager(std::shared_ptr<Stand> stand) : stand_(std::move(stand)) {}
  QString Presentation() const override { return u"МенеджерОбъектов"_s; }

 private:
  StandLink stand_;
};

// "%п1" in the text stands for the value of key п1; the longest keys go first, so п10 is not п1.
QString Substituted(QString text, const std::optional<Variant>& values) {
  if (!values || values->IsEmpty()) return text;
  std::vector<std::pair<QString, QString>> items;
  for (const Variant& item : *values) {
    items.emplace_back(u'%' + item.Get(u"Ключ").ToText(), PresentationOf(item.Get(u"Значение")));
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  for (const auto& [key, value] : items) text.replace(key, value, Qt::CaseInsensitive);
  return text;
}

QString Slashed(QString path) { return path.replace(u'\\', u'/'); }

// внешниеобработки: a processing from a file that the shop file lists below the external-components
// folder; any other path is a file that does not exist.
class ExternalProcessings final : public Automated<ExternalProcessings>, public Value1C {
 public:
  static const MemberTable<ExternalProcessings>& Members() {
    using Row = Member<ExternalProcessings>;
    static const MemberTable<ExternalProcessings> table{
        Row::Method(1, u"Create", u"Создать",
                    [](ExternalProcessings& self, const QString& path, const std::optional<bool>&) {
                      return self.Open(path);
                    }),
        Row::Method(
            2, u"GetForm", u"ПолучитьФорму",
            [](ExternalProcessings& self, const QString& path, const std::optional<Variant>&,
               const std::optional<Variant>&, const std::optional<Variant>&) { return self.Open(path); }),
    };
    return table;
  }
  explicit ExternalProcessings(std::shared_ptr<Stand> stand) : stand_(std::move(stand)) {}
  QString Presentation() const override { return u"ВнешниеОбработкиМенеджер"_s; }

 private:
  Variant Open(const QString& path) {
    Shop& shop = stand_->GetShop();
    const QString folder =
        Slashed(shop.settings->Find(u"КаталогВнешнихКомпонент").value_or(Variant()).ToText());
    QString relative = Slashed(path);
    if (!relative.startsWith(folder)) Raise(u"Файл не обнаружен: " + path);
    relative = relative.mid(folder.size());
    const std::string key = relative.toStdString();
    if (!shop.processings.contains(key)) Raise(u"Файл не обнаружен: " + path);
    return NewDeviceProcessing(stand_, shop.processings[key]);
  }

  StandLink stand_;
};

// альтернативныефункциинасервере: the paths of the operating system the stand runs on.
class ServerFunctions final : public Automated<ServerFunctions>, public Value1C {
 public:
  static const MemberTable<ServerFunctions>& Members() {
    using Row = Member<ServerFunctions>;
    static const MemberTable<ServerFunctions> table{
        Row::Method(1, u"AdaptPath", u"АдаптироватьОписаниеПутиПодТекОС",
                    [](ServerFunctions&, const QString& path) { return Slashed(path); }),
        Row::Method(2, u"PathSeparator", u"СимволРазделенияПапокВПути",
                    [](ServerFunctions&) { return u"/"_s; }),
    };
    return table;
  }
  QString Presentation() const override { return u"ОбщийМодуль"_s; }
};

// альтернативныефункции: the configuration's replacements of platform functions. Its wait is a
// pause on the process's clock, during which whatever the stand lets run meanwhile runs first.
class AlternativeFunctions final : public Automated<AlternativeFunctions>, public Value1C {
 public:
  static const MemberTable<AlternativeFunctions>& Members() {
    using Row = Member<AlternativeFunctions>;
    static const MemberTable<AlternativeFunctions> table{
        Row::Method(1, u"Wait", u"wait",
                    [](AlternativeFunctions& self, int milliseconds) {
                      if (milliseconds < 0) Raise(u"Неверное значение параметра: время ожидания");
                      self.stand_->Wait(milliseconds);
                    }),
    };
    return table;
  }
  explicit AlternativeFunctions(StandLink stand) : stand_(std::move(stand)) {}
  QString Presentation() const override { return u"ОбщийМодуль"_s; }

 private:
  StandLink stand_;
};

// The configuration's JSON texts: objects are structures, arrays are arrays, and a text in the form
// "yyyy-mm-ddThh:nn:ss" is a date, both ways.
// `maps`: objects become a Соответствие, as the configuration's JSON reader reads them (the
// platform's reader told to read into a Соответствие), so any key is kept; otherwise a Структура,
// whose keys must be 1C names.
Variant ValueOfJson(const Shop::Json& json, bool maps) {
  if (json.is_string()) {
    const QString text = QString::fromStdString(json.get<std::string>());
    if (const auto moment = DateTime::TryParse(text, u"yyyy-mm-ddThh:nn:ss")) return *moment;
    return text;
  }
  if (json.is_array()) {
    VariantArray items;
    for (const auto& item : json) items.push_back(ValueOfJson(item, maps));
    return Array::Make(std::move(items));
  }
  if (json.is_object() && maps) {
    const auto map = std::make_shared<Map>();
    for (const auto& [key, value] : json.items())
      map->Insert(QString::fromStdString(key), ValueOfJson(value, maps));
    return map;
  }
  if (json.is_object()) {
    const auto structure = Structure::Make();
    for (const auto& [key, value] : json.items())
      structure->Insert(QString::fromStdString(key), ValueOfJson(value, maps));
    return structure;
  }
  return FromJson(json);
}

Shop::Json JsonOfValue(const Variant& value) {
  switch (value.Type()) {
    case VarType::kEmpty:
    case VarType::kNull: return nullptr;
    case VarType::kBool: return value.ToBool();
    case VarType::kText: return value.ToText().toStdString();
    case VarType::kDate: return value.ToDate().Format(u"yyyy-mm-ddThh:nn:ss").toStdString();
    case VarType::kCurrency:
    case VarType::kDouble: return value.ToDouble();
    default: break;
  }
  if (value.IsNumber()) return static_cast<int64_t>(value.ToDouble());
  if (value.As<Array>()) {
    Shop::Json items = Shop::Json::array();
    for (const Variant& item : value) items.push_back(JsonOfValue(item));
    return items;
  }
  if (value.As<Map>()) {
    Shop::Json object = Shop::Json::object();
    for (const Variant& item : value) {
      const Variant key = item.Get(u"Ключ");
      if (!key.IsText()) Raise(u"Недопустимый тип ключа соответствия для JSON");
      object[key.ToText().toStdString()] = JsonOfValue(item.Get(u"Значение"));
    }
    return object;
  }
  if (value.As<Structure>()) {
    Shop::Json object = Shop::Json::object();
    for (const Variant& item : value)
      object[item.Get(u"Ключ").ToText().toStdString()] = JsonOfValue(item.Get(u"Значение"));
    return object;
  }
  Raise(u"Недопустимый тип значения для JSON");
}

// The internal string of a value: a value table as {"table": [rows]} with its amounts as
// {"currency": text}, everything else as JSON.
Shop::Json InternalOf(const Variant& value) {
  const auto table = value.As<ValueTable>();
  if (!table) return JsonOfValue(value);
  Shop::Json rows = Shop::Json::array();
  for (const auto& row : table->Rows()) {
    Shop::Json cells = Shop::Json::object();
    for (const Variant& column : value.Get(u"Колонки")) {
      const QString name = column.Get(u"Имя").ToText();
      const Variant& cell = (*row)[name];
      cells[name.toStdString()] =
          cell.Type() == VarType::kCurrency
              ? Shop::Json{{"currency", cell.ToCurrency().ToString(u'.').toStdString()}}
              : JsonOfValue(cell);
    }
    rows.push_back(cells);
  }
  return {{"table", rows}};
}

class JsonModule final : public Automated<JsonModule>, public Value1C {
 public:
  static const MemberTable<JsonModule>& Members() {
    using Row = Member<JsonModule>;
    static const MemberTable<JsonModule> table{
        Row::Method(1, u"ReadJson", u"ПрочитатьТекстВФорматеJSON",
                    [](JsonModule&, const QString& text) { return ReadJsonText(text, true); }),
        // The configuration's further arguments (formatting flags) change nothing here.
        Row::Method(
            2, u"WriteJson", u"ЗаписатьТекстВФорматеJSON",
            [](JsonModule&, const Variant& value, const std::optional<bool>&, const std::optional<bool>&,
               const std::optional<bool>&) { return QString::fromStdString(JsonOfValue(value).dump()); }),
    };
    return table;
  }
  QString Presentation() const override { return u"ОбщийМодуль"_s; }
};

// The configuration's base-2 texts.
QString Binary(const QString& a, const QString& b, bool both) {
  const qsizetype width = std::max(a.size(), b.size());
  const QString x = a.rightJustified(width, u'0');
  const QString y = b.rightJustified(width, u'0');
  QString result;
  for (qsizetype i = 0; i < width; ++i) {
    const bool p = x[i] == u'1';
    const bool q = y[i] == u'1';
    result += (both ? p && q : p || q) ? u'1' : u'0';
  }
  return result;
}

// A level of the event log, and the enumeration that gives them.
class LogLevel final : public Automated<LogLevel>, public Value1C {
 public:
  static const MemberTable<LogLevel>& Members() {
    static const MemberTable<LogLevel> table{};
    return table;
  }
  explicit LogLevel(QString name) : name_(std::move(name)) {}
  QString Presentation() const override { return name_; }
  QString TypeName() const override { return u"УровеньЖурналаРегистрации"_s; }

 private:
  QString name_;
};

class LogLevels final : public Automated<LogLevels>, public Value1C {
 public:
  static const MemberTable<LogLevels>& Members() {
    using Row = Member<LogLevels>;
    static const MemberTable<LogLevels> table{
        Row::ReadOnly(1, u"Error", u"Ошибка",
                      [](LogLevels&) { return std::make_shared<LogLevel>(u"Ошибка"_s); }),
        Row::ReadOnly(2, u"Warning", u"Предупреждение",
                      [](LogLevels&) { return std::make_shared<LogLevel>(u"Предупреждение"_s); }),
        Row::ReadOnly(3, u"Information", u"Информация",
                      [](LogLevels&) { return std::make_shared<LogLevel>(u"Информация"_s); }),
    };
    return table;
  }
  QString Presentation() const override { return u"ПеречислениеУровеньЖурналаРегистрации"_s; }
};

class GlobalContext final : public Automated<GlobalContext>, public Value1C {
 public:
  static const MemberTable<GlobalContext>& Members() {
    using Row = Member<GlobalContext>;
    using Self = GlobalContext;
    static const MemberTable<GlobalContext> table{
        Row::Method(1, u"NewObject", u"NewObject",
                    [](Self& self, Args args) {
                      if (args.empty()) return CallResult::Refused(hr::kBadParamCount);
                      if (SameText(args[0].To<QString>(), u"запрос"))
                        return CallResult(NewQuery(self.stand_, args.subspan(1)));
                      return CallResult(NewValue(args[0].To<QString>(), args.subspan(1)));
                    }),
        Row::Method(2, u"Metadata", u"Метаданные",
                    [](Self& self) { return std::make_shared<Metadata>(self.stand_); }),
        Row::Method(3, u"InfoBaseConnectionString", u"СтрокаСоединенияИнформационнойБазы",
                    [](Self& self) { return self.stand_->GetShop().connection_string; }),
        Row::Method(4, u"LaunchParameter", u"ПараметрЗапуска",
                    [](Self& self) { return self.stand_->GetShop().launch_parameter; }),
        Row::Method(5, u"DataAccess", u"Тиллон5_DataAccess",
                    [](Self& self) { return self.stand_->GetShop().DataAccess(self.stand_); }),
        Row::Method(6, u"ObjectManager", u"МенеджерОбъектов",
                    [](Self& self) { return std::make_shared<ObjectManager>(self.stand_); }),
        Row::Method(7, u"Format", u"глФормат",
                    [](Self&, const Variant& value, const std::optional<QString>& format) {
                      return FormatValue(value, format.value_or(QString()));
                    }),
        Row::Method(8, u"Round", u"Окр",
                    [](Self&, const Variant& number, const std::optional<int>& digits,
                       const std::optional<int>& mode) {
                      return RoundNumber(number, digits.value_or(0), mode.value_or(1));
                    }),
        Row::Method(9, u"CompareTwoValues", u"СравнитьДваЗначения",
                    [](Self&, const Variant& a, const Variant& b) { return SameValue(a, b); }),
        Row::Method(10, u"ObjectPresentation", u"глПредставлениеОбъекта",
                    [](Self&, Variant& value) { return PresentationOf(value); }),
        Row::Method(11, u"InterfaceError", u"интерфошибка",
                    [](Self& self, const Variant& message, const std::optional<QString>& title) {
                      self.stand_->Record(u"Ошибка: " + (title ? *title + u": " : QString()) +
                                          PresentationOf(message));
                    }),
        Row::Method(12, u"InterfaceQuestionYesNo", u"интерфвопросданет",
                    [](Self& self, const QString& question, const std::optional<QString>&) {
                      return self.stand_->NextAnswer(question);
                    }),
        Row::Method(158, u"InterfaceQuestionYesNoCancel", u"интерфвопросданетотмена",
                    [](Self& self, const QString& question, const std::optional<QString>&) {
                      return self.stand_->NextAnswer(question);
                    }),
        Row::Method(13, u"GetLanguageString", u"получитьязыковуюстроку",
                    [](Self& self, int number, const std::optional<Variant>& values) {
                      const auto& language = self.stand_->GetShop().language;
                      const auto it = language.find(number);
                      if (it == language.end()) Raise(Format(u"Нет языковой строки %d", number));
                      return Substituted(it->second, values);
                    }),
        Row::Method(14, u"Message", u"Сообщить",
                    [](Self& self, const QString& text, const std::optional<Variant>&) {
                      self.stand_->Record(u"Сообщить: " + text);
                    }),
        Row::Method(15, u"DoMessageBox", u"Предупреждение",
                    [](Self& self, const QString& text, const std::optional<int>&,
                       const std::optional<QString>&) { self.stand_->Record(u"Предупреждение: " + text); }),
        // Strict about the dialog mode and the default; a scripted answer in text ("Да", "Нет") is
        // the dialog's return code of that name.
        Row::Method(
            16, u"DoQueryBox", u"Вопрос",
            [](Self& self, const QString& text, const Variant& mode, const std::optional<int>& timeout,
               const std::optional<Variant>& by_default, const std::optional<QString>&) {
              EnumerationArgument(mode, u"РежимДиалогаВопрос");
              if (timeout && *timeout < 0) Raise(u"Неверное значение параметра: таймаут");
              if (by_default && !by_default->IsEmpty())
                EnumerationArgument(*by_default, u"КодВозвратаДиалога");
              const Variant answer = self.stand_->NextAnswer(text);
              if (answer.IsText()) return EnumerationValue(u"КодВозвратаДиалога", answer.ToText());
              return Variant(EnumerationArgument(answer, u"КодВозвратаДиалога"));
            }),
        Row::ReadOnly(161, u"TextEncoding", u"КодировкаТекста",
                      [](Self&) { return NewEnumeration(u"КодировкаТекста"); }),
        Row::ReadOnly(162, u"QuestionDialogMode", u"РежимДиалогаВопрос",
                      [](Self&) { return NewEnumeration(u"РежимДиалогаВопрос"); }),
        Row::ReadOnly(163, u"DialogReturnCode", u"КодВозвратаДиалога",
                      [](Self&) { return NewEnumeration(u"КодВозвратаДиалога"); }),
        // The status line of the client window.
        Row::Method(164, u"Status", u"Состояние",
                    [](Self& self, const std::optional<QString>& text, const std::optional<Variant>&,
                       const std::optional<Variant>&, const std::optional<Variant>&) {
                      self.stand_->Record(u"Состояние: " + text.value_or(QString()));
                    }),
        // The folder of the client's program files, with the separator at the end.
        Row::Method(165, u"BinDir", u"КаталогПрограммы",
                    [](Self& self) { return self.stand_->ProgramFolder(); }),
        Row::ReadOnly(166, u"AlternativeFunctions", u"АльтернативныеФункции",
                      [](Self& self) { return std::make_shared<AlternativeFunctions>(self.stand_); }),
        Row::Method(17, u"CurrentDate", u"ТекущаяДата", [](Self&) { return Now(); }),
        Row::Method(
            18, u"Utf8Hex", u"получитьhexстрокуutf8представленияunicodeстроки",
            [](Self&, const QString& text) { return QString::fromLatin1(text.toUtf8().toHex().toUpper()); }),
        Row::ReadOnly(19, u"SessionParameters", u"ПараметрыСеанса",
                      [](Self& self) { return self.stand_->GetShop().session; }),
        Row::ReadOnly(20, u"ExternalDataProcessors", u"ВнешниеОбработки",
                      [](Self& self) { return std::make_shared<ExternalProcessings>(self.stand_); }),
        Row::ReadOnly(21, u"ServerFunctions", u"АльтернативныеФункцииНаСервере",
                      [](Self&) { return std::make_shared<ServerFunctions>(); }),
        Row::Method(22, u"Abs", u"Абс",
                    [](Self&, const Variant& number) {
                      if (!number.IsNumber()) Raise(u"Неверный тип параметра");
                      return Variant(number.ToCurrency().Abs());
                    }),
        Row::ReadOnly(23, u"Json", u"json", [](Self&) { return std::make_shared<JsonModule>(); }),
        Row::Method(24, u"ValueFromStringInternal", u"значениестрокивнутр",
                    [](Self&, const QString& text) {
                      if (text.isEmpty()) return Variant();
                      if (text.startsWith(u"{\"table\":"_s))
                        return FromJson(Shop::Json::parse(text.toStdString()));
                      return ReadJsonText(text, false);
                    }),
        Row::Method(
            25, u"ValueToStringInternal", u"значениевстрокувнутр",
            [](Self&, const Variant& value) { return QString::fromStdString(InternalOf(value).dump()); }),
        Row::Method(26, u"DecToBin", u"dectobin",
                    [](Self&, int number) {
                      if (number < 0) Raise(u"Отрицательное число");
                      return QString::number(number, 2);
                    }),
        Row::Method(27, u"BinAnd", u"binand",
                    [](Self&, const QString& a, const QString& b) { return Binary(a, b, true); }),
        Row::Method(28, u"BinOr", u"binor",
                    [](Self&, const QString& a, const QString& b) { return Binary(a, b, false); }),
        Row::Method(
            29, u"BinToDec", u"bintodec",
            [](Self&, const QString& text) { return static_cast<int32_t>(text.toLongLong(nullptr, 2)); }),
        // The disk by reference; an empty one is that of the information base, and is written back.
        Row::Method(30, u"FlushDiskBuffer", u"СброситьБуферДиска",
                    [](Self& self, Variant& disk) {
                      if (!disk.IsEmpty() && !disk.IsText())
                        Raise(u"Неверный тип параметра: ожидается строка");
                      if (disk.IsEmpty() || Trim(disk.ToText()).isEmpty())
                        disk = self.stand_->GetShop().database_disk;
                      self.stand_->Record(u"СброситьБуферДиска: " + disk.ToText());
                    }),
        Row::Method(31, u"TypeOfValue", u"ПолучитьТипЗначенияПеременной",
                    [](Self&, const Variant& value) { return TypeOfValue(value); }),
        Row::Method(32, u"TypeByName", u"ПолучитьТипПоИмени",
                    [](Self&, const QString& name) { return TypeNamed(name); }),
        Row::Method(33, u"NewDriverInfo", u"ПолучитьСтруктуруИнформацииОДрайвере",
                    [](Self&) { return NewDriverInfo(); }),
        Row::Method(34, u"CommonNumber", u"ОбщЧисло",
                    [](Self&, Variant& value, const std::optional<Variant>& otherwise) {
                      return CommonNumber(value, otherwise.value_or(Variant(0)));
                    }),
        // The event log: each entry goes into the stand's messages.
        Row::Method(70, u"WriteLogEvent", u"ЗаписьЖурналаРегистрации",
                    [](Self& self, const QString& event, const Variant& level, const std::optional<Variant>&,
                       const std::optional<Variant>&, const std::optional<QString>& comment) {
                      if (!level.As<LogLevel>()) Raise(u"Неверный тип параметра: ожидается уровень журнала");
                      self.stand_->Record(u"Журнал: " + PresentationOf(level) + u": " + event + u": " +
                                          comment.value_or(QString()));
                    }),
        Row::ReadOnly(71, u"EventLogLevel", u"УровеньЖурналаРегистрации",
                      [](Self&) { return std::make_shared<LogLevels>(); }),
        Row::Method(72, u"DateToUnix", u"ПреобразоватьДатуВФорматUnix",
                    [](Self&, const Variant& date) {
                      if (!date.IsDate()) Raise(u"Неверный тип параметра: ожидается дата");
                      return Variant(date.ToDate().ToUnix());
                    }),
        Row::Method(73, u"PadRight", u"ДополнитьСтрокуСправа",
                    [](Self&, Variant& text, int length, const QString& filler) {
                      if (!text.IsText()) Raise(u"Неверный тип параметра: ожидается строка");
                      return PaddedRight(text.ToText(), length, filler);
                    }),
        Row::Method(74, u"NumberInWords", u"ЧислоПрописью",
                    [](Self&, const Variant& number, const std::optional<QString>&, const QString& units) {
                      return NumberInWords(number, units);
                    }),
        Row::Method(75, u"StandardPhone", u"ПривестиТелефонКСтандартномуВиду",
                    [](Self&, const Variant& phone) {
                      return StandardPhone(phone.IsEmpty() ? QString() : phone.ToText());
                    }),
        Row::Method(35, u"PadLeft", u"ДополнитьСтрокуСлева",
                    [](Self&, Variant& text, int length, const QString& filler) {
                      if (!text.IsText()) Raise(u"Неверный тип параметра: ожидается строка");
                      return PaddedLeft(text.ToText(), length, filler);
                    }),
        // To a multiple of the factor, half away from zero; a factor of 0 gives whole units.
        Row::Method(137, u"RoundByFactor", u"округлить",
                    [](Self&, Variant& number, const Variant& factor, const std::optional<Variant>&) {
                      if (!number.IsNumber() || !factor.IsNumber()) Raise(u"Неверный тип параметра");
                      const Currency step = factor.ToCurrency().Abs();
                      if (step == Currency())
                        return Variant(number.ToCurrency().Round(0, Rounding::kHalfAway));
                      const Currency steps = number.ToCurrency().DividedBy(step, Rounding::kHalfAway, 0);
                      return Variant(steps.Times(step, Rounding::kHalfAway));
                    }),
        Row::Method(140, u"GoodsName", u"сформироватьнаименованиетовара",
                    [](Self&, const Variant& goods, const Variant& cut, const std::optional<bool>&) {
                      QString name = goods.Get(u"наименование").ToText();
                      if (cut.IsObject()) name += u" " + cut.Get(u"наименование").ToText();
                      return name;
                    }),
        Row::Method(141, u"NameByCheckMode", u"преобразованиенаименованиятоварапорежимучека",
                    [](Self&, Variant& name, const Variant&) {
                      if (!name.IsText()) Raise(u"Неверный тип параметра: ожидается строка");
                    }),
        // Switches the input devices and answers whether they were on.
        Row::Method(142, u"ActivateInputDevices", u"активироватьманипуляторы",
                    [](Self& self, const Variant& on) {
                      bool& active = self.stand_->GetShop().devices_active;
                      const bool before = active;
                      active = on.ToBool();
                      return before;
                    }),
        // The members of the same names, from a structure or a value-table row into any object;
        // only those listed, when a list is given, and never those excluded.
        Row::Method(143, u"FillPropertyValues", u"заполнитьзначениясвойств",
                    [](Self&, const Variant& target, const Variant& source,
                       const std::optional<Variant>& listed, const std::optional<QString>& excluded) {
                      QStringList names;
                      if (source.As<Structure>()) {
                        for (const Variant& item : source) names << item.Get(u"Ключ").ToText();
                      } else {
                        for (const Variant& column : source.Call(u"Владелец").Get(u"Колонки"))
                          names << column.Get(u"Имя").ToText();
                      }
                      const auto named = [](const QString& list) {
                        QStringList parts;
                        for (const QString& part : list.split(u',', Qt::SkipEmptyParts))
                          parts << part.trimmed();
                        return parts;
                      };
                      if (listed && listed->IsText() && !listed->ToText().trimmed().isEmpty()) {
                        const QStringList only = named(listed->ToText());
                        names.removeIf(
                            [&](const QString& name) { return !only.contains(name, Qt::CaseInsensitive); });
                      }
                      if (excluded) {
                        const QStringList out = named(*excluded);
                        names.removeIf(
                            [&](const QString& name) { return out.contains(name, Qt::CaseInsensitive); });
                      }
                      for (const QString& name : names) {
                        try {
                          target.Set(name, source.Get(name));
                        } catch (const Error&) {
                        }
                      }
                    }),
        // ПолучитьОписаниеТипов: the description of a column's type, which the stand's tables keep
        // and do not enforce.
        Row::Method(39, u"GetTypeDescription", u"ПолучитьОписаниеТипов",
                    [](Self&, const QString& type, const std::optional<int>& digits,
                       const std::optional<int>& fraction) {
                      return Variant(Structure::Make(
                          u"Типы, Разрядность, РазрядностьДробнойЧасти"_s,
                          std::array<Variant, 3>{type, digits.value_or(0), fraction.value_or(0)}));
                    }),
        // Whether a marking code is a technical one: those the data module lists in техническиекм.
        Row::Method(62, u"IsTechnicalMark", u"ЭтоТехническийКМ",
                    [](Self& self, Variant& code) {
                      const std::optional<Variant> listed =
                          self.stand_->GetShop().settings->Find(u"техническиекм");
                      if (!listed || listed->IsEmpty()) return false;
                      for (const Variant& item : *listed)
                        if (SameValue(item, code)) return true;
                      return false;
                    }),
        // The configuration's rounding of money: to kopecks unless told otherwise, halves away
        // from zero.
        // The client's temporary files: the state folder's own, with the separator at the end.
        Row::Method(41, u"TempFilesDir", u"КаталогВременныхФайлов",
                    [](Self&) { return TempFolder() + u'/'; }),
        // The files of a folder that match a mask of * and ?; the folder stays. Without a mask the
        // path may name one file, which goes.
        Row::Method(42, u"DeleteFiles", u"УдалитьФайлы",
                    [](Self& self, const QString& path, const std::optional<QString>& mask) {
                      if (!mask && QFileInfo(Slashed(path)).isFile()) {
                        QFile::remove(Slashed(path));
                        self.stand_->Record(u"УдалитьФайлы: "_s + Slashed(path));
                        return;
                      }
                      QDir folder(Slashed(path));
                      const QString pattern = mask.value_or(u"*.*"_s) == u"*.*" ? u"*"_s : *mask;
                      const QStringList names = folder.entryList({pattern}, QDir::Files);
                      for (const QString& name : names) folder.remove(name);
                      self.stand_->Record(
                          Format(u"УдалитьФайлы: %s %s", Slashed(path), mask.value_or(u"*.*"_s)));
                    }),
        // An empty table of the check's taxes, with the columns of the form's налогивчеке.
        Row::Method(159, u"EmptyTaxTable", u"ПолучитьПустуюТаблицуНалогов",
                    [](Self&) {
                      const auto table = ValueTable::Make();
                      for (const QStringView column :
                           {u"КодНалоговойГруппы", u"КодНалога", u"Секция", u"НаименованиеНалога", u"Ставка",
                            u"НалогВККМ", u"ТекстДляЧека", u"Сумма", u"СуммаНалога", u"СуммаСкидкиНаЧек",
                            u"СуммаНалогаСкидкиНаЧек"})
                        table->AddColumn(column.toString());
                      return table;
                    }),
        Row::Method(40, u"RoundSum", u"ОкруглитьСумму",
                    [](Self&, const Variant& number, const std::optional<int>& digits) {
                      if (!number.IsNumber()) Raise(u"Неверный тип параметра");
                      return RoundNumber(number, digits.value_or(2), 1);
                    }),
        // The configuration's marking functions. A fur control mark is "RU-", six digits, "-" and
        // ten letters or digits.
        Row::Method(144, u"IsFurMark", u"ОбщЭтоКИЗМехОвогоИзделия",
                    [](Self&, Variant& code) {
                      const QString text = code.ToText();
                      return text.size() == 20 && text.startsWith(u"RU-") && text[9] == u'-';
                    }),
        Row::Method(146, u"StrToAnsi", u"strtoansi",
                    [](Self&, const QString& text) {
                      if (text.isEmpty()) Raise(u"Пустая строка");
                      return static_cast<int32_t>(static_cast<uint8_t>(ToAnsi(text.left(1)).at(0)));
                    }),
        Row::Method(147, u"DecToHex", u"dectohex",
                    [](Self&, const Variant& number, int width) {
                      const qlonglong n = number.IsText() ? number.ToText().toLongLong() : number.ToInt64();
                      return QString::number(n, 16).toUpper().rightJustified(width, u'0');
                    }),
        Row::Method(148, u"Power", u"глВозвестиВСтепень",
                    [](Self&, const Variant& base, const Variant& exponent) {
                      return std::pow(base.ToDouble(), exponent.ToDouble());
                    }),
        // "dd.mm.yy" or "dd.mm.yy hh:mm[:ss]", as the marking code's dates are given; the second
        // argument when the text reads as no date.
        Row::Method(149, u"CommonDate", u"ОбщДата",
                    [](Self&, Variant& value, const std::optional<Variant>& otherwise) {
                      const QString t = value.ToText();
                      const int day = t.left(2).toInt();
                      const int month = t.mid(3, 2).toInt();
                      if (t.size() < 8 || day < 1 || day > 31 || month < 1 || month > 12)
                        return otherwise.value_or(Variant());
                      const int hour = t.size() > 8 ? t.mid(9, 2).toInt() : 0;
                      const int minute = t.size() > 8 ? t.mid(12, 2).toInt() : 0;
                      const int second = t.size() > 14 ? t.mid(15, 2).toInt() : 0;
                      return Variant(
                          DateTime::Make(t.mid(6, 2).toInt() + 2000, month, day, hour, minute, second));
                    }),
        // The Data Service's goods by barcode: created in the catalogue, or the empty reference with
        // the service's refusal.
        Row::Method(150, u"DataServiceGoodsByBarcode", u"ds20_создатьтоварпоштрихкодунепосредственно",
                    [](Self& self, Variant& barcode, Variant&, Variant& error) {
                      return self.DataServiceGoods(barcode.ToText(), &error);
                    }),
        Row::Method(
            151, u"DataServiceGoodsEdited", u"ds20_создатьтоварпоштрихкодусредактированием",
            [](Self& self, Variant& barcode) { return self.DataServiceGoods(barcode.ToText(), nullptr); }),
        // The Base64 text of the bytes that a hexadecimal text spells; no hexadecimal gives empty.
        Row::Method(152, u"Base64OfHex", u"получитьbase64изhexстроки",
                    [](Self&, const QString& hex) {
                      return QString::fromLatin1(QByteArray::fromHex(hex.toLatin1()).toBase64());
                    }),
        // The outcome of the last read of the shared base: the shop's next scripted answer, else done.
        Row::Method(
            155, u"BaseReadOutcome", u"отт_обработатьрезультатвыполнения",
            [](Self& self, const Variant&, const std::optional<Variant>&, const std::optional<Variant>&) {
              auto& answers = self.stand_->GetShop().base_answers;
              if (answers.empty()) return 0;
              const int answer = answers.front();
              answers.pop_front();
              return answer;
            }),
        Row::Method(156, u"TransactionAnalogs", u"получитьаналогитиповтранзакций",
                    [](Self& self, const std::optional<Variant>&) {
                      const auto map = std::make_shared<Map>();
                      for (const auto& [kind, analog] : self.stand_->GetShop().transaction_analogs)
                        map->Insert(kind, analog);
                      return Variant(map);
                    }),
        // The document exchange's platform and configuration functions.
        Row::Method(402, u"HttpConnection", u"получитьhttpсоединениетиллон",
                    [](Self&, Args args) { return ConfigurationConnection(args); }),
        Row::Method(403, u"HttpRequest", u"получитьhttpзапростиллон",
                    [](Self&, Args args) { return ConfigurationRequest(args); }),
        Row::Method(404, u"UrlStructure", u"структураurl",
                    [](Self&, const QString& url) { return UrlStructure(url); }),
        Row::Method(405, u"EncodeUrlFull", u"encodeurlfull",
                    [](Self&, const Variant& value) { return EncodeUrlFull(value); }),
        Row::Method(406, u"ClientPlatformVersion", u"получитьверсиюплатформынаклиенте",
                    [](Self& self) { return self.stand_->GetShop().exchange.platform_version; }),
        Row::Method(407, u"CompareVersions", u"сравнитьверсииконфигураций",
                    [](Self&, const QString& a, const QString& b) { return CompareVersions(a, b); }),
        Row::Method(408, u"ComObject", u"глcomобъект",
                    [](Self& self, const QString& prog_id) { return ComObject(self.stand_, prog_id); }),
        Row::Method(409, u"DateFromUnix", u"ПреобразоватьДатуИзФорматаUnix",
                    [](Self&, const Variant& seconds) {
                      if (!seconds.IsNumber()) Raise(u"Неверный тип параметра: ожидается число");
                      return DateTime::FromUnix(seconds.ToInt64());
                    }),
        Row::Method(414, u"Base64OfText", u"получитьстрокуbase64",
                    [](Self&, const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); }),
        Row::Method(415, u"Base64String", u"Base64Строка",
                    [](Self&, const Variant& data) { return Base64Lines(data); }),
        // The cashier's number, proposed in `number`: the next scripted answer, a number or Empty for
        // a cancel.
        Row::Method(416, u"InputNumber", u"ВвестиЧисло",
                    [](Self& self, Variant& number, const std::optional<QString>& prompt,
                       const std::optional<int>&, const std::optional<int>&, const std::optional<int>&) {
                      const Variant answer = self.stand_->NextAnswer(prompt.value_or(QString()));
                      self.stand_->Record(u"ВвестиЧисло: "_s + prompt.value_or(QString()) + u" (" +
                                          PresentationOf(number) + u")");
                      if (!answer.IsNumber()) return false;
                      number = answer;
                      return true;
                    }),
        Row::Method(417, u"Catalogs", u"Справочники", [](Self& self) { return Catalogs(self.stand_); }),
        Row::Method(419, u"Documents", u"Документы", [](Self& self) { return Documents(self.stand_); }),
        Row::ReadOnly(420, u"DocumentWriteMode", u"РежимЗаписиДокумента", [](Self&) { return WriteModes(); }),
        Row::Method(421, u"FormattedRequisite", u"получитьформатированноезначениереквизитадокумента",
                    [](Self&, const Variant& value, const Variant&, const Variant&) {
                      return FormattedRequisite(value);
                    }),
        Row::Method(410, u"WinHttpObject", u"получитьобъектwinhttp",
                    [](Self& self) { return WinHttpObject(self.stand_); }),
        Row::Method(411, u"HttpGet", u"http_отправитьgetзапрос",
                    [](Self&, const Variant& winhttp, const QString& url, const Variant& headers) {
                      return ConfigurationGet(winhttp, url, headers);
                    }),
        Row::Method(412, u"HttpRequest1C", u"http_отправитьзапрос1с",
                    [](Self&, const Variant& connection, const QString& method, const QString& base,
                       const QString& path, int, const Variant& headers) {
                      if (!connection.IsEmpty()) Raise(u"Неверный тип параметра: ожидается Неопределено");
                      return ConfigurationRequest1C(method, base, path, headers);
                    }),
        Row::Method(413, u"HttpPost", u"http_отправитьpostзапрос",
                    [](Self&, const Variant&, const QString& address, const QString& text, bool,
                       const Variant& parameters) { return ConfigurationPost(address, text, parameters); }),
        // The configuration's variable that holds the cashier component it attached.
        Row::Property(
            160, u"CashierComponent", u"Тиллон5_Компонента",
            [](Self& self) { return self.stand_->Component(); },
            [](Self& self, const Variant& component) { self.stand_->SetComponent(component); }),
        // The platform's folders and XML values, and the configuration's empty date and text of a
        // value, as the EGAIS exchange asks for them.
        Row::Method(200, u"CreateDirectory", u"СоздатьКаталог",
                    [](Self&, const QString& path) {
                      try {
                        MakeFolders(Slashed(path));
                      } catch (const Error&) {
                        Raise(u"Ошибка создания каталога: " + path);
                      }
                    }),
        // КопироватьФайл, with the shares that the shop file lets stand as folders.
        Row::Method(220, u"FileCopy", u"КопироватьФайл",
                    [](Self& self, const QString& source, const QString& target) {
                      CopyClientFile(self.stand_->GetShop().file, source, target);
                      self.stand_->Record(Format(u"КопироватьФайл: %s %s", source, target));
                    }),
        // ЗаписатьXML of a value under an element name: the element with the value's XML text; an
        // empty text gives an empty element. The stand knows only the form with a name.
        Row::Method(
            203, u"WriteXML", u"ЗаписатьXML",
            [](Self&, const Variant& writer, const Variant& value, const std::optional<QString>& name) {
              if (!name || name->isEmpty())
                Raise(u"Стенд записывает значение XML только под именем элемента");
              writer.Call(u"ЗаписатьНачалоЭлемента", *name);
              const QString text = value.IsText() ? value.ToText() : XmlString(value);
              if (!text.isEmpty()) writer.Call(u"ЗаписатьТекст", text);
              writer.Call(u"ЗаписатьКонецЭлемента");
            }),
        Row::Method(201, u"XMLString", u"XMLСтрока",
                    [](Self&, const Variant& value) { return XmlString(value); }),
        Row::ReadOnly(202, u"XMLNodeType", u"ТипУзлаXML",
                      [](Self&) { return NewEnumeration(u"ТипУзлаXML"); }),
        Row::Method(204, u"EmptyDate", u"ПолучитьПустуюДату",
                    [](Self&) { return Variant(DateTime::Make(1, 1, 1)); }),
        Row::Method(205, u"ValueAsText", u"ВернутьЗначениеКакСтроку",
                    [](Self&, const Variant& value) { return PresentationOf(value); }),
        // A document requisite's value as the type of its code: 1 text, 2 number, 3 date, 4 Boolean
        // ("true", "Да", "1" or a number other than 0); `otherwise` when it does not read.
        Row::Method(206, u"TypedRequisite", u"ПолучитьТипизированноеЗначениеРеквизитаДокумента",
                    [](Self&, const Variant& value, int type, const Variant& otherwise) {
                      switch (type) {
                        case 1: return Variant(value.IsEmpty() ? QString() : PresentationOf(value));
                        case 2: return CommonNumber(value, otherwise);
                        case 3: return value.IsDate() ? value : otherwise;
                        case 4: {
                          if (value.IsBool()) return value;
                          if (value.IsNumber()) return Variant(value.ToCurrency() != Currency());
                          const QString text = value.IsText() ? Trim(value.ToText()) : QString();
                          return Variant(SameText(text, u"true") || SameText(text, u"Да") || text == u"1");
                        }
                        default: Raise(Format(u"Неизвестный тип реквизита: %d", type));
                      }
                    }),
        // "1.2.3.4" as Версия, Подверсия, Релиз and Сборка; missing parts are 0.
        Row::Method(207, u"VersionStructure", u"ПолучитьСтруктуруВерсия",
                    [](Self&, const QString& version) {
                      const QStringList parts = version.split(u'.');
                      std::array<Variant, 4> numbers;
                      for (size_t i = 0; i < numbers.size(); ++i)
                        numbers[i] = i < size_t(parts.size()) ? parts[i].toInt() : 0;
                      return Variant(Structure::Make(u"Версия, Подверсия, Релиз, Сборка"_s, numbers));
                    }),
        // A check's end, also under an analog type of a check mode (655 of a prepayment check).
        // The main form's layout: the configuration's enumerations, the platform's enumerations of
        // the form, the pictures by resolution and the configuration's event log.
        Row::ReadOnly(261, u"Enums", u"Перечисления",
                      [](Self& self) { return ConfigurationEnumerations(self.stand_->GetShop().file); }),
        Row::ReadOnly(262, u"ControlBorderType", u"ТипРамкиЭлементаУправления",
                      [](Self&) { return NewEnumeration(u"ТипРамкиЭлементаУправления"); }),
        Row::ReadOnly(263, u"ControlEdge", u"ГраницаЭлементаУправления",
                      [](Self&) { return NewEnumeration(u"ГраницаЭлементаУправления"); }),
        Row::ReadOnly(264, u"Orientation", u"Ориентация",
                      [](Self&) { return NewEnumeration(u"Ориентация"); }),
        Row::ReadOnly(265, u"HorizontalAlign", u"ГоризонтальноеПоложение",
                      [](Self&) { return NewEnumeration(u"ГоризонтальноеПоложение"); }),
        Row::ReadOnly(266, u"VerticalAlign", u"ВертикальноеПоложение",
                      [](Self&) { return NewEnumeration(u"ВертикальноеПоложение"); }),
        Row::ReadOnly(267, u"PictureLocation", u"ПоложениеКартинкиНадписи",
                      [](Self&) { return NewEnumeration(u"ПоложениеКартинкиНадписи"); }),
        Row::ReadOnly(268, u"PictureSize", u"РазмерКартинки",
                      [](Self&) { return NewEnumeration(u"РазмерКартинки"); }),
        Row::ReadOnly(272, u"IndicatorSmoothing", u"РежимСглаживанияИндикатора",
                      [](Self&) { return NewEnumeration(u"РежимСглаживанияИндикатора"); }),
        Row::ReadOnly(273, u"ColumnLocation", u"ПоложениеКолонки",
                      [](Self&) { return NewEnumeration(u"ПоложениеКолонки"); }),
        Row::ReadOnly(290, u"ScrollBarUse", u"ИспользованиеПолосыПрокрутки",
                      [](Self&) { return NewEnumeration(u"ИспользованиеПолосыПрокрутки"); }),
        Row::ReadOnly(291, u"TableRowSelectionMode", u"РежимВыделенияСтрокиТабличногоПоля",
                      [](Self&) { return NewEnumeration(u"РежимВыделенияСтрокиТабличногоПоля"); }),
        Row::Method(
            274, u"PictureByCode", u"получитькартинкупокоду",
            [](Self& self, Variant& code) { return PictureByCode(self.stand_->GetShop().file, code); }),
        Row::Method(275, u"StoredFormParameters", u"получитьпараметрыформыаиизрегистра",
                    [](Self& self, const std::optional<Variant>&) {
                      return StoredFormParameters(self.stand_->GetShop().file);
                    }),
        Row::Method(276, u"ScreenSize", u"получитьразрешениеэкрана",
                    [](Self& self, Variant& width, Variant& height) {
                      ScreenSize(self.stand_->GetShop().file, width, height);
                    }),
        Row::Method(277, u"ColourOfText", u"строкувцвет",
                    [](Self&, const QString& text) { return ColourOfText(text); }),
        Row::Method(278, u"FontOfText", u"строкувшрифт",
                    [](Self&, const QString& text, const Variant& size) { return FontOfText(text, size); }),
        Row::Method(
            279, u"TitleCase", u"титульныйрегистрслова",
            [](Self&, const QString& text) { return text.left(1).toUpper() + text.mid(1).toLower(); }),
        Row::Method(
            280, u"ButtonProperties", u"установитьсвойствакнопки",
            [](Self&, const std::optional<Variant>&, const Variant& own) { return ButtonProperties(own); }),
        Row::Method(269, u"PictureByResolution", u"получитькартинкупоразрешению",
                    [](Self& self, Args args) {
                      return CallResult(PictureByResolution(self.stand_->GetShop().file, args));
                    }),
        // The configuration's rounding of a layout size: to `digits` decimals, halves away from
        // zero; the third argument is the configuration's own and must be a number.
        Row::Method(271, u"RoundNumber", u"округлитьчисло",
                    [](Self&, Variant& number, Variant& digits, Variant& mode) {
                      if (!number.IsNumber() || !digits.IsNumber() || !mode.IsNumber())
                        Raise(u"Неверный тип параметра");
                      return RoundNumber(number, digits.To<int32_t>(), 1);
                    }),
        Row::Method(270, u"WriteLog", u"общзаписатьвжурналрегистрации",
                    [](Self& self, const QString& text, const Variant& level) {
                      if (!level.As<LogLevel>()) Raise(u"Неверный тип параметра: ожидается уровень журнала");
                      self.stand_->Record(u"Журнал: " + PresentationOf(level) + u": " + text);
                    }),
        Row::Method(157, u"IsCheckEnd", u"этотранзакцияконцачека",
                    [](Self& self, const Variant& kind, const Variant&) {
                      const int type = self.stand_->GetShop().BasicType(kind.ToInt());
                      return type == 55 || type == 56 || type == 58;
                    }),
    };
    return table;
  }
  explicit GlobalContext(std::shared_ptr<Stand> stand) : stand_(std::move(stand)) {}
  QString Presentation() const override { return u"ГлобальныйКонтекст"_s; }

 private:
  Variant DataServiceGoods(const QString& barcode, Variant* error) {
    Shop& shop = stand_->GetShop();
    const auto entry = shop.data_service.find(barcode.toStdString());
    if (entry == shop.data_service.end()) {
      if (error) *error = u"Товар со штрихкодом " + barcode + u" не найден в дата-сервисе";
      return EmptyGoods();
    }
    shop.goods_items.push_back(GoodsFromJson(*entry));
    return shop.goods_items.back();
  }

  StandLink stand_;
};

// What 1C hands an add-in. The services record what the add-in sends through them.
class Connection final : public Automated<Connection>,
                         public IErrorLog,
                         public IAsyncEvent,
                         public IPropertyProfile,
                         public IStatusLine {
 public:
  static const MemberTable<Connection>& Members() {
    using Row = Member<Connection>;
    static const MemberTable<Connection> table{
        Row::Method(1, u"AppDispatch", u"AppDispatch",
                    [](Connection& self) {
                      self.stand_->CountAppDispatchRead();
                      return self.stand_->Global();
                    }),
    };
    return table;
  }
  explicit Connection(std::shared_ptr<Stand> stand) : stand_(std::move(stand)) {}

  HResult AddError(QStringView source, QStringView description, HResult code) override {
    stand_->Record(Format(u"IErrorLog: %s: %s (0x%.8x)", source, description, code));
    return hr::kOk;
  }
  HResult SetEventBufferDepth(int depth) override {
    stand_->Record(Format(u"IAsyncEvent: SetEventBufferDepth %d", depth));
    return hr::kOk;
  }
  HResult ExternalEvent(QStringView source, QStringView message, QStringView data) override {
    stand_->Record(Format(u"IAsyncEvent: %s: %s: %s", source, message, data));
    return hr::kOk;
  }
  HResult CleanBuffer() override { return hr::kOk; }
  HResult RegisterProfileAs(QStringView name) override {
    stand_->Record(u"IPropertyProfile: RegisterProfileAs " + name.toString());
    return hr::kOk;
  }
  HResult Read(QStringView, Variant& value) override {
    value = Variant();
    return hr::kFalse;
  }
  HResult Write(QStringView, const Variant&) override { return hr::kOk; }
  HResult SetStatusLine(QStringView text) override {
    stand_->Record(u"IStatusLine: " + text.toString());
    return hr::kOk;
  }
  HResult ResetStatusLine() override { return hr::kOk; }

 private:
  std::shared_ptr<Stand> stand_;
};

}  // namespace

Variant ReadJsonText(const QString& text, bool maps) {
  try {
    return ValueOfJson(Shop::Json::parse(text.toStdString()), maps);
  } catch (const Shop::Json::exception&) {
    Raise(u"Ошибка чтения JSON");
  }
}

std::shared_ptr<Stand> StandLink::Lock() const {
  auto stand = stand_.lock();
  if (!stand) Raise(u"Сеанс 1С завершен");
  return stand;
}

ObjectPtr Stand::Connection() {
  if (auto connection = connection_.lock()) return connection;
  auto connection = std::make_shared<class Connection>(shared_from_this());
  connection_ = connection;
  return connection;
}

Variant Stand::Global() { return std::make_shared<GlobalContext>(shared_from_this()); }

void Stand::Load(const QByteArray& json) {
  Shop::Json file;
  try {
    file = Shop::Json::parse(json.begin(), json.end());
  } catch (const Shop::Json::exception& error) {
    throw Error(u"Shop file: " + QString::fromUtf8(error.what()));
  }
  shop_ = std::make_unique<Shop>(*this, file);
  LoadShared(file);
}

Variant Stand::SharedObject(const QString& name) {
  const auto it = shared_objects_.find(name.toLower());
  if (it != shared_objects_.end()) return it->second;
  // Made on each request: kept, it would keep the stand that keeps it.
  if (SameText(name, u"LogicalModules")) return std::make_shared<LogicalModules>(shared_from_this());
  return {};
}

}  // namespace tillon::onec
