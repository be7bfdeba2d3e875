// The connection that 1C hands an add-in, the global context with the platform's objects it gives
// (the metadata, the object manager, the external processings, the alternative functions), and
// the stand's session with its shared objects.

#include "platform/automation/addin.h"
#include "platform/automation/class_registry.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "stands/onec/device_processings.h"
#include "stands/onec/edo_documents.h"
#include "stands/onec/global_context.h"
#include "stands/onec/main_form.h"
#include "stands/onec/registration.h"

namespace tillon::onec {
namespace {

// Describes the configuration from the stand's shop. It keeps no copy of the values but asks for
// the shop at each read.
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
  // A link that does not own the stand, so a metadata object that a caller holds on to does not
  // prolong the session.
  StandLink stand_;
};

// Gives the configuration's hook handlers by name; the stand decides what each name stands for.
class LogicalModules final : public Automated<LogicalModules>, public Value1C {
 public:
  static const MemberTable<LogicalModules>& Members() {
    using Row = Member<LogicalModules>;
    static const MemberTable<LogicalModules> table{
        // The hook's name, then the context the procedure passes (one or two values, or none).
        Row::Method(1, u"GetHandler", u"получитьобработчик",
                    [](LogicalModules& self, Args args) {
                      // The hook's name and up to two context values make one to three arguments.
                      // The count is checked before args[0] is read, and only the name goes on to
                      // the stand: the context does not affect which handler is given.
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

// Has no store of its own: shared objects live in the stand, so every manager that the global
// context makes sees the same ones.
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
                      // The name decides, not the ProgID: a second call with the same name gives
                      // back the first object, even when it passes another ProgID.
                      Variant object = self.stand_->SharedObject(name);
                      if (object.IsEmpty()) {
                        // The object is shared only after it has been made, so a creation that
                        // throws leaves the name free for another try.
                        object = Variant(CreateObject(prog_id));
                        self.stand_->ShareObject(name, object);
                      }
                      return object;
                    }),
        // The common form of that name, made and shared on first use.
        Row::Method(4, u"CreateCommonForm", u"создатьобщуюформу",
                    [](ObjectManager& self, const QString& name, const QString&) {
                      // Forms use the same store as the other shared objects, so a form and an
                      // object of one name would be the same entry. The second argument is
                      // accepted but not used.
                      Variant form = self.stand_->SharedObject(name);
                      if (form.IsEmpty()) {
                        form = NewCommonForm(self.stand_, name);
                        self.stand_->ShareObject(name, form);
                      }
                      return form;
                    }),
        Row::Method(3, u"UnloadSharedObject", u"ВыгрузитьОбщийОбъект",
                    [](ObjectManager& self, const QString& name, const QString& key) {
                      // An empty value under the name is what the two creating methods take for
                      // "not there", so the next request makes a new object. The key is only
                      // written to the record.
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

// внешниеобработки: a processing from a file that the shop file lists below the external-components
// folder; any other path is a file that does not exist.
class ExternalProcessings final : public Automated<ExternalProcessings>, public Value1C {
 public:
  static const MemberTable<ExternalProcessings>& Members() {
    using Row = Member<ExternalProcessings>;
    static const MemberTable<ExternalProcessings> table{
        Row::Method(1, u"Create", u"Создать",
                    [](ExternalProcessings& self, const QString& path, const std::optional<bool>&) {
                      // Create and GetForm both end in Open, so the stand gives the same kind of
                      // object for a processing and for its form. The further arguments are
                      // accepted and have no effect.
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
  // Finds the processing by its path below the folder that the shop's settings name. A path
  // outside that folder and a file that is not listed raise the same refusal.
  Variant Open(const QString& path) {
    Shop& shop = stand_->GetShop();
    // Both the folder and the path have their separators turned the same way before they are
    // compared, so a setting written with backslashes matches a path written with slashes. Letter
    // case still counts.
    const QString folder =
        Slashed(shop.settings->Find(u"КаталогВнешнихКомпонент").value_or(Variant()).ToText());
    QString relative = Slashed(path);
    if (!relative.startsWith(folder)) Raise(u"Файл не обнаружен: " + path);
    // What is left depends on how the folder ends: with "/ext/" the path "/ext/a.epf" gives the
    // key "a.epf", with "/ext" it gives "/a.epf". The shop file's keys have to be written to suit.
    relative = relative.mid(folder.size());
    const std::string key = relative.toStdString();
    // Tested before the list is indexed, so that an unlisted name is refused here and no
    // processing is made from an entry that does not exist.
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
    // Only the separators change: "C:\a\b" becomes "C:/a/b", and the drive stays. Neither function
    // needs the session, so this object has no link to the stand.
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
                      // Zero is let through to the stand's Wait; a negative time is refused before
                      // the clock is involved.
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

// What 1C hands an add-in. The services record what the add-in sends through them.
class Connection final : public Automated<Connection>,
                         public IErrorLog,
                         public IAsyncEvent,
                         public IPropertyProfile,
                         public IStatusLine {
 public:
  static const MemberTable<Connection>& Members() {
    using Row = Member<Connection>;
    // AppDispatch is the only member that can be reached by name; the services are reached through
    // the interfaces that the class implements.
    static const MemberTable<Connection> table{
        Row::Method(1, u"AppDispatch", u"AppDispatch",
                    [](Connection& self) {
                      // Each read is counted, also when the add-in asks again for a context it
                      // already had.
                      self.stand_->CountAppDispatchRead();
                      return self.stand_->Global();
                    }),
    };
    return table;
  }
  explicit Connection(std::shared_ptr<Stand> stand) : stand_(std::move(stand)) {}

  HResult AddError(QStringView source, QStringView description, HResult code) override {
    // The code is written as eight hexadecimal digits, so 1 appears as 0x00000001.
    stand_->Record(Format(u"IErrorLog: %s: %s (0x%.8x)", source, description, code));
    return hr::kOk;
  }
  HResult SetEventBufferDepth(int depth) override {
    stand_->Record(Format(u"IAsyncEvent: SetEventBufferDepth %d", depth));
    return hr::kOk;
  }
  // An event goes straight to the stand's record. Nothing is queued, so the depth set above limits
  // nothing here and CleanBuffer has nothing to drop.
  HResult ExternalEvent(QStringView source, QStringView message, QStringView data) override {
    stand_->Record(Format(u"IAsyncEvent: %s: %s: %s", source, message, data));
    return hr::kOk;
  }
  HResult CleanBuffer() override { return hr::kOk; }
  HResult RegisterProfileAs(QStringView name) override {
    stand_->Record(u"IPropertyProfile: RegisterProfileAs " + name.toString());
    return hr::kOk;
  }
  // No profile is stored: the value is emptied and the result is kFalse, not kOk. It stays so
  // after a Write, which reports success without keeping or recording what it was given.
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
  // Owns the stand, unlike the StandLink of the other objects: while an add-in holds its
  // connection, the session stays alive. The stand keeps only a weak pointer back, so the two do
  // not hold each other for ever.
  std::shared_ptr<Stand> stand_;
};

}  // namespace

// The rows come from five groups, each with its own function, and are joined once, on first use.
// They end up in one table, so a number or name given to a new row meets those of the other four
// groups too.
const MemberTable<GlobalContext>& GlobalContext::Members() {
  static const MemberTable<Self> table(
      JoinedRows<Self>({PlatformRows(), InterfaceRows(), ValueRows(), JsonRows(), ExchangeRows()}));
  return table;
}

std::vector<Member<GlobalContext>> GlobalContext::PlatformRows() {
  using Row = Member<GlobalContext>;
  return {
      Row::Method(1, u"NewObject", u"NewObject",
                  [](Self& self, Args args) {
                    // The first argument names the type, so a call without any is refused before
                    // args[0] is read.
                    if (args.empty()) return CallResult::Refused(hr::kBadParamCount);
                    // A query is made apart from the other values because it needs the stand,
                    // which NewValue is not given. Both get the arguments after the type name, so
                    // a constructor sees just its own.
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
      // The folder of the client's program files, with the separator at the end.
      Row::Method(165, u"BinDir", u"КаталогПрограммы",
                  [](Self& self) { return self.stand_->ProgramFolder(); }),
      Row::ReadOnly(166, u"AlternativeFunctions", u"АльтернативныеФункции",
                    [](Self& self) { return std::make_shared<AlternativeFunctions>(self.stand_); }),
      Row::Method(17, u"CurrentDate", u"ТекущаяДата", [](Self&) { return Now(); }),
      Row::ReadOnly(19, u"SessionParameters", u"ПараметрыСеанса",
                    [](Self& self) { return self.stand_->GetShop().session; }),
      Row::ReadOnly(20, u"ExternalDataProcessors", u"ВнешниеОбработки",
                    [](Self& self) { return std::make_shared<ExternalProcessings>(self.stand_); }),
      Row::ReadOnly(21, u"ServerFunctions", u"АльтернативныеФункцииНаСервере",
                    [](Self&) { return std::make_shared<ServerFunctions>(); }),
      // The outcome of the last read of the shared base: the shop's next scripted answer, else done.
      Row::Method(
          155, u"BaseReadOutcome", u"отт_обработатьрезультатвыполнения",
          [](Self& self, const Variant&, const std::optional<Variant>&, const std::optional<Variant>&) {
            // A reference, so that each call uses up one answer of the shop itself: with 3 and 5
            // scripted, the calls give 3, then 5, then 0 from there on.
            auto& answers = self.stand_->GetShop().base_answers;
            if (answers.empty()) return 0;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
          }),
      Row::Method(156, u"TransactionAnalogs", u"получитьаналогитиповтранзакций",
                  [](Self& self, const std::optional<Variant>&) {
                    // A new map for each call, so entries that the caller adds or removes do not
                    // change the shop's list.
                    const auto map = std::make_shared<Map>();
                    for (const auto& [kind, analog] : self.stand_->GetShop().transaction_analogs)
                      map->Insert(kind, analog);
                    return Variant(map);
                  }),
      // The configuration's variable that holds the cashier component it attached.
      Row::Property(
          160, u"CashierComponent", u"Тиллон5_Компонента",
          [](Self& self) { return self.stand_->Component(); },
          [](Self& self, const Variant& component) { self.stand_->SetComponent(component); }),
      // A check's end, also under an analog type of a check mode (655 of a prepayment check).
      Row::Method(157, u"IsCheckEnd", u"этотранзакцияконцачека",
                  [](Self& self, const Variant& kind, const Variant&) {
                    // The kind is first brought to its basic type, so the comparison needs only
                    // the three basic codes. The second argument is not looked at.
                    const int type = self.stand_->GetShop().BasicType(kind.ToInt());
                    return type == 55 || type == 56 || type == 58;
                  }),
  };
}

// Turns the weak link into a pointer that keeps the stand alive while the caller uses it. A stand
// that is gone raises 1C's message, so callers need no test for null.
std::shared_ptr<Stand> StandLink::Lock() const {
  auto stand = stand_.lock();
  if (!stand) Raise(u"Сеанс 1С завершен");
  return stand;
}

ObjectPtr Stand::Connection() {
  // While somebody holds the connection, each request gives that same one; once the last holder
  // has let go, the next request makes another.
  if (auto connection = connection_.lock()) return connection;
  // The word class is needed because inside Stand the plain name means this method. The new object
  // is held in a local first: the weak member alone would let it die at once.
  auto connection = std::make_shared<class Connection>(shared_from_this());
  connection_ = connection;
  return connection;
}

// A new context each time. It carries only its tie to the stand, where the state is, so two
// contexts of one stand show the same session. The stand must itself be held by a shared pointer
// for shared_from_this to work.
Variant Stand::Global() { return std::make_shared<GlobalContext>(shared_from_this()); }

// Parses the whole file before anything changes, so text that is not JSON raises Error and leaves
// the former shop in place.
void Stand::Load(const QByteArray& json) {
  Shop::Json file;
  try {
    file = Shop::Json::parse(json.begin(), json.end());
  } catch (const Shop::Json::exception& error) {
    throw Error(u"Shop file: " + QString::fromUtf8(error.what()));
  }
  // The old shop goes only when the new one has been built. By the time LoadShared runs, the stand
  // already has the new shop.
  shop_ = std::make_unique<Shop>(*this, file);
  LoadShared(file);
}

Variant Stand::SharedObject(const QString& name) {
  // Stored names are looked up in lower case, and before the built-in one below, so an object
  // shared as "logicalmodules" takes the place of the stand's own. An unknown name gives an empty
  // value and does not raise, which is what ObjectManager tests to decide whether to make the
  // object.
  const auto it = shared_objects_.find(name.toLower());
  if (it != shared_objects_.end()) return it->second;
  // Made on each request: kept, it would keep the stand that keeps it.
  if (SameText(name, u"LogicalModules")) return std::make_shared<LogicalModules>(shared_from_this());
  return {};
}

}  // namespace tillon::onec
