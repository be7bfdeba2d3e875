#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "host/json_codec.h"
#include "host/native_addin.h"
#include "host/surroundings.h"

namespace tillon::host {

// One client's requests and the objects that they made, which are released with it.
class Session {
 public:
  explicit Session(const Surroundings& surroundings);

  // One line of JSON, without a line end, that is line `line_number` of the client's input. Whatever
  // goes wrong is told in the answer.
  std::string Answer(std::string_view line, int64_t line_number);

 private:
  Json Perform(const Json& request);
  Json New(const Json& request);
  Json Attach(const Json& request);
  Json Free(const Json& request);
  Json Get(const Json& request);
  Json Set(const Json& request);
  Json Call(const Json& request);
  Json Advise(const Json& request);

  void RequireProperty(const Json& request, const QString& property);
  Json Create(const Json& request, const std::function<Variant()>& create);
  Json Invoke(const Json& request, const QString& member, VariantArray args);
  Json Success(const Variant& value = {}, const std::optional<QString>& name = {}, VariantArray args = {});

  void DeliverEvents();

  // What the client's sinks heard since the last answer. A sink hears on whichever thread the
  // object raises its events.
  struct Heard {
    QString source;
    QString event;
    VariantArray args;
  };
  struct HeardEvents {
    std::mutex lock;
    std::vector<Heard> events;
  };
  class ClientSink;
  Json TakeHeard();

  ObjectPtr connection_;
  std::vector<std::weak_ptr<NativeConnection>> native_connections_;
  std::shared_ptr<HeardEvents> heard_ = std::make_shared<HeardEvents>();
  NamedObjects objects_;
};

}  // namespace tillon::host
