#include "stands/onec/display_processing.h"

#include "platform/automation/class_registry.h"

namespace tillon::onec {
namespace {

using Json = nlohmann::ordered_json;

class DisplayProcessing final : public Automated<DisplayProcessing>, public Value1C {
 public:
  static const MemberTable<DisplayProcessing>& Members() {
    using Row = Member<DisplayProcessing>;
    static const MemberTable<DisplayProcessing> table{
        Row::Method(1, u"ExecuteFunction", u"ВыполнитьФункцию",
                    [](DisplayProcessing& self, const Variant& command, const Variant& number,
                       const Variant& data) { self.Execute(command, number, data); }),
    };
    return table;
  }
  DisplayProcessing(std::shared_ptr<Stand> stand, QString prog_id)
      : stand_(std::move(stand)), prog_id_(std::move(prog_id)) {}
  QString Presentation() const override { return u"ВнешняяОбработкаОбъект"_s; }

 private:
  void Execute(const Variant& command_value, const Variant& number_value, const Variant& data) {
    if (!command_value.IsNumber() || !number_value.IsNumber())
      Raise(u"Неверный тип параметра: ожидается число");
    const int command = command_value.To<int32_t>();
    const int number = number_value.To<int32_t>();
    stand_->Record(Format(u"Дисплей покупателя %d: %d", number, command));
    switch (command) {
      case 3:
      case 15: return Show(number, data.Get(u"Покупка").Get(u"Наименование").ToText(), Total(data));
      case 8: return Show(number, std::nullopt, Total(data));
      case 9: return Show(number, Total(data), u"Спасибо за покупку!"_s);
      default: return;
    }
  }

  static QString Total(const Variant& data) {
    return u"Итого: " + Variant(data.Get(u"ПромежуточныйИтог").ToCurrency()).ToText();
  }

  // The first line, when given, replaces the screen; the second goes below it.
  void Show(int number, const std::optional<QString>& first, const QString& second) {
    Variant& driver = Driver();
    driver.Set(u"CurrentDeviceNumber", number);
    Check(driver);
    if (driver.Get(u"Enable").To<int32_t>() == 0) driver.Set(u"Enable", 1);
    Check(driver);
    const int width = driver.Get(u"XSize").To<int32_t>();
    if (first) {
      driver.Call(u"ClearDispl");
      Check(driver);
      driver.Call(u"EnterStr", 0, first->left(width));
      Check(driver);
    }
    driver.Call(u"EnterStr", width, second.left(width).leftJustified(width));
    Check(driver);
  }

  static void Check(const Variant& driver) {
    if (driver.Get(u"ResultCode").To<int32_t>() != 0) Raise(driver.Get(u"ResultCodeDescriptor").ToText());
  }

  Variant& Driver() {
    if (driver_.IsEmpty()) driver_ = Variant(CreateObject(prog_id_));
    return driver_;
  }

  StandLink stand_;
  QString prog_id_;
  Variant driver_;
};

}  // namespace

Variant NewDisplayProcessing(const std::shared_ptr<Stand>& stand, const Json& description) {
  if (!description.contains("prog_id") || !description["prog_id"].is_string())
    throw Error(u"Shop file: a display processing without its \"prog_id\""_s);
  return Variant(std::make_shared<DisplayProcessing>(
      stand, QString::fromStdString(description["prog_id"].get<std::string>())));
}

}  // namespace tillon::onec
