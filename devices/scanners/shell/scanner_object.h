// What both scanner drivers' objects share: an automation object, an events source with one sink
// and a 1C add-in at once, over the process's one scanner core. A driver gives its member table,
// whose rows bind the core's calls and carry in their tags how the call treats the result code,
// its errors and the log; the accessor pattern itself runs here, once, in Invoke.
//
// Callers use an object on one thread at a time. The core's delivery thread calls OnDataEvent;
// it reaches the sink, 1C and the log, but never the caller's ResultCode nor the event that the
// caller has selected. Once Unadvise, Done or the object's release returns, no delivery reaches
// the sink, 1C or the object: each waits for the one in flight. The sink's handler (or 1C) may let
// an object that its module made go, its last reference too: the object goes once that delivery
// has returned.
#pragma once

#include <QString>
#include <QVariant>
#include <atomic>
#include <memory>
#include <mutex>

#include "devices/scanners/core/dialogs.h"
#include "devices/scanners/core/scaner.h"
#include "platform/automation/addin_frame.h"
#include "platform/automation/connection_points.h"

namespace tillon::scanners {

// How a member treats the result, its errors and the log. No tag: the result is reset on
// success, an error becomes the result code, and "Get_" or "Set_" with the name and the value
// are logged.
enum MemberTag : uint32_t {
  kKept = 1 << 0,         // leaves ResultCode alone
  kGetKept = 1 << 1,      // the get leaves it, the put resets it
  kCode = 1 << 2,         // a method whose value is the result code: 0, or the error's
  kFailed = 1 << 3,       // an error fails the call and leaves ResultCode alone
  kSilent = 1 << 4,       // logs nothing
  kSilentGet = 1 << 5,    // the get logs nothing
  kSilentPut = 1 << 6,    // the put logs nothing
  kNameOnly = 1 << 7,     // the put logs its name but not the value
  kBareName = 1 << 8,     // a method that logs its name without "Get_"
  kMaskedValue = 1 << 9,  // a card track: logged masked
  kPutKept = 1 << 10,     // the get resets ResultCode, the put leaves it
};

// The module's one core, of the module's build, made for the first object and freed with the
// last, which saves every setting on its way out. Each driver's module carries its own.
std::shared_ptr<TScaner> SharedScaner(const TScanerBuild& build);

// The events interface: DataEvent(EventID) under `data_event`, and KeyEvent(Source, Message, Data).
const TypeInfo& ScannerEventsInfo(DispId data_event);

// What sets one driver's objects apart.
struct ScannerFlavour {
  const TScanerBuild* build = &kFirstBuild;
  QStringView events_interface;  // the name of the events interface
  QStringView events_interface_id;
  DispId data_event = 1;           // DataEvent(EventID)
  bool init_sets_only_1c = false;  // Init makes the mode m1C alone, not m1C added
  // The delivery to 1C's traces: "%d" the event's number, then "%s" its data when `trace_data`.
  QStringView do1c_start = u"Do1CEventt.Start(EventID=%d)";
  QStringView do1c_end = u"Do1CEventt.End(EventID=%d)";
  bool trace_data = false;
  // The delivery to 1C traces each of its steps ("Tole1C.Do1CEvent.1" and on).
  bool trace_steps = false;
  PageBuild page = PageBuild::kFirst;
  // The page hears each event twice, as "port : data" and then as "port: data".
  bool page_text_hook = false;
};

class TScannerObject : public AddInFrame, public ConnectionPoints, public Dispatch, public PageLink {
 public:
  TScannerObject();
  ~TScannerObject() override;

  // The shared core, this object attached to it on first use.
  TScaner& Core();

  int32_t ResultCode() const { return result_code_; }
  const QString& ResultDescription() const { return result_description_; }
  int32_t ClearResult();
  // The error's code (-6 for one that is not the driver's) and its text with line feeds as ": ".
  int32_t HandleException(const std::exception& error);

  // Queues an event as if the current device had read `data`; its number.
  int32_t SendEvent(const QString& data);
  // Cleans 1C's event buffer, then the queue.
  int32_t ClearOutput();
  // The settings page, modal, with PropertyPageEnabled on while it is open; refused while the
  // core's stored settings could not be read.
  int32_t ShowProperties();
  int32_t ClientType();

  // The page's link: while a page is open every scanned event goes to it and leaves the queue.
  void PageInit(PageEvents events) override;
  void PageDone() override;
  void PageSaveParams() override;
  void PageCancelled() override;
  QString DriverVersion() override;
  QStringList Keyboards() override;
  QStringList StartKeySearch(std::function<void(const TKeyRecord&, const QString&)> on_key) override;
  void StopKeySearch() override;

  // ConnectionPoints: the one sink of the driver's events interface.
  QStringList EventInterfaces() override { return {Flavour().events_interface.toString()}; }
  const TypeInfo* EventInfo(QStringView events_interface) override;
  uint32_t Advise(QStringView events_interface, ObjectPtr sink) override;
  void Unadvise(uint32_t cookie) override;

  // 1C: every method takes no parameter and has a value, and names come in capitals.
  HResult GetPropName(int index, int alias, QString& name) override;
  HResult GetMethodName(int index, int alias, QString& name) override;
  HResult GetNParams(int index, int& count) override;
  HResult HasRetVal(int index, int& flag) override;

 protected:
  virtual const ScannerFlavour& Flavour() const = 0;
  // The member table's own dispatch, with no accessor pattern.
  virtual CallResult Bound(DispId id, InvokeKind kind, Args args) = 0;
  virtual void LogMethodName(const QString& name) = 0;
  virtual void LogMethodValue(const QString& name, const QVariant& value) = 0;
  virtual void LogTrace(const QString& text) = 0;
  virtual void LogError(const QString& text) = 0;
  // What a driver logs of an event that goes to 1C, with its 1C texts or its data, or to the sink.
  virtual void LogDo1CEvent(const TEventRec& /*event*/) {}
  virtual void LogSinkEvent(const TEventRec& /*event*/) {}

  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override;
  Dispatch& Target() override { return *this; }
  void OnInit(const ObjectPtr& connection) override;
  void OnDone() override;
  // The settings page in its frame, modal.
  virtual void ShowPropertyPage();

  std::shared_ptr<IAsyncEvent> AsyncEvent();

  // Detaches from the core, waiting for a delivery to this object to end, and none follows. A
  // delivery reaches the driver's overrides, so the driver's class is final and calls this first
  // in its destructor, before any part of the object is gone.
  void StopDeliveries() noexcept;

 private:
  // On the delivery thread: the page, 1C or the sink, as the mode says.
  void OnDataEvent(const TEventRec& event);
  void Do1CEvent(const TEventRec& event);
  void RaiseDataEvent(const TEventRec& event);
  // Once for each object, on Init or on its first call that reports through ResultCode: the core's stored
  // settings that could not be read, raised as that call's error.
  void TellRefusedSettings();

  std::shared_ptr<TScaner> core_;
  std::unique_ptr<TScanerLink> link_;
  int32_t result_code_ = 0;
  QString result_description_;
  bool refusal_told_ = false;

  // Held through each delivery, and by whatever must wait for the one in flight; the sink's
  // handler may call back into the object on the delivery thread.
  std::recursive_mutex delivery_lock_;
  bool stopped_ = false;   // by StopDeliveries, under the delivery lock
  std::mutex peers_lock_;  // the sink, 1C's events and the page, which the delivery thread reads
  ObjectPtr sink_;
  uint32_t cookie_ = 0;
  std::shared_ptr<IAsyncEvent> async_event_;
  PageEvents page_;
  // The settings as the page found them or last applied them, on the page's thread.
  RegistryKey page_settings_;
  // Between PageInit and PageDone: what is set through this object is the page's, not a client's.
  std::atomic<bool> page_open_ = false;
};

namespace detail {
template <class Setter>
struct SetterArg;
template <class C, class A>
struct SetterArg<void (C::*)(A)> {
  using type = std::remove_cvref_t<A>;
};
}  // namespace detail

// Rows that bind a getter, a setter or a field of the core, for either driver's table.
template <auto kGet>
inline constexpr auto CoreGet = [](TScannerObject& self) { return (self.Core().*kGet)(); };
template <auto kSet>
inline constexpr auto CoreSet =
    [](TScannerObject& self, const typename detail::SetterArg<decltype(kSet)>::type& value) {
      (self.Core().*kSet)(value);
    };
template <auto kField>
inline constexpr auto FieldGet = [](TScannerObject& self) { return self.Core().*kField; };
template <auto kField>
inline constexpr auto FieldSet =
    [](TScannerObject& self, const std::remove_cvref_t<decltype(std::declval<TScaner&>().*kField)>& value) {
      self.Core().*kField = value;
    };
// A card track's getter, 1 to 3.
template <int kTrack>
inline constexpr auto ReadTrackGet = [](TScannerObject& self) { return self.Core().ReadTrack(kTrack); };
template <int kTrack>
inline constexpr auto ReadTrackSet =
    [](TScannerObject& self, bool on) { self.Core().SetReadTrack(kTrack, on); };
template <int kTrack>
inline constexpr auto TrackStartGet = [](TScannerObject& self) { return self.Core().TrackStartText(kTrack); };
template <int kTrack>
inline constexpr auto TrackStartSet =
    [](TScannerObject& self, const QString& text) { self.Core().SetTrackStartText(kTrack, text); };
template <int kTrack>
inline constexpr auto TrackStopGet = [](TScannerObject& self) { return self.Core().TrackStopText(kTrack); };
template <int kTrack>
inline constexpr auto TrackStopSet =
    [](TScannerObject& self, const QString& text) { self.Core().SetTrackStopText(kTrack, text); };

// A driver's class T, with `static const MemberTable<T>& Members()` and `static AddInPolicy
// Policy()`: its dispatch, type information and 1C lists all come from the one table.
template <class T>
class ScannerObject : public TScannerObject {
 public:
  std::optional<DispId> FindMember(QStringView name) override {
    const MemberInfo* member = T::Members().Find(name);
    return member ? std::optional(member->id) : std::nullopt;
  }
  const TypeInfo* GetTypeInfo() override { return &T::Members(); }

 protected:
  const AddInClass& Class() override {
    static const AddInClass shared(T::Members(), T::Policy());
    return shared;
  }
  CallResult Bound(DispId id, InvokeKind kind, Args args) override {
    return T::Members().Invoke(static_cast<T&>(*this), id, kind, args);
  }
};

// What a driver's module makes its objects with. An object whose last reference goes on the core's
// delivery thread, from inside a delivery, goes once that delivery has returned; anywhere else, at
// once, when the release has waited for the delivery in flight.
template <class T>
ObjectPtr MakeScannerObject() {
  return std::shared_ptr<T>(new T, [](T* object) { TScaner::AfterDelivery([object] { delete object; }); });
}

}  // namespace tillon::scanners
