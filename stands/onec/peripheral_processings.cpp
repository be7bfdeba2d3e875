#include "stands/onec/peripheral_processings.h"

#include "platform/core/text.h"
#include "stands/onec/stand_object.h"
#include "stands/onec/values.h"

namespace tillon::onec {
namespace {

using Json = nlohmann::ordered_json;

QString TextOf(const Json& description, const char* key, const QString& otherwise = {}) {
  if (!description.contains(key)) return otherwise;
  return QString::fromStdString(description[key].get<std::string>());
}

// What a description's "raises" says of a method: the text it raises, or nothing.
class Raises {
 public:
  explicit Raises(const Json& description) {
    if (!description.contains("raises")) return;
    const Json& raises = description["raises"];
    if (raises.is_string()) {
      all_ = QString::fromStdString(raises.get<std::string>());
      return;
    }
    for (const auto& [method, text] : raises.items())
      by_method_[QString::fromStdString(method).toLower()] = QString::fromStdString(text.get<std::string>());
  }
  void Check(QStringView method) const {
    if (!all_.isEmpty()) Raise(all_);
    const auto it = by_method_.find(method.toString().toLower());
    if (it != by_method_.end()) Raise(it->second);
  }

 private:
  QString all_;
  std::map<QString, QString> by_method_;
};

// A processing whose members are the rows of a table that its own state may narrow.
class ScriptedProcessing : public Dispatch, public Value1C {
 public:
  using Method = std::function<Variant(Args)>;
  struct Row {
    QString name;
    int arity;  // -1: any
    Method method;
  };

  ScriptedProcessing(std::shared_ptr<Stand> stand, const Json& description)
      : stand_(std::move(stand)), raises_(description) {}

  std::optional<DispId> FindMember(QStringView name) override {
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (SameText(rows_[i].name, name)) return static_cast<DispId>(i + 1);
    }
    return std::nullopt;
  }

 protected:
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override {
    const Row& row = rows_.at(id - 1);
    if (kind == InvokeKind::kPut) return CallResult::Refused(hr::kMemberNotFound);
    if (row.arity >= 0 && std::ssize(args) != row.arity) Raise(u"Неверное количество параметров");
    raises_.Check(row.name);
    return row.method(args);
  }
  void Add(QString name, int arity, Method method) {
    rows_.push_back({std::move(name), arity, std::move(method)});
  }
  void Tell(const QString& text) { stand_->Record(text); }

  StandLink stand_;

 private:
  Raises raises_;
  std::vector<Row> rows_;
};

class VerificationProcessing final : public ScriptedProcessing {
 public:
  VerificationProcessing(std::shared_ptr<Stand> stand, const Json& description)
      : ScriptedProcessing(std::move(stand), description),
        code_(TextOf(description, "code")),
        fixed_number_(TextOf(description, "number")),
        agrees_(description.value("init", true)) {
    Add(u"Инициализировать"_s, 1, [this](Args args) {
      if (!agrees_) return Variant(false);
      settings_ = args[0];
      ready_ = true;
      Tell(u"Верификация: инициализировать " + PresentationOf(args[0]));
      return Variant(true);
    });
    Add(u"Деинициализировать"_s, 0, [this](Args) {
      if (!ready_) Raise(u"Способ верификации не инициализирован");
      ready_ = false;
      Tell(u"Верификация: деинициализировать"_s);
      return Variant(true);
    });
    Add(u"НомерОбработки"_s, 0, [this](Args) {
      if (!fixed_number_.isEmpty()) return Variant(fixed_number_);
      issued_.push_back(++last_number_);
      return Variant(last_number_);
    });
    // The settings text by reference; an empty one gets the method's own.
    Add(u"Настройка"_s, 1, [this](Args args) {
      if (args[0].ToText().isEmpty()) args[0] = u"Попыток=3"_s;
      Tell(u"Верификация: настройка " + args[0].ToText());
      return Variant(true);
    });
    // The code, by reference, comes back as the verdict; the transaction number goes as the third.
    Add(u"ОтправитьКодПодтверждения"_s, 2, [this](Args args) {
      const int number = args[1].To<int32_t>();
      const bool known = fixed_number_.isEmpty() ? std::ranges::count(issued_, number) > 0
                                                 : QString::number(number) == fixed_number_;
      if (!known) Raise(Format(u"Транзакция %d не ожидает подтверждения", number));
      const bool confirmed = args[0].ToText() == code_;
      args[0] = confirmed ? u"Подтверждено"_s : u"Неверный код"_s;
      args[1] = 0;
      return Variant(confirmed);
    });
  }
  QString Presentation() const override { return u"ВнешняяОбработкаОбъект.СпособВерификации"_s; }

 private:
  QString code_;
  QString fixed_number_;
  bool agrees_;
  bool ready_ = false;
  Variant settings_;
  int last_number_ = 0;
  std::vector<int> issued_;
};

struct VideoEvent {
  QStringView name;
  int arity;
  int version;
};

constexpr VideoEvent kVideoEvents[] = {
    {u"ОткрытьЧек", 5, 1},
    {u"ДобавитьПокупку", 6, 1},
    {u"ИзменитьКоличествоПокупки", 2, 1},
    {u"ИзменитьЦенуПокупки", 2, 1},
    {u"Сторно", 2, 1},
    {u"ВозвратПокупки", 3, 1},
    {u"СкидкаНаПокупку", 4, 1},
    {u"Расчет", 0, 1},
    {u"СкидкаНаЧек", 3, 1},
    {u"Подитог", 2, 1},
    {u"Оплата", 6, 1},
    {u"ПечатьЧека", 2, 1},
    {u"ОтменаЧека", 3, 1},
    {u"ОткрытьЯщик", 1, 1},
    {u"Авторизация", 4, 1},
    {u"ДисконтнаяКарта", 3, 1},
    {u"ПечатьКопииЧека", 0, 1},
    {u"ВнесениеДенегВКассу", 2, 1},
    {u"ПредварительныйИтог", 2, 1},
    {u"Отчет", 3, 1},
    {u"ОтложитьЧек", 1, 1},
    {u"ПродолжитьОтложенныйЧек", 3, 1},
    {u"СканированиеВнеЧека", 1, 1},
    {u"ВыключениеПК", 1, 1},
    {u"ПоказатьНастройкиКассы", 0, 1},
    {u"ПечатьТоварногоЧека", 0, 1},
    {u"ОтправитьСобытие", 2, 2},
};

QString Listed(Args args) {
  QStringList items;
  for (const Variant& arg : args) {
    if (arg.IsEmpty()) {
      items << u"Неопределено"_s;
    } else if (arg.As<Map>()) {
      QStringList pairs;
      for (const Variant& item : arg)
        pairs << PresentationOf(item.Get(u"Ключ")) + u'=' + PresentationOf(item.Get(u"Значение"));
      items << u'{' + pairs.join(u", ") + u'}';
    } else {
      items << PresentationOf(arg);
    }
  }
  return items.join(u"; ");
}

// A surveillance system's processing. Its events are written down and their values, by reference,
// overwritten: a caller that sees the change was handed its own variable.
class VideoProcessing final : public ScriptedProcessing {
 public:
  VideoProcessing(std::shared_ptr<Stand> stand, const Json& description)
      : ScriptedProcessing(std::move(stand), description),
        version_(description.value("version", 1)),
        template_(TextOf(description, "template")),
        agrees_(description.value("init", true)),
        leaves_(description.value("done", true)) {
    Add(u"ВерсияПротокола"_s, 0, [this](Args) { return Variant(version_); });
    Add(u"Инициализация"_s, 1, [this](Args args) {
      if (!agrees_) return Variant(false);
      ready_ = true;
      Tell(u"Видеоконтроль: инициализация " + args[0].ToText());
      return Variant(true);
    });
    Add(u"Деинициализация"_s, 0, [this](Args) {
      if (!leaves_) return Variant(false);
      ready_ = false;
      Tell(u"Видеоконтроль: деинициализация"_s);
      return Variant(true);
    });
    Add(u"Настройка"_s, 1, [this](Args args) {
      args[0] = u"Камера=1"_s;
      Tell(u"Видеоконтроль: настройка"_s);
      return Variant(true);
    });
    if (version_ == 0) {
      Add(u"ПолучитьМакетЧека"_s, 0, [this](Args) { return Variant(template_); });
      Add(u"ПечатьБлокаСтрок"_s, 1, [this](Args args) {
        NeedReady();
        QStringList lines;
        if (!args[0].IsEmpty()) {
          // The text of each print element, the sixth of its thirteen values.
          for (const Variant& element : args[0]) {
            const auto values = ObjectOf<Array>(element, u"Массив");
            if (values->Items().size() != 13) Raise(u"Неверный элемент массива печати");
            lines << values->Items()[5].ToText();
          }
        }
        Tell(u"Видеоконтроль: блок " + lines.join(u" | "));
        return Variant();
      });
    }
    for (const VideoEvent& event : kVideoEvents) {
      if (version_ < event.version) continue;
      const QString name = event.name.toString();
      Add(name, event.arity, [this, name](Args args) {
        NeedReady();
        Tell(u"Видеоконтроль: " + name + u'(' + Listed(args) + u')');
        for (Variant& arg : args) arg = u"изменено"_s;
        return Variant();
      });
    }
  }
  QString Presentation() const override { return u"ВнешняяОбработкаОбъект.Видеоконтроль"_s; }

 private:
  void NeedReady() const {
    if (!ready_) Raise(u"Обработка видеоконтроля не инициализирована");
  }

  int version_;
  QString template_;
  bool agrees_;
  bool leaves_;
  bool ready_ = false;
};

}  // namespace

Variant NewPeripheralProcessing(const std::shared_ptr<Stand>& stand, const Json& description) {
  const QString kind = TextOf(description, "kind");
  if (kind == u"verification") return std::make_shared<VerificationProcessing>(stand, description);
  if (kind == u"videocontrol") return std::make_shared<VideoProcessing>(stand, description);
  return {};
}

}  // namespace tillon::onec
