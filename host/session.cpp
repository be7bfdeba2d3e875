#include "host/session.h"

#include "platform/automation/attached_addin.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/connection_points.h"
#include "platform/core/format.h"

namespace tillon::host {
namespace {

// Values are walked by recursion, which a line must not be able to drive off the stack.
constexpr int kDeepestNesting = 100;

[[noreturn]] void RaiseMalformed(const std::string& reason) { throw MalformedRequest(reason); }

// The parser counts lines and columns within the one line that it is given; the client counts
// lines of its whole input, so the answer tells the line and this column alone.
Json Parse(std::string_view line) {
  try {
    return Json::parse(line, [](int depth, Json::parse_event_t, Json&) {
      if (depth > kDeepestNesting) RaiseMalformed("nested too deeply");
      return true;
    });
  } catch (const Json::parse_error& error) {
    const std::string what = error.what();
    const size_t reason = what.find(": ", what.find("column"));
    throw MalformedRequest(reason == std::string::npos ? what : what.substr(reason + 2), error.byte);
  } catch (const Json::exception& error) {
    RaiseMalformed(error.what());
  }
}

AutomationError Told(const MalformedRequest& error, int64_t line_number) {
  std::string place = "line " + std::to_string(line_number);
  if (error.column) place += ", column " + std::to_string(*error.column);
  return AutomationError(hr::kInvalidArgument,
                         QString::fromStdString("Malformed request: " + place + ": " + error.what()));
}

const Json& Field(const Json& request, const std::string& key) {
  if (!request.contains(key)) RaiseMalformed('"' + key + "\" is missing");
  return request[key];
}

QString TextField(const Json& request, const std::string& key) {
  const Json& field = Field(request, key);
  if (!field.is_string()) RaiseMalformed('"' + key + "\" must be a string");
  return QString::fromStdString(field.get<std::string>());
}

std::optional<QString> ResultName(const Json& request) {
  return request.contains("as") ? std::optional(TextField(request, "as")) : std::nullopt;
}

Json Failure(const std::exception& error) {
  const HResult code = CallResult::Raised(error).exception_code;
  return {{"ok", false},
          {"hresult", Format(u"0x%.8x", code).toStdString()},
          {"error", ErrorText(error).toStdString()}};
}

}  // namespace

// A sink that the client connected to an object's events. Each event goes into the next answer as
// it arrived, and its arguments then take the replies that the client gave for that event.
class Session::ClientSink : public Dispatch {
 public:
  ClientSink(QString source, const TypeInfo* events, std::map<QString, VariantArray> replies,
             std::shared_ptr<HeardEvents> heard)
      : source_(std::move(source)), events_(events), replies_(std::move(replies)), heard_(std::move(heard)) {}

  std::optional<DispId> FindMember(QStringView) override { return std::nullopt; }

 protected:
  CallResult DoInvoke(DispId id, InvokeKind, Args args) override {
    const MemberInfo* event = events_ ? events_->Find(id) : nullptr;
    const QString name = event ? event->name.toString() : QString::number(id);
    {
      const std::lock_guard guard(heard_->lock);
      heard_->events.push_back({source_, name, VariantArray(args.begin(), args.end())});
    }
    if (const auto reply = replies_.find(name); reply != replies_.end()) {
      for (size_t index = 0; index < reply->second.size() && index < args.size(); ++index) {
        if (!reply->second[index].IsOmitted()) args[index] = reply->second[index];
      }
    }
    return {};
  }

 private:
  QString source_;
  const TypeInfo* events_;
  std::map<QString, VariantArray> replies_;
  std::shared_ptr<HeardEvents> heard_;
};

Session::Session(const Surroundings& surroundings) : connection_(surroundings.connection) {
  for (const auto& [name, object] : surroundings.named_objects) objects_.Set(name, object);
}

std::string Session::Answer(std::string_view line, int64_t line_number) {
  Json answer;
  try {
    DeliverEvents();
    answer = Perform(Parse(line));
  } catch (const MalformedRequest& error) {
    answer = Failure(Told(error, line_number));
  } catch (const std::exception& error) {
    answer = Failure(error);
  }
  if (Json heard = TakeHeard(); !heard.empty()) answer["events"] = std::move(heard);
  return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json Session::Perform(const Json& request) {
  struct Kind {
    std::string verb;
    std::set<std::string> other_keys;
    Json (Session::*perform)(const Json&);
  };
  static const Kind kKinds[] = {
      {"new", {"as"}, &Session::New},
      {"attach", {"as"}, &Session::Attach},
      {"free", {}, &Session::Free},
      {"get", {"on", "as"}, &Session::Get},
      {"set", {"on", "value"}, &Session::Set},
      {"call", {"on", "args", "as"}, &Session::Call},
      {"advise", {"interface", "replies"}, &Session::Advise},
  };
  for (const Kind& kind : kKinds) {
    if (!request.contains(kind.verb)) continue;
    // A misspelt "args" must not become a call with the defaults.
    for (const auto& field : request.items()) {
      if (field.key() != kind.verb && !kind.other_keys.contains(field.key())) {
        RaiseMalformed('"' + field.key() + "\" does not go with \"" + kind.verb + '"');
      }
    }
    return (this->*kind.perform)(request);
  }
  RaiseMalformed("expected an object with new, attach, free, get, set, call or advise");
}

Json Session::New(const Json& request) {
  const QString prog_id = TextField(request, "new");
  return Create(request, [&] { return CreateObject(prog_id); });
}

Json Session::Attach(const Json& request) {
  const QString prog_id = TextField(request, "attach");
  return Create(request, [&]() -> Variant {
    if (const std::optional<NativeClass> native_class = FindNativeClass(prog_id)) {
      auto addin = std::make_shared<NativeAddIn>(*native_class);
      native_connections_.push_back(addin->Connection());
      return addin;
    }
    return AttachAddIn(prog_id, connection_);
  });
}

// The events that native add-ins raised since the last request reach 1C's connection now.
void Session::DeliverEvents() {
  const auto events = Query<IAsyncEvent>(connection_);
  std::erase_if(native_connections_, [&](const std::weak_ptr<NativeConnection>& link) {
    const std::shared_ptr<NativeConnection> connection = link.lock();
    if (connection) connection->Deliver(events.get());
    return !connection;
  });
}

Json Session::Free(const Json& request) {
  const QString name = TextField(request, "free");
  objects_.Get(name);
  objects_.Release(name);
  return Success();
}

// A read and a write go by name as a call does, but a name that the object lacks is told as the
// property that the client asked for.
void Session::RequireProperty(const Json& request, const QString& property) {
  const auto object = Query<Dispatch>(objects_.Get(TextField(request, "on")));
  if (object && !object->FindMember(property)) {
    throw AutomationError(hr::kUnknownName,
                          Format(u"Property '%s' not supported by automation object", property));
  }
}

Json Session::Get(const Json& request) {
  const QString property = TextField(request, "get");
  RequireProperty(request, property);
  return Invoke(request, property, {});
}

Json Session::Set(const Json& request) {
  const QString property = TextField(request, "set");
  const Variant value = FromJson(Field(request, "value"), objects_);
  RequireProperty(request, property);
  Variant(objects_.Get(TextField(request, "on"))).Set(property, value);
  return Success();
}

Json Session::Call(const Json& request) {
  const Json args = request.value("args", Json::array());
  if (!args.is_array()) RaiseMalformed("\"args\" must be an array");
  return Invoke(request, TextField(request, "call"), FromJson(args, objects_).ToArray());
}

Json Session::Advise(const Json& request) {
  const QString source = TextField(request, "advise");
  std::map<QString, VariantArray> replies;
  if (request.contains("replies")) {
    const Json& given = request["replies"];
    if (!given.is_object()) RaiseMalformed("\"replies\" must be an object of arrays");
    for (const auto& [event, values] : given.items()) {
      if (!values.is_array()) RaiseMalformed("\"replies\" must be an object of arrays");
      replies[QString::fromStdString(event)] = FromJson(values, objects_).ToArray();
    }
  }
  const auto points = Query<ConnectionPoints>(objects_.Get(source));
  if (!points) throw AutomationError(kNoConnection, u"'" + source + u"' raises no events");
  const QStringList interfaces = points->EventInterfaces();
  const QString events = request.contains("interface") ? TextField(request, "interface")
                         : interfaces.isEmpty()        ? QString()
                                                       : interfaces.front();
  const auto sink =
      std::make_shared<ClientSink>(source, points->EventInfo(events), std::move(replies), heard_);
  return Success(int64_t(points->Advise(events, sink)));
}

Json Session::TakeHeard() {
  std::vector<Heard> events;
  {
    const std::lock_guard guard(heard_->lock);
    events = std::exchange(heard_->events, {});
  }
  Json heard = Json::array();
  for (Heard& event : events) {
    heard.push_back({{"from", event.source.toStdString()},
                     {"event", event.event.toStdString()},
                     {"args", ToJson(Variant(std::move(event.args)), objects_)}});
  }
  return heard;
}

Json Session::Create(const Json& request, const std::function<Variant()>& create) {
  const std::optional<QString> name = ResultName(request);
  // An add-in that had the name must see Done before its successor sees Init.
  if (name) objects_.Release(*name);
  return Success(create(), name);
}

Json Session::Invoke(const Json& request, const QString& member, VariantArray args) {
  const std::optional<QString> name = ResultName(request);
  const Variant target = objects_.Get(TextField(request, "on"));
  const Variant value = target.CallWith(member, args);
  return Success(value, name, std::move(args));
}

Json Session::Success(const Variant& value, const std::optional<QString>& name, VariantArray args) {
  Json answer = {{"ok", true}};
  if (name && value.IsObject()) {
    objects_.Set(*name, value.ToObject());
    answer["value"] = {{"object", name->toStdString()}};
  } else {
    // Or the client would take an earlier object for this result.
    if (name) objects_.Release(*name);
    answer["value"] = ToJson(value, objects_);
  }
  answer["args"] = ToJson(Variant(std::move(args)), objects_);
  return answer;
}

}  // namespace tillon::host
