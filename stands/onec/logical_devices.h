// What the device processings of the stand share: the logical devices that were initialised, their
// parameters and the last error text, the rows that every processing has, and its metadata.
#pragma once

#include <nlohmann/json.hpp>

#include "stands/onec/stand.h"
#include "stands/onec/value_table.h"

namespace tillon::onec {

// A sum as 1C presents it.
inline QString Money(Currency sum) { return Variant(sum).ToText(); }

// 1C's refusal of a call with the wrong number of arguments.
inline void Expect(Args args, size_t least, size_t most = 0) {
  if (args.size() < least || args.size() > std::max(least, most)) Raise(u"Неверное количество параметров");
}

// Метаданные() of a processing: its name and synonym, as the shop file gives them.
class ProcessingMetadata final : public Automated<ProcessingMetadata>, public Value1C {
 public:
  static const MemberTable<ProcessingMetadata>& Members() {
    using Row = Member<ProcessingMetadata>;
    static const MemberTable<ProcessingMetadata> table{
        Row::ReadOnly(1, u"Name", u"Имя", [](ProcessingMetadata& self) { return self.name_; }),
        Row::ReadOnly(2, u"Synonym", u"Синоним", [](ProcessingMetadata& self) { return self.synonym_; }),
    };
    return table;
  }
  ProcessingMetadata(QString name, QString synonym) : name_(std::move(name)), synonym_(std::move(synonym)) {}
  QString Presentation() const override { return u"ОбъектМетаданных: Обработка"_s; }

 private:
  QString name_;
  QString synonym_;
};

// What both kinds share: the logical devices that were initialised, their parameters and the last
// error text.
template <class T>
class Processing : public Automated<T>, public Value1C {
 public:
  explicit Processing(std::shared_ptr<Stand> stand, QString raises)
      : stand_(std::move(stand)), raises_(std::move(raises)), error_(raises_) {}

  // From the shop file's "name", "synonym" and "version"; without a version the processing has no
  // получитьверсиювнешнейобработки.
  void Describe(const nlohmann::ordered_json& description) {
    name_ = QString::fromStdString(description.value("name", std::string()));
    synonym_ = QString::fromStdString(description.value("synonym", std::string()));
    version_ = QString::fromStdString(description.value("version", std::string()));
  }

 protected:
  // The parameters of the device `args[0]`; a device that was never initialised is refused.
  std::map<QString, Variant>& Device(Args args) {
    const int number = args[0].To<int32_t>();
    const auto it = devices_.find(number);
    if (it == devices_.end()) Raise(Format(u"Логическое устройство %d не инициализировано", number));
    return it->second;
  }
  bool Fail(const QString& text) {
    error_ = text;
    return false;
  }
  // What a kind does once a device is initialised, and once one is released.
  bool Initialised(int /*number*/) { return true; }
  void Released() {}

  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override {
    if (!raises_.isEmpty() && id != kErrorText) Raise(raises_);
    return Automated<T>::DoInvoke(id, kind, args);
  }

  static constexpr DispId kErrorText = 1;

  StandLink stand_;
  QString raises_;
  QString error_;
  std::map<int, std::map<QString, Variant>> devices_;  // names in lower case
  std::map<int, std::map<QString, Variant>> settings_;
  QString name_;
  QString synonym_;
  QString version_;

  // The rows that every device processing has.
  static std::vector<Member<T>> CommonRows() {
    using Row = Member<T>;
    return {
        Row::Method(kErrorText, u"GetErrorDescription", u"ПолучитьОписаниеОшибки",
                    [](T& self) { return self.error_; }),
        Row::Method(2, u"Init", u"Инициализация",
                    [](T& self, Args args) {
                      Expect(args, 2);
                      const int number = args[0].To<int32_t>();
                      auto& device = self.devices_[number];
                      device = T::Defaults();
                      if (const auto settings = args[1].As<Structure>()) {
                        for (const Variant& item : args[1])
                          device[item.Get(u"Ключ").ToText().toLower()] = item.Get(u"Значение");
                      }
                      // The shop's settings keep "БезНДС" as a flag; the register speaks it as 1 or 0.
                      if (const auto no_vat = device.find(u"безндс"_s);
                          no_vat != device.end() && no_vat->second.Type() == VarType::kBool)
                        no_vat->second = no_vat->second.ToBool() ? 1 : 0;
                      self.settings_[number] = device;
                      return self.Initialised(number);
                    }),
        Row::Method(3, u"Done", u"Деинициализация",
                    [](T& self, Args args) {
                      Expect(args, 1);
                      self.devices_.erase(args[0].To<int32_t>());
                      self.Released();
                    }),
        Row::Method(4, u"SetParameter", u"УстановитьПараметр",
                    [](T& self, Args args) {
                      Expect(args, 3);
                      self.Device(args)[args[1].To<QString>().toLower()] = args[2];
                    }),
        Row::Method(5, u"GetParameter", u"ПолучитьПараметр",
                    [](T& self, Args args) {
                      Expect(args, 2);
                      auto& device = self.Device(args);
                      const auto it = device.find(args[1].To<QString>().toLower());
                      return it == device.end() ? Variant() : it->second;
                    }),
        Row::Method(6, u"ResetParameters", u"СброситьПараметры",
                    [](T& self, Args args) {
                      Expect(args, 1);
                      auto& device = self.Device(args);
                      // The register's place in the list is the initialiser's, not a document's.
                      const auto place = device.find(u"номервсписке"_s);
                      std::optional<Variant> kept;
                      if (place != device.end()) kept = place->second;
                      device = self.settings_[args[0].To<int32_t>()];
                      if (kept) device[u"номервсписке"_s] = *kept;
                    }),
        Row::Method(90, u"Metadata", u"Метаданные",
                    [](T& self) { return std::make_shared<ProcessingMetadata>(self.name_, self.synonym_); }),
        Row::Method(91, u"GetExternalProcessingVersion", u"ПолучитьВерсиюВнешнейОбработки",
                    [](T& self) {
                      if (self.version_.isEmpty())
                        Raise(u"Метод объекта не обнаружен (ПолучитьВерсиюВнешнейОбработки)");
                      return self.version_;
                    }),
    };
  }
};

}  // namespace tillon::onec
