#include "stands/onec/online_cash_module.h"

#include <QUuid>

#include "platform/core/text.h"
#include "stands/onec/exchange_services.h"
#include "stands/onec/value_table.h"

namespace tillon::onec {
namespace {

using Json = nlohmann::ordered_json;

class OnlineCashModule final : public Automated<OnlineCashModule>, public Value1C {
 public:
  static const MemberTable<OnlineCashModule>& Members();
  OnlineCashModule(std::shared_ptr<Stand> stand, const Json& settings)
      : stand_(std::move(stand)),
        sales_(QString::fromStdString(settings.value("sales", "accepts"))),
        cancels_(QString::fromStdString(settings.value("cancels", "accepts"))),
        requests_(Array::Make()) {}
  QString Presentation() const override { return u"ОбщийМодуль"_s; }

 private:
  using Self = OnlineCashModule;

  QString WriteJson(const Variant& value) {
    return stand_->Global().Get(u"json").Call(u"ЗаписатьТекстВФорматеJSON", value).ToText();
  }
  Variant& Stored(const Variant& guid) {
    const auto it = stored_.find(guid.ToText());
    if (it == stored_.end()) Raise(u"Чек не найден в БД: " + guid.ToText());
    return it->second;
  }
  bool IsCurrent(const Variant& guid) const {
    return !current_.IsEmpty() && current_.Get(u"guid").ToText() == guid.ToText();
  }
  // What the operator answers, by how it was told to behave.
  Variant Answer(const QString& behaviour, bool cancellation) {
    if (behaviour == u"silent") return {};
    const auto answer = Structure::Make();
    if (behaviour != u"accepts") {
      answer->Insert(u"КодОшибки"_s, cancellation ? 3 : 5);
      answer->Insert(u"Ответ"_s, Variant());
      return Variant(answer);
    }
    answer->Insert(u"КодОшибки"_s, 0);
    if (!cancellation) {
      ++receipts_;
      const Variant values[] = {receipts_, Format(u"FS%.6d", receipts_)};
      const Variant result = Structure::Make(u"ReceiptId,FiscalSign"_s, values);
      const Variant body[] = {result};
      answer->Insert(u"Ответ"_s, Structure::Make(u"result"_s, body));
    }
    return Variant(answer);
  }
  // The request of the registration form's check.
  Variant Request(const QString& kind) {
    const Variant form = stand_->SharedObject(u"Регистрация.Форма"_s);
    const auto items = Array::Make();
    Currency total;
    for (const Variant& line : form.Get(u"составчека")) {
      const Variant values[] = {line.Get(u"наименование"), line.Get(u"цена"), line.Get(u"сумма")};
      items->Add(Structure::Make(u"name,price,sum"_s, values));
      total += line.Get(u"сумма").ToCurrency();
    }
    if (items->Items().empty()) {
      error_ = u"Чек не содержит позиций"_s;
      return {};
    }
    const Variant values[] = {kind, Variant(items), total};
    return Structure::Make(u"type,items,total"_s, values);
  }

  StandLink stand_;
  QString sales_;
  QString cancels_;
  std::shared_ptr<Array> requests_;
  Variant current_;
  std::map<QString, Variant> stored_;
  Variant attributes_;
  QString error_;
  int state_ = -1;
  int receipts_ = 0;
};

const MemberTable<OnlineCashModule>& OnlineCashModule::Members() {
  using Row = Member<Self>;
  static const MemberTable<Self> table{
      Row::Method(1, u"CurrentCheck", u"sqlite_получитьтекущийчек", [](Self& self) { return self.current_; }),
      Row::Method(2, u"DeleteCurrent", u"sqlite_удалитьчекутмпоид",
                  [](Self& self, const Variant& guid) {
                    if (!self.IsCurrent(guid)) Raise(u"Текущий чек не найден: " + guid.ToText());
                    self.stored_.erase(guid.ToText());
                    self.current_ = Variant();
                  }),
      Row::Method(3, u"RequestParameters", u"офд_получитьпараметрызапроса",
                  [](Self& self, Variant& kind) {
                    const QString text = kind.ToText();
                    if (text != u"ЧекПриход" && text != u"ЧекВозвратПрихода")
                      Raise(u"Неизвестный вид чека: " + text);
                    return self.Request(text);
                  }),
      Row::Method(4, u"ErrorText", u"офд_получитьтекстошибки", [](Self& self) { return self.error_; }),
      Row::Method(5, u"Unchanged", u"офд_чекнеизменился",
                  [](Self& self, Variant& record, Variant& parameters) {
                    if (record.IsEmpty()) return false;
                    const auto stored = ObjectOf<Structure>(record, u"Структура");
                    return stored->Find(u"querytext").value_or(Variant()).ToText() ==
                               self.WriteJson(parameters) &&
                           !stored->Find(u"result").value_or(Variant()).IsEmpty();
                  }),
      Row::Method(6, u"WriteJson", u"офд_записатьjson",
                  [](Self& self, const Variant& value) { return self.WriteJson(value); }),
      Row::Method(7, u"Send", u"офд_отправитьзапрос",
                  [](Self& self, const Variant& request) {
                    const auto body = ObjectOf<Structure>(request, u"Структура");
                    self.requests_->Add(self.WriteJson(request));
                    const bool cancellation = body->Find(u"cancel").has_value();
                    return self.Answer(cancellation ? self.cancels_ : self.sales_, cancellation);
                  }),
      Row::Method(8, u"ProcessAnswer", u"офд_обработатьответ",
                  [](Self& self, const Variant& answer, Variant&, bool) {
                    if (answer.IsEmpty()) {
                      self.error_ = u"Нет ответа оператора фискальных данных"_s;
                      return false;
                    }
                    const int code = answer.Get(u"КодОшибки").To<int32_t>();
                    if (code == 0) return true;
                    self.error_ = Format(u"Оператор фискальных данных отказал: код %d", code);
                    return false;
                  }),
      Row::Method(9, u"WriteCurrent", u"sqlite_записатьтекущийчек",
                  [](Self& self, const Variant& record) {
                    const auto stored = ObjectOf<Structure>(record, u"Структура");
                    for (const QStringView key : {u"querytext", u"noanswer", u"isreturn", u"senddate"})
                      if (!stored->Find(key)) Raise(u"Нет поля записи чека: " + key.toString());
                    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
                    stored->Insert(u"guid"_s, guid);
                    self.current_ = record;
                    self.stored_[guid] = record;
                    return true;
                  }),
      Row::Method(10, u"SetAttributes", u"офд_установитьреквизитычека",
                  [](Self& self, const Variant& result) {
                    self.attributes_ = result;
                    self.stand_->Record(u"ОнлайнКасса: реквизиты чека " + self.WriteJson(result));
                  }),
      Row::Method(11, u"SetState", u"установитьсостояниечека",
                  [](Self& self, int state) { self.state_ = state; }),
      Row::Method(12, u"ReadJson", u"офд_прочитатьjson",
                  [](Self&, Variant& text) {
                    try {
                      // The logical module reads its own texts into structures.
                      return ReadJsonText(text.ToText(), false);
                    } catch (const Error&) {
                      return Variant();
                    }
                  }),
      Row::Method(13, u"MarkFailed", u"sqlite_установитьстатустекущегочека_ошибка",
                  [](Self& self) {
                    if (self.current_.IsEmpty()) Raise(u"Нет текущего чека");
                    ObjectOf<Structure>(self.current_, u"Структура")->Insert(u"status"_s, 1);
                  }),
      Row::Method(14, u"CancellationRequest", u"офд_обработатьпараметрызапросадляотмены",
                  [](Self& self, Variant& parameters, bool, Variant& date) {
                    const auto request = parameters.As<Structure>();
                    if (!request || !request->Find(u"items")) return Variant();
                    const Variant values[] = {request->Find(u"type").value_or(Variant()), true,
                                              *request->Find(u"items"),
                                              static_cast<int64_t>(date.ToDate().ToUnix())};
                    (void)self;
                    return Variant(Structure::Make(u"type,cancel,items,date"_s, values));
                  }),
      Row::Method(15, u"DeleteById", u"sqlite_удалитьчекпоид",
                  [](Self& self, const Variant& guid) {
                    self.Stored(guid);
                    self.stored_.erase(guid.ToText());
                    if (self.IsCurrent(guid)) self.current_ = Variant();
                  }),
      Row::Method(16, u"WriteById", u"sqlite_записатьчекпоид",
                  [](Self& self, const Variant& guid, const Variant& status) {
                    const auto record = ObjectOf<Structure>(self.Stored(guid), u"Структура");
                    for (const Variant& item : status)
                      record->Insert(item.Get(u"Ключ").ToText(), item.Get(u"Значение"));
                  }),
      Row::Property(
          17, u"Sales", u"ПродажиОператор", [](Self& self) { return self.sales_; },
          [](Self& self, const QString& behaviour) { self.sales_ = behaviour; }),
      Row::Property(
          18, u"Cancels", u"ОтменыОператор", [](Self& self) { return self.cancels_; },
          [](Self& self, const QString& behaviour) { self.cancels_ = behaviour; }),
      Row::ReadOnly(19, u"Requests", u"ЗапросыОператору", [](Self& self) { return self.requests_; }),
      Row::ReadOnly(20, u"StoredCount", u"ЧековВБД",
                    [](Self& self) { return static_cast<int>(self.stored_.size()); }),
      Row::ReadOnly(21, u"State", u"СостояниеЧека", [](Self& self) { return self.state_; }),
  };
  return table;
}

}  // namespace

Variant NewOnlineCashModule(const std::shared_ptr<Stand>& stand, const Json& settings) {
  return std::make_shared<OnlineCashModule>(stand, settings);
}

}  // namespace tillon::onec
