#include "cashier/frame/cloud_methods.h"

#include "cashier/frame/cloud_processor.h"
#include "cashier/frame/component.h"
#include "cashier/frame/component_log.h"
#include "cashier/frame/versions.h"
#include "platform/io/library.h"
#include "platform/io/system.h"

namespace tillon::tallix {
namespace {

CloudProcessor* Processor() { return Component().cloud.get(); }

void Log(int level, QStringView text) { LogMessage(level, text, kCloudCategory); }

// A 1C array of [tag, value] pairs, a container's items as a nested array.
Variant ItemsToArray(const TlvItem& container) {
  const Variant global = GlobalContext();
  Variant result = global.Call(u"NewObject", u"Массив");
  for (const TlvItem& child : container.Children()) {
    Variant pair = global.Call(u"NewObject", u"Массив");
    pair.Call(u"Add", child.Tag());
    pair.Call(u"Add", child.Children().empty() ? child.AsVariant() : ItemsToArray(child));
    result.Call(u"Add", pair);
  }
  return result;
}

}  // namespace

void SendTlvMethod(ArrayForm& call) {
  call.Result() = Variant();
  CloudProcessor* processor = Processor();
  if (!processor) return;
  if (!processor->InitDatabase()) {
    Log(1, u"SendTLV: Error not init DataBase ");
    return;
  }
  std::optional<TlvItem> item;
  try {
    item = ItemFromVariant(call.Value(1), call.Value(0).ToInt());
  } catch (const Error& error) {
    Log(1, u"SendTLV Exception: " + error.Message());
    return;
  }
  if (!call.Boolean(2)) {
    // A value that makes no item queues an empty ticket.
    if (!processor->QueueTicket(item ? item->Wire() : QByteArray()))
      Log(1, u"SendTLV: the ticket was not queued");
    Log(3, u"SendTLV: not Response");
    return;
  }
  const std::optional<TlvItem> answer = item ? processor->SendNow(item->Wire()) : processor->SendNow({});
  if (!answer) {
    Log(1, u"SendTLV Error: response is nil");
    return;
  }
  call.Result() = ItemsToArray(*answer);
}

void GetDataFromTlvMethod(ArrayForm& call) {
  call.Result() = Variant();
  if (CloudProcessor* processor = Processor())
    if (const std::optional<TlvItem> goods = processor->FirstGoods()) call.Result() = ItemsToArray(*goods);
}

void DeleteTlvMethod(ArrayForm& call) {
  if (CloudProcessor* processor = Processor()) processor->DeleteGoods(call.Value(0).ToText());
}

void SendFileTlvMethod(ArrayForm& call) {
  call.Result() = false;
  CloudProcessor* processor = Processor();
  if (!processor) return;
  Log(3, u"SendFileTLV: Start  Filename: " + call.Text(0));
  const bool sent = processor->SendFile(call.Text(0));
  Log(1, sent ? u"SendFileTLV:success" : u"SendFileTLV:false");
  call.Result() = sent;
}

void GetFileInfoFromTlvMethod(ArrayForm& call) {
  call.Result() = Variant();
  CloudProcessor* processor = Processor();
  if (!processor) return;
  if (const std::optional<std::pair<QString, QString>> info = processor->FileInfo()) {
    Variant result = GlobalContext().Call(u"NewObject", u"Структура");
    result.Call(u"insert", u"id", info->first);
    result.Call(u"insert", u"name", info->second);
    call.Result() = result;
  }
}

void GetFileFromTlvMethod(ArrayForm& call) {
  call.Result() = false;
  if (CloudProcessor* processor = Processor())
    call.Result() = processor->SaveFile(call.Value(0).ToText(), call.Text(1));
}

void SetStatusTlvMethod(ArrayForm& call) {
  call.Result() = false;
  CloudProcessor* processor = Processor();
  if (!processor) return;
  try {
    if (const std::optional<TlvItem> status = ItemFromVariant(call.Value(0), 8223))
      call.Result() = processor->SetStatus(*status);
  } catch (const Error& error) {
    Log(1, u"SetStatus: Exception " + error.Message());
  }
}

void GetUpdateInfoMethod(ArrayForm& call) {
  call.Result() = Variant();
  CloudProcessor* processor = Processor();
  if (!processor) return;
  const std::optional<CloudProcessor::UpdateInfo> info = processor->StoredUpdate();
  if (!info) return;
  call.Result() = GlobalContext().Call(u"NewObject", u"Структура", u"Версия,Часть,ВсегоЧастей,Готов,Дата",
                                       NumberToVersion(info->version), info->part, info->part_count,
                                       info->ready, info->date);
}

void SaveUpdateToFileMethod(ArrayForm& call) {
  call.Result() = false;
  if (CloudProcessor* processor = Processor()) call.Result() = processor->SaveUpdate(call.Text(0));
}

void ReleaseUpdateLockMethod(ArrayForm&) {
  if (CloudProcessor* processor = Processor()) processor->ReleaseUpdateLock();
}

void OnSaveSettingsMethod(ArrayForm& call) {
  CloudProcessor* processor = Processor();
  if (!processor) return;
  Variant filter = GlobalContext().Call(u"NewObject", u"Структура", u"ИмяПеременной, Подсистема");
  filter.Set(u"ИмяПеременной", u"АвтоматическоеОбновлениеПО");
  filter.Set(u"Подсистема", u"");
  if (call.Value(0).Call(u"НайтиСтроки", filter).Get(u"Количество").ToInt() > 0)
    processor->SetUpdateAllow(DataAccess().Call(u"АвтоматическоеОбновлениеПО").ToInt());
  processor->SetExchangeType(DataAccess().Call(u"ВариантыОбменаССервером").ToInt());
}

void GetTimingMethod(ArrayForm& call) {
  const Timing timing = GetTiming();
  // The two parameters that the method has: the Unix time and the milliseconds.
  call.Value(0) = Variant(timing.unix_seconds);
  call.Value(1) = Variant(int32_t(timing.milliseconds));
  call.Result() = Variant(int64_t(timing.ticks));
}

void StartCloudExchange(const QString& base_folder) {
  ComponentState& state = Component();
  state.cloud.reset();
  const Variant global = GlobalContext();
  const Variant sqlite =
      global.Call(u"МенеджерОбъектов").Call(u"СоздатьОбщийОбъект", u"Tablora.SQLite3", u"MAIN");
  const QString components = DataAccess().Call(u"КаталогВнешнихКомпонент").ToText();
  const QString host_version = ModuleFileVersion(ProgramPath());
  const QString product_line =
      u"Тиллон 5 - "_s + (host_version.size() >= 3 ? host_version.left(3) : QString());
  const QString version = global.Call(u"Метаданные").Call(u"Версия").ToText();
  state.cloud =
      std::make_unique<CloudProcessor>(sqlite, components, base_folder, product_line,
                                       static_cast<int>(VersionToNumber(version)), CloudSettings::Load());
  state.cloud->SetUpdateAllow(DataAccess().Call(u"АвтоматическоеОбновлениеПО").ToInt());
  state.cloud->SetExchangeType(DataAccess().Call(u"ВариантыОбменаССервером").ToInt());
}

}  // namespace tillon::tallix
