/*
 * Implements late-bound objects whose members are set up by the tests, and joins several of them
 * into a small 1C configuration. A caller turns a name into an id with FindMember and hands that
 * id back through DoInvoke, which stores a value, runs a function or returns what is stored.
 * FakeOneC links its objects by shared pointers, so a test can change a member after the component
 * has received the object.
 */
#include "cashier/frame/tests/fake_onec.h"

#include "platform/automation/class_registry.h"
#include "platform/core/text.h"

namespace tillon::tallix {

// A known name is overwritten in place, so ids already given out keep pointing at the same member,
// and its call count carries on.
FakeObject& FakeObject::Put(QString name, Variant value, Function function) {
  for (Entry& entry : entries_) {
    if (SameText(entry.name, name)) {
      entry.value = std::move(value);
      entry.function = std::move(function);
      return *this;
    }
  }
  entries_.push_back({std::move(name), std::move(value), std::move(function)});
  return *this;
}

FakeObject& FakeObject::Value(QString name, Variant value) {
  return Put(std::move(name), std::move(value), nullptr);
}

FakeObject& FakeObject::Method(QString name, Function function) {
  return Put(std::move(name), {}, std::move(function));
}

// The pointer leads into entries_, so it must not be kept across a Put that adds a member.
const FakeObject::Entry* FakeObject::Find(QStringView name) const {
  for (const Entry& entry : entries_) {
    if (SameText(entry.name, name)) return &entry;
  }
  return nullptr;
}

Variant FakeObject::Get(QStringView name) const {
  const Entry* entry = Find(name);
  return entry ? entry->value : Variant();
}

int FakeObject::Calls(QStringView name) const {
  const Entry* entry = Find(name);
  return entry ? entry->calls : 0;
}

// The id is the entry's index in the vector; it stays valid because entries are added at the end
// and not removed.
std::optional<DispId> FakeObject::FindMember(QStringView name) {
  const Entry* entry = Find(name);
  return entry ? std::optional(static_cast<DispId>(entry - entries_.data())) : std::nullopt;
}

CallResult FakeObject::DoInvoke(DispId id, InvokeKind kind, Args args) {
  Entry& entry = entries_.at(id);
  // Counted before the work, so a call that throws counts too; reading through Get does not.
  ++entry.calls;
  if (kind == InvokeKind::kPut) {
    // The function, if there is one, stays: after a put on a method, Get shows the new value but a
    // call still runs the function.
    entry.value = args.back();
    return {};
  }
  if (entry.function) return entry.function(args);
  if (!args.empty()) throw Error(u"Too many parameters for " + entry.name);
  return entry.value;
}

std::shared_ptr<FakeObject> NewFake() { return std::make_shared<FakeObject>(); }

FakeOneC::FakeOneC(const QString& folder, const QString& launch_parameter) {
  connection->Value(u"AppDispatch"_s, global);
  metadata->Value(u"Имя"_s, u"Тиллон5"_s).Value(u"Версия"_s, u"Тиллон 5.1.7.19"_s);
  data->Value(u"ЯзыковаяПоддержка"_s, {})
      .Value(u"ВыключатьКомпьютер"_s, false)
      .Value(u"ПерезапуститьПО"_s, false)
      .Value(u"использоватьархивациютранзакций"_s, 1)
      .Value(u"каталогархивациитранзакций"_s, folder + u"/journal")
      .Value(u"каталогвнешнихкомпонент"_s, folder + u"/addins")
      .Value(u"АвтоматическоеОбновлениеПО"_s, 0)
      .Value(u"ВариантыОбменаССервером"_s, 0)
      .Method(u"ПолучитьЯзыковуюСтроку"_s, [](Args args) {
        const Variant& values = args[1];
        return Variant(u"Версия базы " + values.Get(u"п1").ToText() + u", компоненты " +
                       values.Get(u"п2").ToText());
      });
  // The lambda holds its own shared pointer to the form instead of `this`, so it stays usable
  // after the FakeOneC is gone.
  manager->Method(u"получитьобщийобъект"_s, [form = form](Args args) {
    return args[0].ToText() == u"Регистрация.Форма" ? Variant(form) : Variant();
  });
  // std::function copies its callable, so the map sits behind a shared pointer to be common to all
  // copies.
  manager->Method(u"СоздатьОбщийОбъект"_s,
                  [shared = std::make_shared<std::map<QString, Variant>>()](Args args) {
                    // The second argument is the key and the first the class to create: a later
                    // request under the same key gets the first object back, even if it names
                    // another class.
                    Variant& object = (*shared)[args[1].ToText()];
                    if (object.IsEmpty()) object = Variant(CreateObject(args[0].ToText()));
                    return object;
                  });
  global->Value(u"Метаданные"_s, metadata)
      .Value(u"Тиллон5_DataAccess"_s, data)
      .Value(u"менеджеробъектов"_s, manager)
      .Value(u"ПараметрЗапуска"_s, launch_parameter)
      .Value(u"СтрокаСоединенияИнформационнойБазы"_s, u"File=\"" + folder + u"\";")
      .Method(u"NewObject"_s, [](Args args) {
        if (args[0].ToText() != u"Структура") throw Error(u"Тип не определен (" + args[0].ToText() + u")");
        auto structure = NewFake();
        const QStringList keys = args[1].ToText().split(u',');
        for (int index = 0; index < keys.size(); ++index) {
          // Values start at the third argument. With ("Структура", "а, б", 1), "а" gets args[2] =
          // 1, and "б" would need args[3], so it stays empty.
          structure->Value(keys[index].trimmed(), index + 2 < std::ssize(args) ? args[index + 2] : Variant());
        }
        return Variant(structure);
      });
}

}  // namespace tillon::tallix
