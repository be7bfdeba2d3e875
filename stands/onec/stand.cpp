#include "stands/onec/stand.h"

#include "platform/storage/files.h"
#include "stands/onec/documents.h"
#include "stands/onec/online_cash_module.h"
#include "stands/onec/shop.h"

namespace tillon::onec {
namespace {

using Json = Shop::Json;

// The columns of the registration form's check, as the goods registration fills them.
const QStringView kCheckColumns[] = {
    u"номерлуккм",
    u"номерстроки",
    u"товар",
    u"разрезхарактеристики",
    u"кодразрезахарактеристики",
    u"код",
    u"остаток",
    u"количествосостава",
    u"количествосостава_коэф",
    u"наименование",
    u"артикул",
    u"наименованиедлякассы",
    u"продавец",
    u"секция",
    u"цена",
    u"оригцена",
    u"сумма",
    u"скидка",
    u"единица",
    u"штрихкод",
    u"типстроки",
};

// A handler of the shop file: it answers every call of its method with `answer`, leaves `refuse`
// in _отказ, and keeps the arguments of each call in Вызовы, for the test to read.
class ScriptedHandler final : public Dispatch, public Value1C {
 public:
  ScriptedHandler(QString method, bool refuse, Variant answer)
      : method_(std::move(method)), refuse_(refuse), answer_(std::move(answer)), calls_(Array::Make()) {}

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

class Form final : public KeyedObject<Form>, public Value1C {
 public:
  static const MemberTable<Form>& Members() {
    using Row = Member<Form>;
    static const MemberTable<Form> table{
        // The configuration evaluates a receipt template's condition; the stand answers from the
        // form's field условия (condition text to Boolean) and refuses a condition it lacks.
        Row::Method(1, u"CheckCondition", u"ПроверкаУсловия",
                    [](Form& self, Args args) {
                      if (args.size() != 1) return CallResult::Refused(hr::kBadParamCount);
                      const QString condition = args[0].To<QString>();
                      const std::optional<Variant> table = self.fields_->Find(u"условия");
                      const auto conditions = table ? table->As<Structure>() : nullptr;
                      const std::optional<Variant> answer =
                          conditions ? conditions->Find(condition) : std::nullopt;
                      if (!answer) Raise(u"Неизвестное условие: " + condition);
                      return CallResult(Variant(answer->ToBool()));
                    }),
        // An object of the check's tables: the form's field named after the table (a map by code);
        // Undefined for a code it lacks. Only lookups by code are known.
        Row::Method(30, u"GetCheckObject", u"ПолучитьОбъектЧека",
                    [](Form& self, const QString& table, const Variant& code, const QString& key) {
                      if (!SameText(key, u"Код")) Raise(u"Неизвестное поле поиска: " + key);
                      const std::optional<Variant> objects = self.fields_->Find(table);
                      if (!objects) Raise(u"Неизвестная таблица чека: " + table);
                      const auto by_code = ObjectOf<Map>(*objects, u"Соответствие");
                      return by_code->Get(code);
                    }),
        // How a line of the check counts in its sum: cancelled lines (kinds 2, 4, 12) not at all,
        // goods and service payments (0, 3) as they are, other kinds against it.
        Row::Method(2, u"LineInfluence", u"ВлияниеПокупкиНаСуммуЧека",
                    [](Form&, Variant& line) {
                      const int kind = line.Get(u"тип").To<int32_t>();
                      if (kind == 2 || kind == 4 || kind == 12) return 0;
                      return kind == 0 || kind == 3 ? 1 : -1;
                    }),
        // The payment method of the check: agreed unless the form's field
        // ошибкаспособарасчета holds a refusal, which comes back as the error text.
        Row::Method(3, u"DeterminePaymentMethod", u"ОпределитьПризнакСпособаРасчета",
                    [](Form& self, Variant&, Variant& error_text) {
                      const std::optional<Variant> refusal = self.fields_->Find(u"ошибкаспособарасчета");
                      if (!refusal || refusal->IsEmpty()) return true;
                      error_text = *refusal;
                      return false;
                    }),
        Row::Method(4, u"SetMainInput", u"УстановитьГлавноеПолеВвода",
                    [](Form& self, const Variant& value) {
                      self.stand_->Record(u"ГлавноеПолеВвода: " + PresentationOf(value));
                    }),
        // The four cancellations of the payments of a register: each reverses the paid rows of
        // видыоплаты whose способ is its own ("банк", "бпо", "вмо", "ips"), leaves a cancellation
        // slip for the bank ones and answers true, or false while the field отказотмены counts
        // refusals down.
        Row::Method(5, u"CancelPayment", u"ОтменаОплаты",
                    [](Form& self, Variant& kkm) { return self.Cancel(kkm, u"банк"); }),
        Row::Method(6, u"CancelPaymentBpo", u"ОтменаОплатыБПО",
                    [](Form& self, Variant& kkm) { return self.Cancel(kkm, u"бпо"); }),
        Row::Method(7, u"CancelPaymentVmo", u"ОтменаОплатыВМО",
                    [](Form& self, Variant& kkm) { return self.Cancel(kkm, u"вмо"); }),
        Row::Method(8, u"CancelPaymentIps", u"ОтменаОплатыIPS",
                    [](Form& self, Variant& kkm) { return self.Cancel(kkm, u"ips"); }),
        Row::Method(9, u"AdministrativeClose", u"ВыполняетсяАдминистративноеЗакрытиеЧека",
                    [](Form& self, Variant&) {
                      const std::optional<Variant> value = self.fields_->Find(u"административноезакрытие");
                      return value && value->ToBool();
                    }),
        Row::Method(10, u"PrintSlips", u"ВыполнитьПечатьСлипаПоККМ",
                    [](Form& self, Variant& kkm, const Variant& mode, const Variant& flag) {
                      self.stand_->Record(u"ПечатьСлипа: ККМ " + PresentationOf(kkm.Get(u"номер")) + u", " +
                                          PresentationOf(mode) + u", " + PresentationOf(flag));
                    }),
        Row::Method(11, u"RemoveBonusCard", u"УдалитьКартуДисконтноБонусногоПроцессинга",
                    [](Form& self) { self.stand_->Record(u"УдалитьКартуДисконтноБонусногоПроцессинга"_s); }),
        Row::Method(12, u"EmptyOfdContents", u"ПолучитьПустойСоставЧекаОФД",
                    [](Form&) {
                      const auto table = ValueTable::Make();
                      for (const QStringView column : {u"НомерСтроки", u"Налоги", u"СтатусПроверкиКМ"})
                        table->AddColumn(column.toString());
                      return table;
                    }),
        Row::Method(
            15, u"WriteCloseFile", u"ЗаписатьФайлЗакрытияЧека",
            [](Form& self, int number) { self.stand_->Record(Format(u"ФайлЗакрытияЧека: %d", number)); }),
        Row::Method(13, u"CheckSign", u"ПолучитьЗнакСуммыЧека",
                    [](Form& self) {
                      const std::optional<Variant> sale = self.fields_->Find(u"типчека_продажа");
                      return sale && !sale->ToBool() ? -1 : 1;
                    }),
        // The check's temporary transactions with the cashier and the workplace that the journal
        // takes from them; the stand's checks hold no goods sets to unfold.
        Row::Method(14, u"TransactionsWithSets", u"ПолучитьВременныеТранзакцииСНаборами",
                    [](Form& self, Variant&) {
                      const Variant data = self.stand_->Global().Get(u"Тиллон5_DataAccess");
                      const Variant copy = data.Call(u"получитьвремтранзакциичека");
                      const auto table = copy.As<ValueTable>();
                      Shop& shop = self.stand_->GetShop();
                      const Variant cashier = shop.user.Get(u"Код");
                      const Variant pos = shop.settings->Find(u"НомерПОС").value_or(Variant(1));
                      for (const QStringView column : {u"КодКассира", u"НомерПОС", u"Скидка"})
                        table->AddColumn(column.toString());
                      for (const Variant& row : copy) {
                        row.Set(u"КодКассира", cashier);
                        row.Set(u"НомерПОС", pos);
                      }
                      return copy;
                    }),
    };
    return table;
  }
  explicit Form(StandLink stand) : stand_(std::move(stand)), fields_(Structure::Make()) {}
  QString Presentation() const override { return u"Форма"_s; }
  Structure& Fields() { return *fields_; }

 private:
  std::optional<int> FindKey(QStringView name) override { return fields_->KeyIndex(name); }
  QString KeyName(int key) override { return fields_->KeyAt(key); }
  Variant GetKey(int key) override { return fields_->ValueAt(key); }
  void SetKey(int key, const Variant& value) override { fields_->ValueAt(key) = value; }

  bool Cancel(const Variant& kkm, QStringView way) {
    if (const std::optional<Variant> refusals = fields_->Find(u"отказотмены");
        refusals && refusals->To<int32_t>() > 0) {
      fields_->Insert(u"отказотмены"_s, refusals->To<int32_t>() - 1);
      stand_->Record(u"ОтказОтмены: " + way.toString());
      return false;
    }
    for (const Variant& pay : kkm.Get(u"видыоплаты")) {
      if (!pay.Get(u"естьоплата").ToBool() || pay.Get(u"способ").ToText() != way) continue;
      pay.Set(u"естьоплата", false);
      pay.Set(u"естьожиданиеоплаты", false);
      const QString sum = PresentationOf(pay.Get(u"сумма"));
      stand_->Record(u"ОтменаОплаты: " + way.toString() + u" " + sum);
      if (way == u"банк")
        kkm.Set(u"текстдлябанковскойкарты",
                kkm.Get(u"текстдлябанковскойкарты").ToText() + u"ОТМЕНА ОПЛАТЫ\n" + sum + QChar(1));
    }
    return true;
  }

  StandLink stand_;
  std::shared_ptr<Structure> fields_;
};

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
  StandLink stand_;
  int depth_ = 0;
};

// The registration form: its check, the check's element, and the fields the shop file gives.
Variant RegistrationForm(const std::shared_ptr<Stand>& stand, const Json& fields) {
  auto form = std::make_shared<Form>(stand);
  const auto check = ValueTable::Make();
  for (const QStringView column : kCheckColumns) check->AddColumn(column.toString());
  form->Fields().Insert(u"составчека"_s, check);
  auto element = Structure::Make(u"текущаястрока"_s);
  form->Fields().Insert(u"элтсоставчека"_s, element);
  for (const auto& [key, value] : fields.items())
    form->Fields().Insert(QString::fromStdString(key), FromJson(value));
  return form;
}

QString HandlerMethod(const QString& hook) { return QString(hook).replace(u'.', u'_').toLower(); }

}  // namespace

std::shared_ptr<Stand> Stand::FromJson(const QByteArray& json) {
  std::shared_ptr<Stand> stand(new Stand());
  stand->Load(json);
  return stand;
}

std::shared_ptr<Stand> Stand::FromFile(const QString& path) {
  const std::optional<QByteArray> json = TryReadFile(path);
  if (!json) throw Error(u"Cannot read the shop file " + path);
  return FromJson(*json);
}

Stand::~Stand() = default;

void Stand::LoadShared(const Json& file) {
  ShareObject(u"Регистрация.Форма"_s,
              RegistrationForm(shared_from_this(), file.value("form", Json::object())));
  ShareObject(u"МенеджерБлокировок"_s, Variant(std::make_shared<LockManager>(shared_from_this())));
  if (file.contains("online_cash"))
    ShareObject(u"МЛ.ОнлайнКассаУЗБ"_s, NewOnlineCashModule(shared_from_this(), file["online_cash"]));
  const Json handlers = file.value("handlers", Json::object());
  for (const auto& [hook, script] : handlers.items()) {
    const QString name = QString::fromStdString(hook);
    const QString method = script.contains("method")
                               ? QString::fromStdString(script["method"].get<std::string>())
                               : HandlerMethod(name);
    SetHandler(name, std::make_shared<ScriptedHandler>(method, script.value("refuse", false),
                                                       onec::FromJson(script.value("answer", Json()))));
  }
  const Json answers = file.value("answers", Json::array());
  for (const Json& answer : answers) AnswerNext(onec::FromJson(answer));
}

Variant Stand::NextAnswer(const QString& question) {
  Record(u"Вопрос: " + question);
  if (answers_.empty()) Raise(u"Нет ответа на вопрос: " + question);
  Variant answer = answers_.front();
  answers_.pop_front();
  return answer;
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
  const auto it = handlers_.find(hook.toLower());
  return it == handlers_.end() ? Variant() : it->second;
}

Variant NewValue(QStringView type, Args arguments) {
  const auto count = [&](size_t most) {
    if (arguments.size() > most) Raise(Format(u"Неверное количество параметров конструктора: %s", type));
  };
  const QString name = type.toString().toLower();
  if (name == u"структура") {
    if (arguments.empty()) return Structure::Make();
    return Structure::Make(arguments[0].To<QString>(), arguments.subspan(1));
  }
  if (name == u"соответствие") return count(0), std::make_shared<Map>();
  if (name == u"массив") {
    count(1);
    const int size = arguments.empty() ? 0 : arguments[0].To<int32_t>();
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
  if (name == u"уникальныйидентификатор") {
    count(1);
    if (arguments.empty()) return std::make_shared<Uuid>(QUuid::createUuid());
    const QUuid id = QUuid::fromString(arguments[0].To<QString>());
    if (id.isNull()) Raise(u"Неверный формат уникального идентификатора");
    return std::make_shared<Uuid>(id);
  }
  Raise(Format(u"Тип не определен (%s)", type));
}

}  // namespace tillon::onec
