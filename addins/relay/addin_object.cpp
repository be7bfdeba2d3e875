/*
 * Presents the relay server to 1C as an object whose members are looked up by name and then used
 * by number. Names, flags and parameter counts come from one constant table, while property reads
 * and calls go on to the server that Init creates and Done destroys. Requests travel the other
 * way, through a callback that raises an external event on the connection given to Init. The
 * server's threads use that connection too, so it is read and replaced under its mutex. Reads and
 * calls made before Init or after Done return kFalse.
 */
#include "addins/relay/addin_object.h"

#include <array>

#include "platform/core/text.h"

namespace tillon::relayon {
namespace {

struct Entry {
  QStringView russian;
  QStringView english;
  int first;   // a property's readable flag, a method's parameter count
  int second;  // a property's writable flag, a method's has-result flag
};

constexpr int kProperties = 3;
// An entry's position is the member's number, and the methods below repeat these numbers as
// literals, so reordering or inserting rows means changing those as well.
constexpr std::array<Entry, 6> kTable = {{
    {u"Подключения", u"Connections", 1, 0},
    {u"ТекстОшибки", u"LastError", 1, 0},
    {u"НулевойСимвол", u"ZeroChar", 1, 1},
    {u"Запустить", u"Start", 2, 1},
    {u"Остановить", u"Stop", 0, 1},
    {u"Ответ", u"Postresponse", 3, 0},
}};

// The whole table is searched before the range is tested, so a name of the other kind gives -1:
// "Start" sits at 3, and a search over 0 to 2 rejects it.
int FindEntry(QStringView name, int lowest, int highest) {
  for (int i = 0; i < static_cast<int>(kTable.size()); ++i) {
    if (SameText(name, kTable[i].russian) || SameText(name, kTable[i].english)) {
      return i >= lowest && i <= highest ? i : -1;
    }
  }
  return -1;
}

HResult Found(int found, int& index) {
  index = found;
  return found < 0 ? hr::kFalse : hr::kOk;
}

HResult NameAt(int index, int alias, int lowest, int highest, QString& name) {
  name.clear();
  if (index < lowest || index > highest || (alias != 0 && alias != 1)) return hr::kFalse;
  name = (alias == 0 ? kTable[index].russian : kTable[index].english).toString();
  return hr::kOk;
}

// The member pointer lets one bounds check serve both columns: index 3 gives 2 through first and 1
// through second. On a bad index flag keeps its old value.
HResult Flag(int index, int Entry::*field, int& flag) {
  if (index < 0 || index >= static_cast<int>(kTable.size())) return hr::kFalse;
  flag = kTable[index].*field;
  return hr::kOk;
}

}  // namespace

TAddInObject::~TAddInObject() { Done(); }

HResult TAddInObject::Init(const ObjectPtr& connection) {
  {
    const std::lock_guard lock(events_mutex_);
    events_ = Query<IAsyncEvent>(connection);
  }
  server_ = std::make_unique<RelayonServer>(
      [this](const QString& source, const QString& message, const QString& data) {
        // Held during the call, so Done cannot drop the interface while an event is being
        // delivered; once it is dropped, the null test below discards the event.
        const std::lock_guard lock(events_mutex_);
        if (events_) events_->ExternalEvent(source, message, data);
      });
  return hr::kOk;
}

HResult TAddInObject::Done() {
  // Must stay outside the lock: destroying the server joins its threads, and one of them may need
  // events_mutex_ to finish its event.
  server_.reset();  // answers a request that waits for 1C
  const std::lock_guard lock(events_mutex_);
  events_.reset();
  return hr::kOk;
}

HResult TAddInObject::GetInfo(VariantArray& info) {
  if (info.empty()) info.emplace_back();
  info.front() = u"2000"_s;
  return hr::kOk;
}

HResult TAddInObject::RegisterExtensionAs(QString& name) {
  name = u"RelayonServer"_s;
  return hr::kOk;
}

HResult TAddInObject::GetNProps(int& count) {
  count = kProperties;
  return hr::kOk;
}

HResult TAddInObject::GetNMethods(int& count) {
  count = static_cast<int>(kTable.size()) - kProperties;
  return hr::kOk;
}

HResult TAddInObject::FindProp(QStringView name, int& index) { return Found(FindEntry(name, 0, 2), index); }
HResult TAddInObject::FindMethod(QStringView name, int& index) { return Found(FindEntry(name, 3, 5), index); }
HResult TAddInObject::GetPropName(int index, int alias, QString& name) {
  return NameAt(index, alias, 0, 2, name);
}
HResult TAddInObject::GetMethodName(int index, int alias, QString& name) {
  return NameAt(index, alias, 3, 5, name);
}

HResult TAddInObject::GetPropVal(int index, Variant& value) {
  value = Variant();
  if (!server_ || (index != 0 && index != 1)) return hr::kFalse;
  value = index == 0 ? server_->Connections() : server_->LastError();
  return hr::kOk;
}

HResult TAddInObject::SetPropVal(int index, const Variant&) { return index == 0 ? hr::kOk : hr::kFalse; }

HResult TAddInObject::IsPropReadable(int index, int& flag) { return Flag(index, &Entry::first, flag); }
HResult TAddInObject::IsPropWritable(int index, int& flag) { return Flag(index, &Entry::second, flag); }
HResult TAddInObject::GetNParams(int index, int& count) { return Flag(index, &Entry::first, count); }
HResult TAddInObject::HasRetVal(int index, int& flag) { return Flag(index, &Entry::second, flag); }

HResult TAddInObject::GetParamDefValue(int, int, Variant& value) {
  value = Variant();
  return hr::kOk;
}

// A missing argument becomes empty text, and a standard exception becomes kFalse instead of
// reaching the caller.
HResult TAddInObject::CallAsFunc(int index, Variant& result, Args params) {
  if (!server_ || (index != 3 && index != 4)) return hr::kFalse;
  try {
    if (index == 3) {
      result = server_->Start(params.size() > 0 ? params[0].ToText() : QString(),
                              params.size() > 1 ? params[1].ToText() : QString());
    } else {
      result = server_->Stop();
    }
    return hr::kOk;
  } catch (const std::exception&) {
    return hr::kFalse;
  }
}

HResult TAddInObject::CallAsProc(int index, Args params) {
  if (!server_ || index != 5) return hr::kFalse;
  try {
    server_->Postresponse(params.size() > 0 ? params[0].ToInt() : 0,
                          params.size() > 1 ? params[1].ToText() : QString(),
                          params.size() > 2 ? params[2].ToText() : QString());
    return hr::kOk;
  } catch (const std::exception&) {
    return hr::kFalse;
  }
}

}  // namespace tillon::relayon
