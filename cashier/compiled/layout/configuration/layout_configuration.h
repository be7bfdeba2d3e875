// The cashier configuration's code as the main form's layout calls it: the data module's settings
// of the form, the global functions the layout relies on, and the shared indicator manager. Every
// read goes to 1C afresh; nothing here keeps a value.
#pragma once

#include "cashier/runtime/views.h"

namespace tillon::cashier {

// тиллон5_dataaccess, as far as the layout reads it.
class LayoutData : public View {
 public:
  using View::View;
  static LayoutData Get();

  // The graphic mode: the rows of the key and check-table parameters are found by it.
  Value GraphicMode() const { return value_.Get(u"текущийграфическийрежим"); }
  // 0, 1 or 2 from a sound configuration; anything else is refused by the layouts.
  int32_t ScreenResolution() const { return GenToInteger(value_.Get(u"разрешениеэкрана")); }
  // "Велтар" marks the bar edition.
  QString ProgramType() const { return GenString(value_.Get(u"типпрограммы")); }
  bool UsesAdaptiveInterface() const { return GenToBoolean(value_.Get(u"использоватьадаптивныйинтерфейс")); }
  bool UsesHotKeys() const { return GenToBoolean(value_.Get(u"использоватьгорячиеклавиши")); }
  bool UsesExtendedMode() const { return GenToBoolean(value_.Get(u"использоватьрасширенныйрежим")); }
  bool TrainingMode() const { return GenToBoolean(value_.Get(u"режимобучения")); }
  bool GroupsTriads() const { return GenToBoolean(value_.Get(u"разделятьтриады")); }
  // 0: amounts with two decimals.
  Value PointPosition() const { return value_.Get(u"положениеточки"); }
  // A Шрифт whose размер is -1 when none is set.
  Value HotKeyFont() const { return value_.Get(u"шрифтгорячихклавиш"); }
  // The value tables with a row per graphic mode in column "ГрафическийРежим".
  Value HotKeyParameters() const { return value_.Get(u"параметрыклавишподбора"); }
  Value CheckTableParameters() const { return value_.Get(u"параметрытабличнойчастичека"); }
  // The background colour of the adaptive interface.
  Value MainBackgroundColour() const { return value_.Get(u"аиосновнойцветфонаинтерфейса"); }
  // The version of the stored parameters of an interface ("АИ").
  int32_t InterfaceVersion(QStringView kind) const {
    return GenToInteger(value_.Call(u"получитьверсиюинтерфейса", kind));
  }
  int32_t PosTerminalCode() const { return GenToInteger(value_.Get(u"получитьпостерминал").Get(u"код")); }
  // Undefined, or the key's наименование and функция; the module may change `code`.
  Value KeyboardLayout(Value& code) const { return value_.Call(u"получитьраскладкуклавиатуры", ByRef(code)); }
};

// The levels of the configuration's event log.
enum class LogLevel { kError, kWarning, kInformation };

// общзаписатьвжурналрегистрации(text, уровеньжурналарегистрации.<level>).
void WriteLayoutLog(const QString& text, LogLevel level);

// глФормат(number, format): the configuration's number formatting.
QString FormatNumber(const Value& number, QStringView format);

// получитьпараметрыформыаиизрегистра: the stored element parameters of the adaptive layout, or
// Undefined. Its argument is left out.
Value StoredFormParameters();
// получитьразрешениеэкрана: the screen's size into the two variables.
void ScreenSize(Value& width, Value& height);
// получитькартинкупокоду: the configuration's picture of that code, or Undefined.
Value PictureByCode(int32_t code);
// строкувцвет and строкувшрифт: a colour or a font of the configuration's texts, or Undefined for
// a text that is none.
Value ColourOfText(const QString& text);
Value FontOfText(const QString& text, const Value& size);
// титульныйрегистрслова.
QString TitleCase(const QString& text);
// установитьсвойствакнопки(, own): the look of a button (рамка, рамка_н, рамка_нд and the rest).
Value ButtonProperties(const Value& own);
// A path as the local system writes it.
QString AdaptPath(const QString& path);

// A platform type by its name: "Надпись", "ПолеКартинки", "Разделитель" ...
Value TypeByName(QStringView name);

// A platform enumeration of the global context: "ГраницаЭлементаУправления" ...
Value PlatformEnum(QStringView name);

// The configuration's shared object of that name (менеджеробъектов.получитьобщийобъект).
Value SharedObject(QStringView name);

// The shared indicator manager, which refreshes the indicator labels of a form.
class IndicatorManager : public View {
 public:
  using View::View;
  static IndicatorManager Get();
  void Unsubscribe(const Value& form) const { value_.Call(u"отписатьотобновления", form); }
  void Subscribe(const Value& form, const QString& label, const QString& indicator) const {
    value_.Call(u"подписатьнаобновление", form, label, indicator);
  }
  // Items with "name" and "displayName".
  Value Settings() const { return value_.Call(u"получитьмассивнастроекиндикаторов"); }
};

}  // namespace tillon::cashier
