/*
 * Builds a stand from shop JSON and runs its services for 1C code: scripted answers, shared
 * objects, hook handlers, pauses and the creation of 1C values by type name. Loading goes from the
 * file's bytes through FromJson to LoadShared, which registers the forms, managers and handlers
 * and queues the answers. Names of shared objects and hooks are lowered before they reach their
 * maps, so lookups ignore case. Questions and pauses go through Record, so they stand in the
 * message list in the order they happened.
 */
#include "stands/onec/stand.h"

#include <QRegularExpression>

#include "platform/core/clock.h"
#include "platform/core/format.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "stands/onec/documents.h"
#include "stands/onec/egais_module.h"
#include "stands/onec/exchange_services.h"
#include "stands/onec/form_values.h"
#include "stands/onec/main_form.h"
#include "stands/onec/online_cash_module.h"
#include "stands/onec/registration.h"
#include "stands/onec/shop.h"
#include "stands/onec/xml_values.h"

namespace tillon::onec {
namespace {

using Json = Shop::Json;

// A handler of the shop file: it answers every call of its method with `answer`, leaves `refuse`
// in _отказ, and keeps the arguments of each call in Вызовы, for the test to read.
class ScriptedHandler final : public Dispatch, public Value1C {
 public:
  ScriptedHandler(QString method, bool refuse, Variant answer)
      : method_(std::move(method)), refuse_(refuse), answer_(std::move(answer)), calls_(Array::Make()) {}

  // The id returned here selects the case in DoInvoke. The fixed names are tested around the
  // scripted one, and the comparison ignores case, so a method name derived in lower case still
  // matches.
  std::optional<DispId> FindMember(QStringView name) override {
    if (SameText(name, u"_отказ")) return 1;
    if (SameText(name, u"_результатвызова")) return 2;
    if (SameText(name, method_)) return 3;
    if (SameText(name, u"Вызовы")) return 4;
    return std::nullopt;
  }
  QString Presentation() const override { return u"ОбработчикСобытия"_s; }

 private:
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override {
    const bool put = kind == InvokeKind::kPut;
    // A write needs exactly one argument and a property read takes none; only the scripted method,
    // id 3, accepts any number.
    if (put ? args.size() != 1 : id != 3 && !args.empty()) return CallResult::Refused(hr::kBadParamCount);
    switch (id) {
      case 1:
        if (put) refuse_ = args[0].ToBool();
        return put ? Variant() : Variant(refuse_);
      case 2:
        if (put) result_ = args[0];
        return put ? Variant() : result_;
      case 3:
        if (put) return CallResult::Refused(hr::kMemberNotFound);
        // Each call adds one array, an empty one for a call without arguments, so the length of
        // Вызовы is the number of calls.
        calls_->Add(Array::Make(VariantArray(args.begin(), args.end())));
        return answer_;
      default: return put ? CallResult::Refused(hr::kMemberNotFound) : CallResult(Variant(calls_));
    }
  }

  QString method_;
  bool refuse_;
  Variant answer_;
  Variant result_;
  std::shared_ptr<Array> calls_;
};

// Gives the method name for a hook whose script has no "method": "Продажа.Начало" becomes
// "продажа_начало".
QString HandlerMethod(const QString& hook) { return QString(hook).replace(u'.', u'_').toLower(); }

}  // namespace

namespace {

// МенеджерБлокировок: the locked transactions of the information base, which must be begun before
// they are committed.
class LockManager final : public Automated<LockManager>, public Value1C {
 public:
  static const MemberTable<LockManager>& Members() {
    using Row = Member<LockManager>;
    static const MemberTable<LockManager> table{
        Row::Method(1, u"BeginLocked", u"НачатьЗаблокированнуюТранзакцию",
                    [](LockManager& self) {
                      ++self.depth_;
                      self.stand_->Record(u"НачатаЗаблокированнаяТранзакция"_s);
                    }),
        Row::Method(2, u"CommitLocked", u"ЗафиксироватьЗаблокированнуюТранзакцию",
                    [](LockManager& self) {
                      // Raised before the decrement, so the depth never falls below zero. Begins
                      // nest: after two begins and one commit the depth is 1, and one more commit
                      // is accepted.
                      if (self.depth_ == 0) Raise(u"Транзакция не начата");
                      --self.depth_;
                      self.stand_->Record(u"ЗафиксированаЗаблокированнаяТранзакция"_s);
                    }),
    };
    return table;
  }
  explicit LockManager(StandLink stand) : stand_(std::move(stand)) {}
  QString Presentation() const override { return u"МенеджерБлокировок"_s; }

 private:
  // The stand holds this object among its shared ones; a strong pointer back would form a cycle
  // and neither would be freed.
  StandLink stand_;
  int depth_ = 0;
};

}  // namespace

std::shared_ptr<Stand> Stand::FromJson(const QByteArray& json) {
  // The constructor is private, so std::make_shared cannot reach it. Loading must wait until the
  // shared pointer owns the stand, because shared_from_this throws before that.
  std::shared_ptr<Stand> stand(new Stand());
  stand->Load(json);
  return stand;
}

std::shared_ptr<Stand> Stand::FromFile(const QString& path) {
  QByteArray json;
  try {
    json = ReadFile(path);
  } catch (const SystemError& error) {
    throw Error(u"Cannot read the shop file " + path + u": " + error.SystemText());
  }
  try {
    return FromJson(json);
  } catch (const std::exception& error) {
    QString reason = ErrorText(error);
    // Drops the 11 characters of the prefix, since the message built below already names the shop
    // file.
    if (reason.startsWith(u"Shop file: ")) reason.remove(0, 11);
    // Strips the JSON library's tag and leaves its explanation: "[json.exception.type_error.302]
    // type must be string" becomes "type must be string".
    reason.remove(QRegularExpression(u"^\\[json\\.exception\\.[^\\]]*\\] "_s));
    throw Error(u"Cannot read the shop file " + path + u": " + reason);
  }
}

// Defined here, where Shop is a complete type, because the header only declares it and unique_ptr
// needs the full type to delete it.
Stand::~Stand() = default;

void Stand::LoadShared(const Json& file) {
  ShareObject(u"Регистрация.Форма"_s,
              NewRegistrationForm(shared_from_this(), file.value("form", Json::object()), file));
  ShareObject(u"МенеджерБлокировок"_s, Variant(std::make_shared<LockManager>(shared_from_this())));
  ShareObject(u"Регистрация.ФормаВыбораЕдиницыТовара"_s, NewUnitChoiceForm(shared_from_this()));
  ShareObject(u"Регистрация.ФормаРасчета"_s, NewPaymentForm(shared_from_this()));
  ShareObject(u"Регистрация.ФормаЗапросКоличества"_s, NewQuantityForm(shared_from_this()));
  ShareObject(u"Регистрация.ФормаВыбораНомер1"_s, NewCheckChoiceForm(shared_from_this()));
  ShareObject(u"МенеджерОбъектов.МенеджерИндикаторов"_s, NewIndicatorManager(shared_from_this(), file));
  // The presence of the key decides, whatever its value; without it the module is not registered.
  if (file.contains("egais")) ShareObject(u"МодульЛогики.ЕГАИС"_s, NewEgaisModule(shared_from_this()));
  if (file.contains("online_cash"))
    ShareObject(u"МЛ.ОнлайнКассаУЗБ"_s, NewOnlineCashModule(shared_from_this(), file["online_cash"]));
  // Kept in a local because items() refers to the object it walks, which must outlive the loop.
  const Json handlers = file.value("handlers", Json::object());
  for (const auto& [hook, script] : handlers.items()) {
    const QString name = QString::fromStdString(hook);
    const QString method = script.contains("method")
                               ? QString::fromStdString(script["method"].get<std::string>())
                               : HandlerMethod(name);
    SetHandler(name, std::make_shared<ScriptedHandler>(method, script.value("refuse", false),
                                                       onec::FromJson(script.value("answer", Json()))));
  }
  if (file.contains("program_folder")) program_folder_ = QString::fromStdString(file["program_folder"]);
  const Json answers = file.value("answers", Json::array());
  for (const Json& answer : answers) AnswerNext(onec::FromJson(answer));
}

Variant Stand::NextAnswer(const QString& question) {
  // Recorded before the check, so a question that has no answer still shows in the messages.
  Record(u"Вопрос: " + question);
  if (answers_.empty()) Raise(u"Нет ответа на вопрос: " + question);
  Variant answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void Stand::Wait(int milliseconds) {
  Record(Format(u"Пауза: %d", milliseconds));
  for (const auto& hook : wait_hooks_) hook(milliseconds);
  Sleep(Milliseconds(milliseconds));
}

QString Stand::ProgramFolder() const {
  // Without a configured folder this is "bin" under the temporary folder. The folder is created on
  // demand, and "/srv/shop" comes back as "/srv/shop/".
  QString folder = program_folder_.isEmpty() ? TempFolder() + u"/bin" : program_folder_;
  if (!folder.endsWith(u'/')) folder += u'/';
  QDir().mkpath(folder);
  return folder;
}

void Stand::ShareObject(const QString& name, const Variant& object) {
  shared_objects_[name.toLower()] = object;
}

void Stand::SetHandler(const QString& hook, const Variant& handler) {
  if (handler.IsEmpty()) {
    handlers_.erase(hook.toLower());
  } else {
    handlers_[hook.toLower()] = handler;
  }
}

Variant Stand::Handler(const QString& hook) const {
  // Uses find, since operator[] would insert an entry for an unknown hook.
  const auto it = handlers_.find(hook.toLower());
  return it == handlers_.end() ? Variant() : it->second;
}

Variant NewValue(QStringView type, Args arguments) {
  // Checks only the upper limit; types that require an argument test for its absence themselves.
  const auto count = [&](size_t most) {
    if (arguments.size() > most) Raise(Format(u"Неверное количество параметров конструктора: %s", type));
  };
  const QString name = type.toString().toLower();
  if (name == u"структура") {
    if (arguments.empty()) return Structure::Make();
    // The first argument names the keys and the rest are their values.
    return Structure::Make(arguments[0].To<QString>(), arguments.subspan(1));
  }
  // The comma operator runs the count check first, so a surplus argument raises before anything is
  // created.
  if (name == u"соответствие") return count(0), std::make_shared<Map>();
  if (name == u"массив") {
    count(1);
    const int size = arguments.empty() ? 0 : arguments[0].To<int32_t>();
    // Must precede the construction, where a negative number would turn into a huge unsigned size.
    if (size < 0) Raise(u"Неверный размер массива");
    return Array::Make(VariantArray(size));
  }
  if (name == u"списокзначений") return count(0), std::make_shared<ValueList>();
  if (name == u"таблицазначений") return count(0), ValueTable::Make();
  if (name == u"текстовыйдокумент") return count(0), std::make_shared<TextDocument>();
  if (name == u"файл") {
    count(1);
    if (arguments.empty()) Raise(u"Не задано имя файла");
    return std::make_shared<File>(arguments[0].To<QString>());
  }
  // Without an argument a new random identifier is made; a given text has to parse as one.
  if (name == u"уникальныйидентификатор") {
    count(1);
    if (arguments.empty()) return std::make_shared<Uuid>(QUuid::createUuid());
    const QUuid id = QUuid::fromString(arguments[0].To<QString>());
    if (id.isNull()) Raise(u"Неверный формат уникального идентификатора");
    return std::make_shared<Uuid>(id);
  }
  // Types not matched above are offered to the two factories in turn; an empty result passes the
  // request on. The first gets the name as spelled, the second in lower case.
  if (auto value = NewFormValue(type, arguments)) return *value;
  if (auto value = NewXmlOrTextValue(name, arguments)) return *value;
  if (name == u"двоичныеданные") return NewBinaryData(arguments);
  // The stand's tables keep a column's type and do not enforce it.
  if (name == u"описаниетипов") {
    count(1);
    return Structure::Make(u"Типы"_s, std::array<Variant, 1>{arguments.empty() ? Variant() : arguments[0]});
  }
  Raise(Format(u"Тип не определен (%s)", type));
}

}  // namespace tillon::onec
