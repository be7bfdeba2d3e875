#include "platform/io/message_bus.h"

#include "platform/core/text.h"

namespace tillon {

namespace {

[[noreturn]] void WrongType(QStringView wanted) { throw Error(u"The bus value is not "_s + wanted); }

}  // namespace

bool BusValue::Bool() const {
  if (const auto* v = std::get_if<bool>(&value)) return *v;
  WrongType(u"a truth value");
}

int64_t BusValue::Int() const {
  if (const auto* v = std::get_if<int64_t>(&value)) return *v;
  if (const auto* v = std::get_if<uint64_t>(&value)) return static_cast<int64_t>(*v);
  WrongType(u"a number");
}

QString BusValue::Text() const {
  if (const auto* v = std::get_if<QString>(&value)) return *v;
  if (const auto* v = std::get_if<BusPath>(&value)) return v->path;
  WrongType(u"a text");
}

const BusValue::Items& BusValue::List() const {
  if (const auto* v = std::get_if<Items>(&value)) return *v;
  WrongType(u"a list");
}

const BusValue* BusValue::Find(QStringView key) const {
  for (const BusValue& entry : List()) {
    const Items& pair = entry.List();
    if (pair.size() == 2 && std::holds_alternative<QString>(pair[0].value) && pair[0].Text() == key)
      return &pair[1];
  }
  return nullptr;
}

BusError::BusError(QString name, QString message)
    : Error(name + u": "_s + message), name_(std::move(name)), text_(std::move(message)) {}
BusError::~BusError() = default;

BusValue MessageBus::Property(const QString& service, const QString& path, const QString& interface,
                              const QString& name, Milliseconds timeout) {
  const std::vector<BusValue> answer = Call(service, path, u"org.freedesktop.DBus.Properties"_s, u"Get"_s,
                                            {{u"s"_s, interface}, {u"s"_s, name}}, timeout);
  if (answer.size() != 1) throw Error(u"Шина не вернула значения свойства "_s + name);
  return answer[0];
}

}  // namespace tillon
