#include <systemd/sd-bus.h>

#include <QByteArray>

#include "platform/core/text.h"
#include "platform/io/message_bus.h"
#include "platform/io/message_bus_wire.h"

namespace tillon {

namespace bus_wire {

namespace {

// The first complete type of `signature` from `at`: "s", "as", "a{sv}", "(ss)"...
qsizetype CompleteTypeEnd(QStringView signature, qsizetype at) {
  if (at >= signature.size()) throw Error(u"The bus signature "_s + signature + u" ends early"_s);
  const QChar first = signature[at];
  if (first == u'a') return CompleteTypeEnd(signature, at + 1);
  if (first != u'(' && first != u'{') return at + 1;
  const QChar close = first == u'(' ? u')' : u'}';
  for (qsizetype i = at + 1; i < signature.size();) {
    if (signature[i] == close) return i + 1;
    i = CompleteTypeEnd(signature, i);
  }
  throw Error(u"The bus signature "_s + signature + u" is not closed"_s);
}

std::vector<QStringView> CompleteTypes(QStringView signature) {
  std::vector<QStringView> types;
  for (qsizetype at = 0; at < signature.size();) {
    const qsizetype end = CompleteTypeEnd(signature, at);
    types.push_back(signature.mid(at, end - at));
    at = end;
  }
  return types;
}

void AppendOne(sd_bus_message* message, QStringView type, const BusValue& value);

void AppendItems(sd_bus_message* message, char kind, QStringView contents, const BusValue::Items& items) {
  const QByteArray inner = contents.toLatin1();
  Check(sd_bus_message_open_container(message, kind, inner.constData()), u"Writing a bus message");
  const std::vector<QStringView> types = CompleteTypes(contents);
  if (types.size() != items.size()) throw Error(u"The bus value does not fill ("_s + contents + u")"_s);
  for (size_t i = 0; i < types.size(); ++i) AppendOne(message, types[i], items[i]);
  Check(sd_bus_message_close_container(message), u"Writing a bus message");
}

void AppendOne(sd_bus_message* message, QStringView type, const BusValue& value) {
  const char kind = static_cast<char>(type[0].unicode());
  switch (kind) {
    case 'a': {
      const QStringView element = type.mid(1);
      const QByteArray inner = element.toLatin1();
      Check(sd_bus_message_open_container(message, 'a', inner.constData()), u"Writing a bus message");
      for (const BusValue& item : value.List()) {
        if (element[0] == u'{') {
          AppendItems(message, 'e', element.mid(1, element.size() - 2), item.List());
        } else {
          AppendOne(message, element, item);
        }
      }
      Check(sd_bus_message_close_container(message), u"Writing a bus message");
      return;
    }
    case '(': AppendItems(message, 'r', type.mid(1, type.size() - 2), value.List()); return;
    case 'v': {
      if (value.signature.isEmpty()) throw Error(u"A bus variant needs the signature of its value"_s);
      const QByteArray inner = value.signature.toLatin1();
      Check(sd_bus_message_open_container(message, 'v', inner.constData()), u"Writing a bus message");
      AppendOne(message, value.signature, value);
      Check(sd_bus_message_close_container(message), u"Writing a bus message");
      return;
    }
    case 's':
    case 'o':
    case 'g': {
      const QByteArray text = value.Text().toUtf8();
      Check(sd_bus_message_append_basic(message, kind, text.constData()), u"Writing a bus message");
      return;
    }
    case 'b': {
      const int flag = value.Bool() ? 1 : 0;
      Check(sd_bus_message_append_basic(message, kind, &flag), u"Writing a bus message");
      return;
    }
    case 'd': {
      const double number = std::holds_alternative<double>(value.value) ? std::get<double>(value.value)
                                                                        : static_cast<double>(value.Int());
      Check(sd_bus_message_append_basic(message, kind, &number), u"Writing a bus message");
      return;
    }
    case 'y': {
      const auto number = static_cast<uint8_t>(value.Int());
      Check(sd_bus_message_append_basic(message, kind, &number), u"Writing a bus message");
      return;
    }
    case 'n':
    case 'q': {
      const auto number = static_cast<uint16_t>(value.Int());
      Check(sd_bus_message_append_basic(message, kind, &number), u"Writing a bus message");
      return;
    }
    case 'i':
    case 'u':
    case 'h': {
      const auto number = static_cast<uint32_t>(value.Int());
      Check(sd_bus_message_append_basic(message, kind, &number), u"Writing a bus message");
      return;
    }
    case 'x':
    case 't': {
      const auto number = static_cast<uint64_t>(value.Int());
      Check(sd_bus_message_append_basic(message, kind, &number), u"Writing a bus message");
      return;
    }
    default: throw Error(u"The bus type "_s + type + u" is not written here"_s);
  }
}

// Reads the value at the message's position, of the type that `kind` and `contents` give.
BusValue ReadOne(sd_bus_message* message, char kind, const char* contents) {
  switch (kind) {
    case SD_BUS_TYPE_ARRAY:
    case SD_BUS_TYPE_STRUCT:
    case SD_BUS_TYPE_DICT_ENTRY: {
      Check(sd_bus_message_enter_container(message, kind, contents), u"Reading a bus message");
      BusValue::Items items = ReadAll(message);
      Check(sd_bus_message_exit_container(message), u"Reading a bus message");
      return BusValue(std::move(items));
    }
    case SD_BUS_TYPE_VARIANT: {
      Check(sd_bus_message_enter_container(message, kind, contents), u"Reading a bus message");
      char inner_kind = 0;
      const char* inner_contents = nullptr;
      Check(sd_bus_message_peek_type(message, &inner_kind, &inner_contents), u"Reading a bus message");
      BusValue inner = ReadOne(message, inner_kind, inner_contents);
      Check(sd_bus_message_exit_container(message), u"Reading a bus message");
      inner.signature = QString::fromLatin1(contents);
      return inner;
    }
    case SD_BUS_TYPE_STRING:
    case SD_BUS_TYPE_OBJECT_PATH:
    case SD_BUS_TYPE_SIGNATURE: {
      const char* text = nullptr;
      Check(sd_bus_message_read_basic(message, kind, &text), u"Reading a bus message");
      if (kind == SD_BUS_TYPE_OBJECT_PATH) return BusValue(BusPath{QString::fromUtf8(text)});
      return BusValue(QString::fromUtf8(text));
    }
    case SD_BUS_TYPE_BOOLEAN: {
      int flag = 0;
      Check(sd_bus_message_read_basic(message, kind, &flag), u"Reading a bus message");
      return BusValue(flag != 0);
    }
    case SD_BUS_TYPE_DOUBLE: {
      double number = 0;
      Check(sd_bus_message_read_basic(message, kind, &number), u"Reading a bus message");
      return BusValue(number);
    }
    case SD_BUS_TYPE_BYTE: {
      uint8_t number = 0;
      Check(sd_bus_message_read_basic(message, kind, &number), u"Reading a bus message");
      return BusValue(uint64_t{number});
    }
    case SD_BUS_TYPE_INT16: {
      int16_t number = 0;
      Check(sd_bus_message_read_basic(message, kind, &number), u"Reading a bus message");
      return BusValue(int64_t{number});
    }
    case SD_BUS_TYPE_UINT16: {
      uint16_t number = 0;
      Check(sd_bus_message_read_basic(message, kind, &number), u"Reading a bus message");
      return BusValue(uint64_t{number});
    }
    case SD_BUS_TYPE_INT32: {
      int32_t number = 0;
      Check(sd_bus_message_read_basic(message, kind, &number), u"Reading a bus message");
      return BusValue(int64_t{number});
    }
    case SD_BUS_TYPE_UINT32:
    case SD_BUS_TYPE_UNIX_FD: {
      uint32_t number = 0;
      Check(sd_bus_message_read_basic(message, kind, &number), u"Reading a bus message");
      return BusValue(uint64_t{number});
    }
    case SD_BUS_TYPE_INT64: {
      int64_t number = 0;
      Check(sd_bus_message_read_basic(message, kind, &number), u"Reading a bus message");
      return BusValue(number);
    }
    case SD_BUS_TYPE_UINT64: {
      uint64_t number = 0;
      Check(sd_bus_message_read_basic(message, kind, &number), u"Reading a bus message");
      return BusValue(number);
    }
    default: throw Error(u"The bus type "_s + QChar(kind) + u" is not read here"_s);
  }
}

}  // namespace

int Check(int result, QStringView action) {
  if (result < 0) throw SystemError(action, -result);
  return result;
}

void Append(sd_bus_message* message, QStringView signature, const std::vector<BusValue>& values) {
  const std::vector<QStringView> types = CompleteTypes(signature);
  if (types.size() != values.size()) throw Error(u"The bus values do not fill "_s + signature);
  for (size_t i = 0; i < types.size(); ++i) AppendOne(message, types[i], values[i]);
}

std::vector<BusValue> ReadAll(sd_bus_message* message) {
  std::vector<BusValue> values;
  for (;;) {
    char kind = 0;
    const char* contents = nullptr;
    if (Check(sd_bus_message_peek_type(message, &kind, &contents), u"Reading a bus message") == 0) break;
    values.push_back(ReadOne(message, kind, contents));
  }
  return values;
}

}  // namespace bus_wire

struct MessageBus::State {
  sd_bus* bus = nullptr;
  ~State() { sd_bus_flush_close_unref(bus); }
};

MessageBus::MessageBus(std::unique_ptr<State> state) : state_(std::move(state)) {}
MessageBus::~MessageBus() = default;
MessageBus::MessageBus(MessageBus&&) noexcept = default;
MessageBus& MessageBus::operator=(MessageBus&&) noexcept = default;

MessageBus MessageBus::System() {
  auto state = std::make_unique<State>();
  bus_wire::Check(sd_bus_open_system(&state->bus), u"Connecting to the system bus");
  return MessageBus(std::move(state));
}

std::vector<BusValue> MessageBus::Call(const QString& service, const QString& path, const QString& interface,
                                       const QString& member, const std::vector<BusArgument>& arguments,
                                       Milliseconds timeout) {
  const QByteArray service8 = service.toUtf8(), path8 = path.toUtf8(), interface8 = interface.toUtf8(),
                   member8 = member.toUtf8();
  sd_bus_message* call = nullptr;
  bus_wire::Check(sd_bus_message_new_method_call(state_->bus, &call, service8.constData(), path8.constData(),
                                                 interface8.constData(), member8.constData()),
                  u"Writing a bus message");
  const std::unique_ptr<sd_bus_message, decltype(&sd_bus_message_unref)> call_owner(call,
                                                                                    &sd_bus_message_unref);
  for (const BusArgument& argument : arguments) bus_wire::Append(call, argument.signature, {argument.value});

  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const int result =
      sd_bus_call(state_->bus, call, static_cast<uint64_t>(timeout.count()) * 1000, &error, &reply);
  const std::unique_ptr<sd_bus_message, decltype(&sd_bus_message_unref)> reply_owner(reply,
                                                                                     &sd_bus_message_unref);
  if (result < 0) {
    const std::unique_ptr<sd_bus_error, decltype(&sd_bus_error_free)> error_owner(&error, &sd_bus_error_free);
    // An error answer, and a call left unanswered, carry a name of the bus; a connection that
    // failed carries only the library's own ("System.Error.<errno>").
    if (sd_bus_error_is_set(&error) && !QByteArrayView(error.name).startsWith("System.Error.")) {
      throw BusError(QString::fromUtf8(error.name), QString::fromUtf8(error.message ? error.message : ""));
    }
    throw SystemError(u"Ошибка вызова "_s + interface + u"."_s + member + u" службы "_s + service, -result);
  }
  return bus_wire::ReadAll(reply);
}

}  // namespace tillon
