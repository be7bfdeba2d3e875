// A strict stand-in for 1C and the cashier configuration, on which the component's logic is proved.
//
//   const auto stand = Stand::FromFile(u"examples/shop.json");
//   addin->Init(stand->Connection());
//   stand->AnswerNext(u"Да");                 // the next question the cashier is asked
//   EXPECT_THAT(stand->Messages(), ...);      // what the cashier was shown
//
// Its objects behave as 1C's do and refuse what 1C refuses: an unknown member or type, a wrong number
// of arguments or an argument of the wrong type raises. The shop (settings, rights, registers,
// goods, temporary transactions, the journal) keeps its state for as long as the stand lives. One
// thread at a time, as 1C calls.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "stands/onec/values.h"

namespace tillon::onec {

class Shop;
class Stand;

// How the stand's objects reach it without keeping it alive, so that a value which 1C code puts into
// the shop cannot keep the shop. The connection keeps it. Raises once the stand is gone.
class StandLink {
 public:
  StandLink(const std::shared_ptr<Stand>& stand) : stand_(stand) {}
  Stand* operator->() const { return Lock().get(); }
  Stand& operator*() const { return *Lock(); }
  operator std::shared_ptr<Stand>() const { return Lock(); }

 private:
  std::shared_ptr<Stand> Lock() const;

  std::weak_ptr<Stand> stand_;
};

class Stand : public std::enable_shared_from_this<Stand> {
 public:
  // From the text of a shop file (JSON); raises Error for one that does not read.
  static std::shared_ptr<Stand> FromJson(const QByteArray& json);
  static std::shared_ptr<Stand> FromFile(const QString& path);
  ~Stand();

  // What 1C passes to an add-in's Init: AppDispatch and the services that 1C offers an add-in. It
  // keeps the stand alive. The same object for as long as anyone holds it.
  ObjectPtr Connection();
  // The global context.
  Variant Global();
  Shop& GetShop() { return *shop_; }

  // What the cashier was shown, in order: "Сообщить: text", "Ошибка: text" and the like.
  // An add-in's worker threads record its external events while the host's thread reads them.
  QStringList Messages() const {
    const std::lock_guard lock(messages_mutex_);
    // A list of its own: a copy sharing its array would be read while a transfer thread appends.
    return QStringList(messages_.begin(), messages_.end());
  }
  void Record(const QString& message) {
    const std::lock_guard lock(messages_mutex_);
    messages_.append(message);
  }
  // How often the add-in asked its connection for the global context: every chain of calls into 1C
  // starts there.
  int AppDispatchReads() const { return app_dispatch_reads_; }
  void CountAppDispatchRead() { ++app_dispatch_reads_; }
  // The answer to the next question; a question with no answer scripted raises.
  void AnswerNext(const Variant& answer) { answers_.push_back(answer); }
  Variant NextAnswer(const QString& question);

  // The configuration's pause of `milliseconds`: each hook runs first, in the order added, as the
  // programs outside 1C would meanwhile (a scale's loader picking up its goods file), then the time
  // passes on the process's clock. Each pause is recorded as "Пауза: n".
  void Wait(int milliseconds);
  void AddWaitHook(std::function<void(int milliseconds)> hook) { wait_hooks_.push_back(std::move(hook)); }
  // КаталогПрограммы: the shop file's "program_folder", else a folder of the state folder; with
  // the separator at the end.
  QString ProgramFolder() const;

  // The paper of every fiscal processing, in the order they were created: each gives its printed
  // lines for as long as it lives.
  void AddTape(std::function<QStringList()> tape) { tapes_.push_back(std::move(tape)); }
  QStringList Tape(size_t index) const { return index < tapes_.size() ? tapes_[index]() : QStringList(); }

  // The cashier component as the configuration keeps it once it has attached it, whose registered
  // methods the configuration's own procedures call. Held weakly: the component holds the
  // connection, which keeps the stand. Component() is Empty when none is kept or it is gone.
  void SetComponent(const Variant& component) { component_ = component.ToObject(); }
  Variant Component() const { return Variant(component_.lock()); }

  // A shared object of the object manager ("LogicalModules", "Регистрация.Форма", ...).
  void ShareObject(const QString& name, const Variant& object);
  // Empty when none has the name. Names are blind to case.
  Variant SharedObject(const QString& name);
  // The handler that "LogicalModules" gives for a hook; an empty one removes it.
  void SetHandler(const QString& hook, const Variant& handler);
  Variant Handler(const QString& hook) const;

 private:
  Stand() = default;
  void Load(const QByteArray& json);
  void LoadShared(const nlohmann::ordered_json& file);

  std::weak_ptr<Unknown> connection_;
  std::weak_ptr<Unknown> component_;
  std::unique_ptr<Shop> shop_;
  mutable std::mutex messages_mutex_;
  QStringList messages_;
  std::deque<Variant> answers_;
  int app_dispatch_reads_ = 0;
  std::map<QString, Variant> shared_objects_;
  std::map<QString, Variant> handlers_;
  std::vector<std::function<QStringList()>> tapes_;
  std::vector<std::function<void(int)>> wait_hooks_;
  QString program_folder_;
};

}  // namespace tillon::onec
