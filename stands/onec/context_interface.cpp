// The client's interface as the global context gives it: messages, questions and warnings, each
// answered by the stand's script, the language strings, the event log, and the main form's layout.

#include "stands/onec/enumerations.h"
#include "stands/onec/global_context.h"
#include "stands/onec/global_functions.h"
#include "stands/onec/main_form.h"

namespace tillon::onec {
namespace {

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

}  // namespace

std::vector<Member<GlobalContext>> GlobalContext::InterfaceRows() {
  using Row = Member<GlobalContext>;
  return {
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
      Row::Method(16, u"DoQueryBox", u"Вопрос",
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
      // Switches the input devices and answers whether they were on.
      Row::Method(142, u"ActivateInputDevices", u"активироватьманипуляторы",
                  [](Self& self, const Variant& on) {
                    bool& active = self.stand_->GetShop().devices_active;
                    const bool before = active;
                    active = on.ToBool();
                    return before;
                  }),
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
      // The main form's layout: the configuration's enumerations, the platform's enumerations of
      // the form, the pictures by resolution and the configuration's event log.
      Row::ReadOnly(261, u"Enums", u"Перечисления",
                    [](Self& self) { return ConfigurationEnumerations(self.stand_->GetShop().file); }),
      Row::ReadOnly(262, u"ControlBorderType", u"ТипРамкиЭлементаУправления",
                    [](Self&) { return NewEnumeration(u"ТипРамкиЭлементаУправления"); }),
      Row::ReadOnly(263, u"ControlEdge", u"ГраницаЭлементаУправления",
                    [](Self&) { return NewEnumeration(u"ГраницаЭлементаУправления"); }),
      Row::ReadOnly(264, u"Orientation", u"Ориентация", [](Self&) { return NewEnumeration(u"Ориентация"); }),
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
      Row::Method(274, u"PictureByCode", u"получитькартинкупокоду",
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
      Row::Method(279, u"TitleCase", u"титульныйрегистрслова",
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
  };
}

}  // namespace tillon::onec
