/*
 * Loads payment modules as shared libraries and puts their exported functions behind one object
 * per pay type. Create resolves the path, takes the library from a cache shared by the process,
 * checks the protocol version and has Bind fill a table of export slots. Init then starts the
 * module, and CheckInited refuses work until that has succeeded. Run finds an operation in a
 * constant table, packs the caller's fields into the record for the module's version, calls the
 * export and copies the answer back.
 */
#include "payments/manager/pay_type.h"
#include "platform/core/text.h"

#include <cstddef>
#include <deque>
#include <mutex>

#include "payments/manager/errors.h"
#include "payments/manager/logger.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/core/scope_guard.h"
#include "platform/io/library.h"
#include "platform/storage/paths.h"

namespace tillon::tendora {
namespace {

// The exports in the order they are looked up; those marked `with_pay` only when Pay was found.
// SetLog is called, not kept, right after CheckConnection.
struct Binding {
  Export slot;
  const char* name;
  bool with_pay = false;
};

// Pay has to stand above the rows marked with_pay: Bind tests its slot in the same pass that fills
// it. Below them the slot would still be empty, and those four exports would be skipped in every
// module.
constexpr Binding kBindingsBeforeLog[] = {
    {Export::kShowProperties, "ShowProperties"},
    {Export::kPay, "Pay"},
    {Export::kServicePay, "ServicePay"},
    {Export::kInit, "Init"},
    {Export::kDone, "Done"},
    {Export::kCancelLastTrans, "CancelLastTransaction", true},
    {Export::kVoicePay, "VoicePay", true},
    {Export::kPrintCheckCopy, "PrintCheckCopy", true},
    {Export::kPrePay, "PrePay", true},
    {Export::kPrintReport, "PrintReport"},
    {Export::kCloseDay, "CloseDay"},
    {Export::kGetGiftCardNominal, "GetGiftCardNominal"},
    {Export::kActivateGiftCard, "ActivateGiftCard"},
    {Export::kGetGiftCardBalance, "GetGiftCardBalance"},
    {Export::kCorrectDiscountCard, "CorrectDiscountCard"},
    {Export::kGetDiscountCardInfo, "GetDiscountCardInfo"},
    {Export::kActivateGiftCardArbitraryNominal, "ActivateGiftCardArbitraryNominal"},
    {Export::kCommit, "Commit"},
    {Export::kCheckConnection, "CheckConnection"},
};

constexpr Binding kBindingsAfterLog[] = {
    {Export::kExternalDiscount_GetID, "ExternalDiscount_GetID"},
    {Export::kExternalDiscount_UpdateDC, "ExternalDiscount_UpdateDC"},
    {Export::kConvertDiscountCard, "ConvertDiscountCard"},
    {Export::kGiftCardPreActivationSlip, "GiftCardPreActivationSlip"},
    {Export::kGetMaxPayAmountOnCheck, "GetMaxPayAmountOnCheck"},
    {Export::kGetDiscountAmountOnCheck, "GetDiscountAmountOnCheck"},
    {Export::kGetCardInfoByCheck, "GetCardInfoByCheck"},
};

// What a module must offer for one check. Missing exports raise the row's code; the probe is a
// separate condition, tried only once the exports are there.
struct CheckRow {
  Check check;
  Export slot;
  int32_t code;
  std::optional<RecordKind> probe = std::nullopt;  // the version must have such a record
  std::optional<Export> also = std::nullopt;       // a second export that is needed too
};

// Rows are found by their check, so their order is free. kExternalDiscount is the one row that
// needs two exports: a module with GetID but without UpdateDC fails it with 1027.
constexpr CheckRow kChecks[] = {
    {Check::kPay, Export::kPay, 1004},
    {Check::kCancelLastTrans, Export::kCancelLastTrans, 1005},
    {Check::kServicePay, Export::kServicePay, 1006},
    {Check::kCloseDay, Export::kCloseDay, 1007},
    {Check::kVoicePay, Export::kVoicePay, 1015},
    {Check::kGetGiftCardNominal, Export::kGetGiftCardNominal, 1016, RecordKind::kGiftCard},
    {Check::kActivateGiftCard, Export::kActivateGiftCard, 1017, RecordKind::kGiftCard},
    {Check::kGetGiftCardBalance, Export::kGetGiftCardBalance, 1018, RecordKind::kGiftCard},
    {Check::kCorrectDiscountCard, Export::kCorrectDiscountCard, 1019},
    {Check::kPrintReport, Export::kPrintReport, 1020},
    {Check::kPrintCheckCopy, Export::kPrintCheckCopy, 1021},
    {Check::kCheckConnection, Export::kCheckConnection, 1023},
    {Check::kGetDiscountCardInfo, Export::kGetDiscountCardInfo, 1024, RecordKind::kDiscountCard},
    {Check::kActivateGiftCardArbitraryNominal, Export::kActivateGiftCardArbitraryNominal, 1026,
     RecordKind::kPay},
    {Check::kExternalDiscount, Export::kExternalDiscount_GetID, 1027, RecordKind::kDiscountCard,
     Export::kExternalDiscount_UpdateDC},
    {Check::kGiftCardPreActivationSlip, Export::kGiftCardPreActivationSlip, 1028, RecordKind::kPay},
    {Check::kGetMaxPayAmountOnCheck, Export::kGetMaxPayAmountOnCheck, 1030, RecordKind::kPay},
    {Check::kGetDiscountAmountOnCheck, Export::kGetDiscountAmountOnCheck, 1031, RecordKind::kPay},
    {Check::kGetCardInfoByCheck, Export::kGetCardInfoByCheck, 1032, RecordKind::kPay},
    {Check::kConvertDiscountCard, Export::kConvertDiscountCard, 1033, RecordKind::kDiscountCard},
    {Check::kPrePay, Export::kPrePay, 1034},
};

// How Run carries out one operation. The log name serves the log and one error text only, so its
// spelling may differ from the export's, as in ExternalDiscount_GetId.
struct OperationRow {
  Operation operation;
  const char16_t* log_name;
  std::optional<RecordKind> kind;  // none: the export takes no record
  Export slot;
  // Without a check, as for ShowProperties and Commit, a missing export raises a plain Error that
  // names the operation instead of a code.
  std::optional<Check> check;  // whose code a missing export raises
};

// ActivateGiftCard is listed with the gift card record, but Run changes that to the pay record
// from version 3 on.
constexpr OperationRow kOperations[] = {
    {Operation::kShowProperties, u"ShowProperties", std::nullopt, Export::kShowProperties, std::nullopt},
    {Operation::kCancelLastTrans, u"CancelLastTrans", RecordKind::kPay, Export::kCancelLastTrans,
     Check::kCancelLastTrans},
    {Operation::kCloseDay, u"CloseDay", RecordKind::kPay, Export::kCloseDay, Check::kCloseDay},
    {Operation::kPay, u"Pay", RecordKind::kPay, Export::kPay, Check::kPay},
    {Operation::kPrePay, u"PrePay", RecordKind::kPay, Export::kPrePay, Check::kPrePay},
    {Operation::kVoicePay, u"VoicePay", RecordKind::kPay, Export::kVoicePay, Check::kVoicePay},
    {Operation::kServicePay, u"ServicePay", RecordKind::kServicePay, Export::kServicePay, Check::kServicePay},
    {Operation::kPrintReport, u"PrintReport", RecordKind::kPay, Export::kPrintReport, Check::kPrintReport},
    {Operation::kPrintCheckCopy, u"PrintCheckCopy", RecordKind::kPay, Export::kPrintCheckCopy,
     Check::kPrintCheckCopy},
    {Operation::kCorrectDiscountCard, u"CorrectDiscountCard", RecordKind::kPay, Export::kCorrectDiscountCard,
     Check::kCorrectDiscountCard},
    {Operation::kCheckConnection, u"CheckConnection", RecordKind::kConnection, Export::kCheckConnection,
     Check::kCheckConnection},
    {Operation::kGetGiftCardNominal, u"GetGiftCardNominal", RecordKind::kGiftCard,
     Export::kGetGiftCardNominal, Check::kGetGiftCardNominal},
    {Operation::kActivateGiftCard, u"ActivateGiftCard", RecordKind::kGiftCard, Export::kActivateGiftCard,
     Check::kActivateGiftCard},
    {Operation::kGetDiscountCardInfo, u"GetDiscountCardInfo", RecordKind::kDiscountCard,
     Export::kGetDiscountCardInfo, Check::kGetDiscountCardInfo},
    {Operation::kGetGiftCardBalance, u"GetGiftCardBalance", RecordKind::kGiftCard,
     Export::kGetGiftCardBalance, Check::kGetGiftCardBalance},
    {Operation::kActivateGiftCardArbitraryNominal, u"ActivateGiftCardArbitraryNominal", RecordKind::kPay,
     Export::kActivateGiftCardArbitraryNominal, Check::kActivateGiftCardArbitraryNominal},
    {Operation::kCommit, u"Commit", RecordKind::kPay, Export::kCommit, std::nullopt},
    {Operation::kExternalDiscount_GetID, u"ExternalDiscount_GetId", RecordKind::kDiscountCard,
     Export::kExternalDiscount_GetID, Check::kExternalDiscount},
    {Operation::kExternalDiscount_UpdateDC, u"ExternalDiscount_UpdateDC", RecordKind::kPay,
     Export::kExternalDiscount_UpdateDC, Check::kExternalDiscount},
    {Operation::kGiftCardPreActivationSlip, u"GiftCardPreActivationSlip", RecordKind::kPay,
     Export::kGiftCardPreActivationSlip, Check::kGiftCardPreActivationSlip},
    {Operation::kGetMaxPayAmountOnCheck, u"GetMaxPayAmountOnCheck", RecordKind::kPay,
     Export::kGetMaxPayAmountOnCheck, Check::kGetMaxPayAmountOnCheck},
    {Operation::kGetDiscountAmountOnCheck, u"GetDiscountAmountOnCheck", RecordKind::kPay,
     Export::kGetDiscountAmountOnCheck, Check::kGetDiscountAmountOnCheck},
    {Operation::kGetCardInfoByCheck, u"GetCardInfoByCheck", RecordKind::kPay, Export::kGetCardInfoByCheck,
     Check::kGetCardInfoByCheck},
    {Operation::kConvertDiscountCard, u"ConvertDiscountCard", RecordKind::kDiscountCard,
     Export::kConvertDiscountCard, Check::kConvertDiscountCard},
};

// The reference points into a constant table and stays valid for the whole run. A value without a
// row throws, so a new Check needs its row in kChecks before it is used.
const CheckRow& RowOf(Check check) {
  for (const CheckRow& row : kChecks) {
    if (row.check == check) return row;
  }
  throw Error(u"Unknown check"_s);
}

const OperationRow& RowOf(Operation operation) {
  for (const OperationRow& row : kOperations) {
    if (row.operation == operation) return row;
  }
  throw Error(u"Unknown operation"_s);
}

// Low-level lines pass by the level and method-call filters, so they are written whenever the log
// is enabled. They are not escaped either.
void Log(QStringView line) { TLogger::Instance().LowLevel(line); }

std::mutex& FolderMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hands out a reference, so the caller must hold FolderMutex for as long as it reads or assigns
// the text.
QString& FolderText() {
  static QString folder;
  return folder;
}

// A module's library, found as a library named in a setting is found ("Name.dll" is "Name.so", the
// case of the name aside) and loaded only as LoadOwnLibrary allows: its code runs as the till, root
// included.
struct ModuleFile {
  SharedLibrary library;
  QString version;  // of its version resource, read from the file loaded
};

// The version comes back through the same call that loads the library. A failed load leaves as an
// exception, which TLibManager::load turns into a remembered failure.
ModuleFile LoadModuleFile(const QString& path) {
  QString version;
  SharedLibrary library = LoadOwnLibrary(path, &version);
  return {std::move(library), version};
}

// The libraries loaded in this process, by the paths they were asked for (case matters). A path
// that failed to load is kept as null and not tried again.
class TLibManager {
 public:
  static TLibManager& Instance() {
    static TLibManager manager;
    return manager;
  }

  // Null when the path did not load.
  const ModuleFile* load(const QString& path) {
    // Held during the load as well, so a second thread that asks for the same path waits and then
    // finds the entry instead of loading again.
    const std::scoped_lock lock(mutex_);
    for (const Entry& entry : files_) {
      if (entry.path == path) return entry.module ? &*entry.module : nullptr;
    }
    // The entry goes in before the load is tried. If loading throws, it stays behind without a
    // module, and that is how a failure is remembered.
    Entry& entry = files_.emplace_back(Entry{path, std::nullopt});
    try {
      entry.module.emplace(LoadModuleFile(path));
      // The number is the count of entries, failed ones included: after one failed path, the next
      // that loads is logged as 2. The error is always 0 here, since a failure goes to the handler
      // below.
      Log(Format(u"LoadLibrary (%s): %d  (WinLastError=%x)", path, static_cast<int>(files_.size()), 0));
    } catch (const std::exception& error) {
      Log(Format(u"Exception LoadLibrary (%s) : %s", path, ErrorText(error)));
    }
    return entry.module ? &*entry.module : nullptr;
  }

 private:
  struct Entry {
    QString path;
    std::optional<ModuleFile> module;
  };
  std::mutex mutex_;
  // A deque, because load returns pointers into its entries: adding at the end leaves the existing
  // elements where they are, while a growing vector would move them.
  std::deque<Entry> files_;
};

// The version that a module gives before its Init; 0 when it cannot be asked.
int LearnVersion(const SharedLibrary* library) {
  if (!library) return 0;
  const auto get_info = library->Find<TGetInfoFn>("GetInfo");
  if (!get_info) return 0;
  // Zeroed, so a module that does not fill in Version counts as version 0. The record is thrown
  // away; Bind asks again for the one that is kept.
  TInfo scratch{};
  get_info(&scratch);
  return scratch.Version;
}

}  // namespace

QString ManagerFolder() {
  // The copy is made under the lock, so a later SetManagerFolder does not change the text that the
  // caller got.
  const std::scoped_lock lock(FolderMutex());
  return FolderText();
}

void SetManagerFolder(const QString& folder) {
  const std::scoped_lock lock(FolderMutex());
  FolderText() = folder;
}

QString ResolveModulePath(const QString& path) {
  // A drive letter, a second slash or a leading "/" make a path absolute here.
  if ((path.size() >= 2 && (path[1] == u':' || path[1] == u'/')) || path.startsWith(u'/')) return path;
  // No separator is put in, so the folder must be set with one at its end: folder "C:\till\" and
  // path "\pay.dll" give "C:\till\pay.dll". The leading backslash is dropped so that it is not
  // doubled.
  return ManagerFolder() + (path.startsWith(u'\\') ? path.mid(1) : path);
}

// A library that does not load still gives an item, with loaded_ false and no info, so that it can
// be listed and Init reports the failure. Only a protocol version above the supported maximum is
// refused outright.
std::unique_ptr<TDllItem> TDllItem::Create(int32_t id, const QString& name, const QString& path) {
  const QString resolved = ResolveModulePath(path);
  const ModuleFile* module = TLibManager::Instance().load(resolved);
  const SharedLibrary* library = module ? &module->library : nullptr;
  const int version = LearnVersion(library);
  // Tested before the item is built and before its exports are bound, so a refusal leaves nothing
  // to undo. The library itself stays in the cache.
  if (version > TILLON_PAYMENT_PROTOCOL_MAX) RaiseError(code::kWrongVersion);
  std::unique_ptr<TDllItem> item(new TDllItem());
  item->id_ = id;
  item->name_ = name;
  item->path_ = resolved;
  item->version_ = version;
  item->loaded_ = library != nullptr;
  // The path of the file really loaded, which may differ from the one asked for ("Name.so" for
  // "Name.dll"). Init passes this one to the module.
  item->file_path_ = library ? library->Path() : resolved;
  item->module_name_ = FileNameOf(resolved);
  item->module_version_ = module ? module->version : QString();
  item->Bind(library);
  return item;
}

// Fills the slots, or returns early with info_ still null. Such an item stays usable as an object,
// but Init answers false and CheckInited raises.
void TDllItem::Bind(const SharedLibrary* library) {
  if (!library) {
    Log(u"Error: Dll handle is nil");
    return;
  }
  const auto get_info = library->Find<TGetInfoFn>("GetInfo");
  if (!get_info) {
    Log(u"Error: GetInfo is nil");
    return;
  }
  auto info = std::make_unique<TInfo>();
  if (get_info(info.get()) == 0) {
    Log(u"Error: GetInfo failed");
    return;
  }
  // Kept only after GetInfo has answered other than 0. A set info_ therefore also means that the
  // GetInfo slot is filled, which Init relies on when it calls that slot without a test.
  info_ = std::move(info);
  slots_[static_cast<size_t>(Export::kGetInfo)] = reinterpret_cast<void*>(get_info);
  for (const Binding& binding : kBindingsBeforeLog) {
    if (binding.with_pay && !Has(Export::kPay)) continue;
    slots_[static_cast<size_t>(binding.slot)] = library->Find<void*>(binding.name);
  }
  // From here on the module may log through the callback, even while its later exports are being
  // looked up.
  if (const auto set_log = library->Find<TSetLogFn>("SetLog")) set_log(&tendora::LogProc);
  for (const Binding& binding : kBindingsAfterLog) {
    slots_[static_cast<size_t>(binding.slot)] = library->Find<void*>(binding.name);
  }
}

// Ends the module's session only. The library belongs to TLibManager and stays loaded for other
// items with the same path.
TDllItem::~TDllItem() { Done(); }

// Returns whether the module is ready. `error` is set only when the module's own Init refuses;
// without info the method returns false and leaves it as it was.
bool TDllItem::Init(ModuleError& error) {
  Log(u"Init module \"" + name_ + u'"');
  Log(u"Module version: " + module_version_);
  if (!info_) {
    Log(u"Error: DllProp.Info is nil");
    return false;
  }
  Log(u"Module Protocol version: " + QString::number(version_));
  // A repeated call does not reach the module again until Done has cleared the flag.
  if (inited_) return true;
  if (const auto init = Slot<TInitFn>(Export::kInit)) {
    // Marks the lines that the module logs during its Init with this pay type's id. The logger's
    // lock is free again when this returns, as it must be: the module's lines come back through
    // LogProc, which takes it.
    TLogger::Instance().StartOperation(u"Init", id_);
    const ScopeGuard end([] { TLogger::Instance().EndOperation(); });
    Log(u"Init(\"" + path_ + u"\")");
    // Kept in a named value because the module gets a pointer into these bytes, which must live
    // until the call returns.
    const QByteArray path = ToAnsi(file_path_);
    TErrorStruct record{};
    const int32_t result = init(path.constData(), &record);
    Log(u"Result=" + QString::number(result));
    inited_ = result != 0;
    if (!inited_) error = {record.Error, PCharToWideStr(record.ErrorMsg)};
  } else {
    // A module that exports no Init has nothing to start and counts as ready.
    inited_ = true;
  }
  if (inited_) {
    const auto get_info = Slot<TGetInfoFn>(Export::kGetInfo);
    // Info is asked for again, as the module may know its name only after Init. The name given to
    // Create stays unless GetInfo returns exactly 1 and the name is not null.
    if (get_info(info_.get()) == 1 && info_->Name) name_ = FromAnsi(info_->Name);
    Log(u"Initialisation of module \"" + name_ + u"\" complete successful");
    return true;
  }
  Log(u"Error initialisation of module \"" + name_ + u'"');
  return false;
}

void TDllItem::RefreshInfo() {
  if (const auto get_info = Slot<TGetInfoFn>(Export::kGetInfo); get_info && info_) get_info(info_.get());
}

void TDllItem::Done() {
  if (inited_) {
    if (const auto done = Slot<TDoneFn>(Export::kDone)) {
      Log(u"Done module \"" + name_ + u'"');
      const int32_t result = done();
      Log(u"Result=" + QString::number(result));
    }
  }
  // Cleared whatever the module answered, so a second call, such as the destructor's after an
  // explicit Done, does not call the module again.
  inited_ = false;
}

void TDllItem::CheckInited() const {
  if (!inited_ || !info_) RaiseError(code::kPayTypeUnavailable);
}

// Checks the exports first and the record second, so a module that lacks both gets the row's own
// code. No function of the module is called.
void TDllItem::Require(Check check) const {
  const CheckRow& row = RowOf(check);
  if (!Has(row.slot) || (row.also && !Has(*row.also))) RaiseError(row.code);
  // The record is built only to see whether this version has one of that kind; the blank fields
  // and the record are then dropped.
  if (row.probe) ModuleRecord probe(*row.probe, version_, *std::make_unique<TTrovinFields>());
}

// Turns a refusal by Require into 0 instead of an exception. Other exception types still reach the
// caller.
int32_t Passes(const TDllItem& item, Check check) {
  try {
    item.Require(check);
    return 1;
  } catch (const EKorvelException&) {
    return 0;
  }
}

// Reads a 32-bit flag at a byte offset of the module's additional info. Copying the bytes needs no
// typed or aligned pointer. Without info the answer is 0, so a flag reads as off.
int32_t TDllItem::RawFlag(size_t offset) const {
  if (!info_ || !info_->AddInfo) return 0;
  int32_t value;
  std::memcpy(&value, static_cast<const std::byte*>(info_->AddInfo) + offset, sizeof value);
  return value;
}

bool TDllItem::Flag(size_t offset) const { return RawFlag(offset) != 0; }

bool TDllItem::GetReadCardOnCash() const { return Flag(offsetof(TAddInfo12, ReadCardOnCash)); }

bool TDllItem::GetMultiAuth() const {
  TLogger::Instance().LogProc(9, "DllItem.GetMultiAuth: CALL");
  // Tested ahead of RawFlag, which would also give 0, so that the log shows a MultiAuth value only
  // when one was read.
  if (!Has(Export::kPay) || !info_ || !info_->AddInfo) return false;
  // The log shows the module's own value of the flag, which need not be 1.
  const int32_t flag = RawFlag(offsetof(TAddInfo12, MultiAuth));
  TLogger::Instance().LogProc(9, ToAnsi(Format(u"DllItem.GetMultiAuth: MultiAuth=%d", flag)));
  return flag != 0;
}

bool TDllItem::GetMultiCloseDay() const {
  // An older module simply answers no here, while GetUsePrePay and GetUseQRPresented raise an
  // error for a version that is too low.
  if (version_ < 6 || !Has(Export::kCloseDay)) return false;
  return Flag(offsetof(TAddInfo12, MultiCloseDay));
}

bool TDllItem::GetReadPhoneNumberOnCash() const {
  // The flag has a meaning only with ServicePay, so without that export it is not even read.
  return Has(Export::kServicePay) && Flag(offsetof(TAddInfo12, ReadPhoneNumberOnCash));
}

bool TDllItem::GetReadServiceProviderOnCash() const {
  return Has(Export::kServicePay) && Flag(offsetof(TAddInfo12, ReadServiceProviderOnCash));
}

// Raises for every module, whatever its version.
bool TDllItem::GetReadOperatorOnCash() const { RaiseError(code::kWrongVersion); }

bool TDllItem::GetUsePrePay() const {
  // Version 8 is refused here and version 9 is the first to have its flag read. The test comes
  // first, so an older module's info is never read at this offset.
  if (version_ < 9) RaiseError(code::kWrongVersion);
  return Flag(offsetof(TAddInfo12, PrePay));
}

bool TDllItem::GetUseQRPresented() const {
  if (version_ < 12) RaiseError(code::kWrongVersion);
  return Flag(offsetof(TAddInfo12, QRPresented));
}

// Returns the module's own result unchanged. Whether Init has succeeded is not tested here; that
// is what CheckInited is for. `step` matters to ServicePay alone.
int32_t TDllItem::Run(Operation operation, TTrovinFields& fields, int32_t step) {
  const OperationRow& row = RowOf(operation);
  if (!Has(row.slot)) {
    if (!row.check) throw Error(u"Модуль не поддерживает "_s + QStringView(row.log_name));
    RaiseError(RowOf(*row.check).code);
  }
  TLogger::Instance().StartOperation(QStringView(row.log_name), id_);
  // Runs on every way out, exceptions included, so that later log lines are not put down to this
  // operation.
  const ScopeGuard end([] { TLogger::Instance().EndOperation(); });
  // Closing the day is no payment: amounts, codes and text that an earlier operation left in the
  // fields must not go into its record.
  if (operation == Operation::kCloseDay) {
    fields.Amount = 0;
    fields.CheckNumber = 0;
    fields.DiscountAmount = 0;
    fields.AuthCode.clear();
    fields.RRN.clear();
    fields.DisplayMessage.clear();
  }
  // ShowProperties is the only operation without a record. Another row without a kind would be
  // called through this same function type.
  if (!row.kind) return Slot<TShowPropertiesFn>(row.slot)();
  RecordKind kind = *row.kind;
  // Version 2 gets the gift card record, version 3 and later the pay record. The switch below must
  // go by this `kind`, not by the row's, so that the function type matches the record.
  if (operation == Operation::kActivateGiftCard && version_ >= 3) kind = RecordKind::kPay;
  ModuleRecord record(kind, version_, fields);
  int32_t result = 0;
  switch (kind) {
    case RecordKind::kPay: result = Slot<TPayFn>(row.slot)(record.Data()); break;
    case RecordKind::kServicePay:
      result = Slot<TServicePayFn>(row.slot)(step, static_cast<TServicePayStructure0*>(record.Data()));
      break;
    case RecordKind::kGiftCard:
      result = Slot<TGiftCardFn>(row.slot)(static_cast<TGiftCardStructure2*>(record.Data()));
      break;
    case RecordKind::kDiscountCard: result = Slot<TDiscountCardFn>(row.slot)(record.Data()); break;
    case RecordKind::kConnection:
      result = Slot<TCheckConnectionFn>(row.slot)(static_cast<TSimpleOutStruct0*>(record.Data()));
      break;
  }
  // The answer is copied back whatever the result, so what the module wrote on a failure reaches
  // the caller too.
  record.PutAnswer(fields);
  return result;
}

}  // namespace tillon::tendora
