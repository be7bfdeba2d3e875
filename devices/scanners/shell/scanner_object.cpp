#include "devices/scanners/shell/scanner_object.h"

#include <condition_variable>

#include "devices/scanners/core/vocabulary.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/core/text.h"

namespace tillon::scanners {
namespace {

constexpr QStringView kNoErrors = u"Ошибок нет";

std::mutex shared_lock;
std::condition_variable shared_gone;
std::weak_ptr<TScaner> shared_core;  // this module's
// From the making of the module's core until its destructor has returned. The last object may go
// on the core's delivery thread, which then saves the settings and closes the devices there while
// a client's thread may already ask for a new core.
bool shared_alive = false;

QString MessageOf(const std::exception& error) {
  const auto* ours = dynamic_cast<const Error*>(&error);
  return ours ? ours->Message() : QString::fromUtf8(error.what());
}

// A value of the member's type, for a converted get whose call raised.
Variant EmptyOf(VarType type) {
  switch (type) {
    case VarType::kBool: return Variant(false);
    case VarType::kText: return Variant(QString());
    case VarType::kVariant: return Variant();
    default: return Variant(0);
  }
}

// A card's track is personal data: the log keeps its length and its last four characters.
QString Masked(const QString& track) {
  if (track.size() <= 4) return QString(track.size(), u'*');
  return QString(track.size() - 4, u'*') + track.right(4);
}

constexpr ParamInfo kDataEventParams[] = {{VarType::kInt32}};
constexpr ParamInfo kKeyEventParams[] = {{VarType::kText}, {VarType::kText}, {VarType::kText}};

}  // namespace

const TypeInfo& ScannerEventsInfo(DispId data_event) {
  // The two drivers number KeyEvent 201 and 202; it is declared for clients and never raised.
  static const TypeInfo first({
      {.id = 1, .name = u"DataEvent", .is_method = true, .params = kDataEventParams},
      {.id = 201, .name = u"KeyEvent", .is_method = true, .params = kKeyEventParams},
  });
  static const TypeInfo second({
      {.id = 201, .name = u"DataEvent", .is_method = true, .params = kDataEventParams},
      {.id = 202, .name = u"KeyEvent", .is_method = true, .params = kKeyEventParams},
  });
  return data_event == 1 ? first : second;
}

std::shared_ptr<TScaner> SharedScaner(const TScanerBuild& build) {
  std::unique_lock guard(shared_lock);
  std::shared_ptr<TScaner> core = shared_core.lock();
  if (core) return core;
  shared_gone.wait(guard, [] { return !shared_alive; });
  core = std::shared_ptr<TScaner>(new TScaner(build), [](TScaner* gone) {
    TScaner::AfterDelivery([gone] {
      delete gone;
      // Under the lock: on a delivery thread, whoever waits may go on to end the process.
      const std::lock_guard guard(shared_lock);
      shared_alive = false;
      shared_gone.notify_all();
    });
  });
  shared_alive = true;
  shared_core = core;
  return core;
}

TScannerObject::TScannerObject() : result_description_(kNoErrors.toString()) {}

TScannerObject::~TScannerObject() {
  StopDeliveries();
  core_.reset();
}

void TScannerObject::StopDeliveries() noexcept {
  // A delivery reaches the core through Core(), which would attach the object again: one that
  // has begun ends first, and one that the core hands over meanwhile finds the object stopped.
  {
    const std::lock_guard delivery(delivery_lock_);
    stopped_ = true;
  }
  // The next object of the core's list takes the events from here on.
  link_.reset();
}

TScaner& TScannerObject::Core() {
  if (!link_) link_ = std::make_unique<TScanerLink>();
  if (!link_->ScanerObj()) {
    if (!core_) core_ = SharedScaner(*Flavour().build);
    link_->OnDataEvent = [this](const TEventRec& event) { OnDataEvent(event); };
    link_->SetScanerObj(core_.get());
  }
  return *link_->ScanerObj();
}

int32_t TScannerObject::ClearResult() {
  result_code_ = 0;
  result_description_ = kNoErrors.toString();
  return 0;
}

int32_t TScannerObject::HandleException(const std::exception& error) {
  const auto* driver = dynamic_cast<const EDriverError*>(&error);
  const QString message = MessageOf(error);
  LogError(message);
  result_code_ = driver ? driver->ErrorCode() : kErrorInvalidValue;
  result_description_ = QString(message).replace(u'\n', u": "_s);
  return result_code_;
}

CallResult TScannerObject::DoInvoke(DispId id, InvokeKind kind, Args args) {
  const MemberInfo* member = GetTypeInfo()->Find(id);
  if (!member) return CallResult::Refused(hr::kMemberNotFound);
  const uint32_t tags = member->tags;
  const bool put = kind == InvokeKind::kPut;
  const bool silent = (tags & kSilent) || (!put && (tags & kSilentGet)) || (put && (tags & kSilentPut));
  QString name = member->name.toString();
  if (name == u"ConvertFromUtf8") name = u"ConvertFromUTF8"_s;
  if (!member->is_method || !(tags & kBareName)) name.prepend(put ? u"Set_" : u"Get_");
  const bool resets = !(tags & kKept) && !(!put && (tags & kGetKept)) && !(put && (tags & kPutKept));
  try {
    if (!silent) LogMethodName(name);
    if (!(tags & (kKept | kFailed))) TellRefusedSettings();
    CallResult result = Bound(id, kind, args);
    if (Failed(result.status)) return result;  // refused by its arguments: nothing ran
    if (put && !page_open_) Core().KeepClientSetting(member->name);
    if (tags & kCode) {
      result.value = Variant(ClearResult());
    } else if (resets) {
      ClearResult();
    }
    if (!silent && !(put && (tags & kNameOnly))) {
      const Variant& value = put ? args.front() : result.value;
      LogMethodValue(name, (tags & kMaskedValue) ? QVariant(Masked(value.ToText()))
                           : value.IsBool()      ? QVariant(value.ToBool())
                           : value.IsInteger()   ? QVariant(value.ToInt())
                                                 : QVariant(value.ToText()));
    }
    return result;
  } catch (const std::exception& error) {
    if (tags & kFailed) throw;
    const int32_t code = HandleException(error);
    if (tags & kCode) return Variant(code);
    return put || member->is_method ? CallResult() : CallResult(EmptyOf(member->type));
  }
}

int32_t TScannerObject::SendEvent(const QString& data) {
  TScaner& core = Core();
  TEventRec event{.Port = u"COM" + QString::number(core.PortNumber()),
                  .Model = TModel::mScaner,
                  .ScanData = data,
                  .DeviceNumber = core.CurrentDeviceNumber()};
  return core.DeviceDataEvent2(event);
}

int32_t TScannerObject::ClearOutput() {
  if (const std::shared_ptr<IAsyncEvent> events = AsyncEvent()) {
    if (Failed(events->CleanBuffer())) throw Error(u"1C refused to clean its event buffer"_s);
  }
  Core().ClearOutput();
  return ClearResult();
}

void TScannerObject::TellRefusedSettings() {
  if (refusal_told_) return;
  TScaner& core = Core();
  refusal_told_ = true;
  core.CheckSettingsRead();
}

int32_t TScannerObject::ShowProperties() {
  TScaner& core = Core();
  // A page of the defaults would save them over the settings stored.
  core.CheckSettingsRead();
  const bool enabled = core.PropertyPageEnabled;
  core.PropertyPageEnabled = true;
  try {
    ShowPropertyPage();
  } catch (...) {
    core.PropertyPageEnabled = enabled;
    throw;
  }
  core.PropertyPageEnabled = enabled;
  return ClearResult();
}

void TScannerObject::ShowPropertyPage() {
  tillon::scanners::ShowPropertyPage(Variant(shared_from_this()), *this, Flavour().page);
}

void TScannerObject::PageInit(PageEvents events) {
  TScaner& core = Core();
  core.ClearOutput();
  core.ScanerMode = static_cast<TScanerMode>(core.ScanerMode | mPage);
  if (!Flavour().page_text_hook) events.text_hook = nullptr;
  page_settings_ = core.SettingsImage();
  page_open_ = true;
  const std::lock_guard guard(peers_lock_);
  page_ = std::move(events);
}

void TScannerObject::PageDone() {
  TScaner& core = Core();
  core.ScanerMode = static_cast<TScanerMode>(core.ScanerMode & ~mPage);
  page_open_ = false;
  const std::lock_guard guard(peers_lock_);
  page_ = {};
}

void TScannerObject::PageSaveParams() {
  TScaner& core = Core();
  core.SaveAllToReg();
  page_settings_ = core.SettingsImage();
}

void TScannerObject::PageCancelled() {
  TScaner& core = Core();
  core.KeepOutOfRegistry(std::move(page_settings_), core.SettingsImage());
  page_settings_ = core.SettingsImage();
}

// The version of the module that carries this object, not that of the dialogs' module.
QString TScannerObject::DriverVersion() { return GetFileVersionText(); }

QStringList TScannerObject::Keyboards() {
  TKvKeyHookDriver& driver = Core().KeyHookDriver();
  driver.Listen();
  driver.UpadtateKBParametersInDevices();
  QStringList ids;
  for (int index = 0; index < driver.GetKBDevicesCount(); ++index) ids << driver.GetKBDeviceUniqueId(index);
  return ids;
}

QStringList TScannerObject::StartKeySearch(std::function<void(const TKeyRecord&, const QString&)> on_key) {
  TKvKeyHookDriver& driver = Core().KeyHookDriver();
  driver.Listen();
  driver.UpdateHardwareList();
  driver.SetOnDataFind(std::move(on_key));
  QStringList ids;
  for (int index = 1; index < driver.GetKBDevicesCount(); ++index) ids << driver.GetKBDeviceUniqueId(index);
  return ids;
}

void TScannerObject::StopKeySearch() { Core().KeyHookDriver().SetOnDataFind(nullptr); }

int32_t TScannerObject::ClientType() {
  const TScanerMode mode = Core().ScanerMode;
  if (mode & m1C) return 1;
  return (mode & mOLE) ? 0 : 1;
}

const TypeInfo* TScannerObject::EventInfo(QStringView events_interface) {
  const ScannerFlavour& flavour = Flavour();
  const bool ours = events_interface.compare(flavour.events_interface, Qt::CaseInsensitive) == 0 ||
                    events_interface.compare(flavour.events_interface_id, Qt::CaseInsensitive) == 0;
  return ours ? &ScannerEventsInfo(flavour.data_event) : nullptr;
}

uint32_t TScannerObject::Advise(QStringView events_interface, ObjectPtr sink) {
  if (!EventInfo(events_interface)) throw AutomationError(kNoConnection);
  if (!Query<Dispatch>(sink)) throw AutomationError(kCannotConnect);
  const std::lock_guard guard(peers_lock_);
  if (sink_) throw AutomationError(kAdviseLimit);
  sink_ = std::move(sink);
  return ++cookie_;
}

void TScannerObject::Unadvise(uint32_t cookie) {
  const std::lock_guard delivery(delivery_lock_);
  const std::lock_guard guard(peers_lock_);
  if (!sink_ || cookie != cookie_) throw AutomationError(kNoConnection);
  sink_.reset();
}

HResult TScannerObject::GetPropName(int index, int alias, QString& name) {
  const HResult status = AddInFrame::GetPropName(index, alias, name);
  name = name.toUpper();
  return status;
}

HResult TScannerObject::GetMethodName(int index, int alias, QString& name) {
  const HResult status = AddInFrame::GetMethodName(index, alias, name);
  name = name.toUpper();
  return status;
}

HResult TScannerObject::GetNParams(int index, int& count) {
  int known = 0;
  if (GetNMethods(known); index < 0 || index >= known) return hr::kFalse;
  count = 0;
  return hr::kOk;
}

HResult TScannerObject::HasRetVal(int, int& flag) {
  flag = 1;
  return hr::kOk;
}

void TScannerObject::OnInit(const ObjectPtr& connection) {
  TScaner& core = Core();
  try {
    TellRefusedSettings();  // 1C is not started on the defaults
  } catch (const std::exception& error) {
    HandleException(error);
    throw;
  }
  core.ScanerMode = Flavour().init_sets_only_1c ? TScanerMode(m1C) : TScanerMode(core.ScanerMode | m1C);
  std::shared_ptr<IAsyncEvent> events = Query<IAsyncEvent>(connection);
  if (events && Failed(events->SetEventBufferDepth(1000))) {
    throw Error(u"1C refused the event buffer depth"_s);
  }
  {
    const std::lock_guard guard(peers_lock_);
    async_event_ = std::move(events);
  }
}

void TScannerObject::OnDone() {
  const std::lock_guard delivery(delivery_lock_);
  const std::lock_guard guard(peers_lock_);
  async_event_.reset();
}

std::shared_ptr<IAsyncEvent> TScannerObject::AsyncEvent() {
  const std::lock_guard guard(peers_lock_);
  return async_event_;
}

void TScannerObject::OnDataEvent(const TEventRec& event) {
  // Errors here are the delivery's, not a caller's: they go to the log and leave ResultCode to
  // the calls that the caller makes.
  const std::lock_guard delivery(delivery_lock_);
  if (stopped_) return;
  try {
    TScaner& core = *core_;
    const TScanerMode mode = core.ScanerMode;
    PageEvents page;
    {
      const std::lock_guard guard(peers_lock_);
      page = page_;
    }
    if (page.text_hook) {
      try {
        page.text_hook(event.Port + u" : " + event.ScanData);
      } catch (const std::exception& error) {
        LogTrace(Format(u"ScanerDataEvent PropertyPage1C Exception  %s ", MessageOf(error)));
      }
    }
    if ((mode & mPage) && !event.ScanData.isEmpty()) {
      const int attached = page.data_event ? 1 : 0;
      const bool traced = Flavour().page_text_hook;  // the second driver traces the page's share
      if (traced) {
        LogTrace(Format(u"ScanerDataEvent mPage =%d  Start(EventID=%d) %s ", attached, event.EventID,
                        event.ScanData));
      }
      if (page.data_event) page.data_event(event.Port + u": " + event.ScanData);
      if (traced) {
        LogTrace(Format(u"ScanerDataEvent mPage =%d  After(EventID=%d) Port= %s ", attached, event.EventID,
                        event.Port));
      }
      core.RemoveEvent(event.EventID);
    } else if (mode & m1C) {
      const ScannerFlavour& flavour = Flavour();
      LogTrace(flavour.trace_data ? Format(flavour.do1c_start, event.EventID, event.ScanData)
                                  : Format(flavour.do1c_start, event.EventID));
      Do1CEvent(event);
      LogTrace(Format(flavour.do1c_end, event.EventID));
    } else if (mode & mOLE) {
      if (event.Event1CSource.isEmpty()) RaiseDataEvent(event);
    }
  } catch (const std::exception& error) {
    LogError(MessageOf(error));
  }
}

void TScannerObject::Do1CEvent(const TEventRec& event) {
  const bool traced = Flavour().trace_steps;
  const auto step = [&](QStringView text) {
    if (traced) LogTrace(u"Tole1C.Do1CEvent."_s + text);
  };
  const std::shared_ptr<IAsyncEvent> events = AsyncEvent();
  if (!events) {
    step(u"10");
    return;  // after Done: the event stays queued, delivered
  }
  TScaner& core = *core_;
  const auto send = [&](const QString& source, const QString& message, const QString& data) {
    if (Failed(events->ExternalEvent(source, message, data))) {
      throw Error(Format(u"1C refused the event %d", event.EventID));
    }
  };
  step(u"1");
  if (!event.Event1CSource.isEmpty()) {
    step(u"2.1");
    LogDo1CEvent(event);
    send(event.Event1CSource, event.Event1CEvent, event.Event1CData);
    step(u"2.2");
    return;
  }
  const ModelRow& names = ModelInfo(event.Model);
  const bool key_event =
      event.Model == TModel::mKeyboardInputKey || event.Model == TModel::mKeyboardOutputKey;
  if (core.OldVersion || key_event) {
    // The data goes with the event, which leaves the queue first, so that it is never sent twice.
    step(u"3.1");
    LogDo1CEvent(event);
    step(u"3.2");
    core.RemoveEvent(event.EventID);
    step(u"3.3");
    send(names.source.toString(), names.message.toString(), event.ScanData);
    step(u"3.4");
  } else {
    // 1C selects the event by its number, reads it and deletes it; until then it stays queued.
    step(u"4.1");
    send(names.source.toString(), names.message.toString(), QString::number(event.EventID));
    step(u"4.2");
    step(u"4.3");
    step(u"4.4");
  }
  step(u"10");
}

void TScannerObject::RaiseDataEvent(const TEventRec& event) {
  ObjectPtr sink;
  {
    const std::lock_guard guard(peers_lock_);
    sink = sink_;
  }
  if (!sink) return;
  LogTrace(Format(u"OnDataEvent.Start(EventID=%d)", event.EventID));
  LogSinkEvent(event);
  // The sink's handler, on this thread, reads and deletes the delivered event as the selected one.
  const TScaner::TDeliveredEvent delivered(event);
  Variant args[] = {Variant(event.EventID)};
  CallResult result = Query<Dispatch>(sink)->Invoke(Flavour().data_event, InvokeKind::kCall, args);
  if (Failed(result.status)) {
    throw Error(u"The events sink failed: " + result.description);
  }
  LogTrace(Format(u"OnDataEvent.End(EventID=%d)", event.EventID));
}

}  // namespace tillon::scanners
