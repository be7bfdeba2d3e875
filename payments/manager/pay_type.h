// One pay type: a payment module at one protocol version, from loading and binding to its Done.
// Versions differ only in data (the record layouts of records.h and the rules below), so one class
// serves all of them.
#pragma once

#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "payments/manager/exchange_fields.h"
#include "payments/manager/records.h"
#include "platform/io/library.h"

namespace tillon::tendora {

// The exports that the manager keeps, in the order of its slots.
enum class Export {
  kShowProperties,
  kGetInfo,
  kInit,
  kDone,
  kCancelLastTrans,  // bound from "CancelLastTransaction"
  kCloseDay,
  kPay,
  kPrePay,
  kServicePay,
  kVoicePay,
  kGetGiftCardNominal,
  kActivateGiftCard,
  kGetGiftCardBalance,
  kCorrectDiscountCard,
  kPrintReport,
  kPrintCheckCopy,
  kCheckConnection,
  kGetDiscountCardInfo,
  kActivateGiftCardArbitraryNominal,
  kCommit,
  kExternalDiscount_GetID,
  kExternalDiscount_UpdateDC,
  kGiftCardPreActivationSlip,
  kGetMaxPayAmountOnCheck,
  kGetDiscountAmountOnCheck,
  kGetCardInfoByCheck,
  kConvertDiscountCard,
  kCount,
};

enum class Operation {
  kShowProperties,
  kCancelLastTrans,
  kCloseDay,
  kPay,
  kPrePay,
  kVoicePay,
  kServicePay,
  kPrintReport,
  kPrintCheckCopy,
  kCorrectDiscountCard,
  kCheckConnection,
  kGetGiftCardNominal,
  kActivateGiftCard,
  kGetDiscountCardInfo,
  kGetGiftCardBalance,
  kActivateGiftCardArbitraryNominal,
  kCommit,
  kExternalDiscount_GetID,
  kExternalDiscount_UpdateDC,
  kGiftCardPreActivationSlip,
  kGetMaxPayAmountOnCheck,
  kGetDiscountAmountOnCheck,
  kGetCardInfoByCheck,
  kConvertDiscountCard,
};

// The availability checks; each raises the code of its operation.
enum class Check {
  kPay,
  kCancelLastTrans,
  kServicePay,
  kCloseDay,
  kVoicePay,
  kGetGiftCardNominal,
  kActivateGiftCard,
  kGetGiftCardBalance,
  kCorrectDiscountCard,
  kPrintReport,
  kPrintCheckCopy,
  kCheckConnection,
  kGetDiscountCardInfo,
  kActivateGiftCardArbitraryNominal,
  kExternalDiscount,
  kGiftCardPreActivationSlip,
  kGetMaxPayAmountOnCheck,
  kGetDiscountAmountOnCheck,
  kGetCardInfoByCheck,
  kConvertDiscountCard,
  kPrePay,
};

// A module's failed Init, its text copied at once.
struct ModuleError {
  int32_t code = 0;
  QString text;
};

// The folder of the catalogue files, ending in a separator, against which module paths resolve;
// shared by every manager object of the process.
QString ManagerFolder();
void SetManagerFolder(const QString& folder);

// A module path as the catalogue names it, made absolute against the manager folder.
QString ResolveModulePath(const QString& path);

class TDllItem {
 public:
  // Loads the module (once per path for the process), learns its version from GetInfo, binds its
  // exports and hands it the log. A module that does not load or lacks GetInfo still gives a pay
  // type, which never initialises. Raises EKorvelException 1013 for a version above the highest.
  static std::unique_ptr<TDllItem> Create(int32_t id, const QString& name, const QString& path);
  ~TDllItem();  // runs Done

  TDllItem(const TDllItem&) = delete;
  TDllItem& operator=(const TDllItem&) = delete;

  int32_t Id() const { return id_; }
  const QString& Name() const { return name_; }
  bool Inited() const { return inited_; }
  bool Loaded() const { return loaded_; }
  const QString& ModuleName() const { return module_name_; }
  const QString& ModuleVersion() const { return module_version_; }
  int GetVersion() const { return version_; }
  bool HasInfo() const { return info_ != nullptr; }
  bool Has(Export slot) const { return slots_[static_cast<size_t>(slot)] != nullptr; }

  // The module's Init, once; on failure the module's code and text.
  bool Init(ModuleError& error);
  void Done();
  // GetInfo again on the kept record, as the catalogue does after Init.
  void RefreshInfo();
  // Raises 1003 unless initialised with its information record.
  void CheckInited() const;

  // Each raises the check's code when the export is missing or the version has no record for it.
  void Require(Check check) const;
  bool Can_ShowProperties() const { return Has(Export::kShowProperties); }

  bool GetReadCardOnCash() const;
  bool GetMultiAuth() const;
  bool GetMultiCloseDay() const;
  bool GetReadPhoneNumberOnCash() const;
  bool GetReadServiceProviderOnCash() const;
  bool GetReadOperatorOnCash() const;  // raises 1013 for every version
  bool GetUsePrePay() const;           // raises 1013 below version 9
  bool GetUseQRPresented() const;      // raises 1013 below version 12

  // Builds the record of the module's version, calls the export, copies the answer back into the
  // fields and returns the module's result unchanged. Raises the check's code, before building
  // anything, when the export is missing.
  int32_t Run(Operation operation, TTrovinFields& fields, int32_t step = 0);

 private:
  TDllItem() = default;
  void Bind(const SharedLibrary* library);
  template <class Function>
  Function Slot(Export slot) const {
    return reinterpret_cast<Function>(slots_[static_cast<size_t>(slot)]);
  }
  // The capability flag at `offset` of the block as the module set it, or 0 without a block.
  int32_t RawFlag(size_t offset) const;
  bool Flag(size_t offset) const;

  int32_t id_ = 0;
  QString name_;
  QString path_;       // as resolved
  QString file_path_;  // of the file loaded
  bool inited_ = false;
  bool loaded_ = false;
  QString module_name_;
  QString module_version_;
  int version_ = 0;
  std::array<void*, static_cast<size_t>(Export::kCount)> slots_{};
  std::unique_ptr<TInfo> info_;
};

// 1 when the check passes, 0 when it raises a manager error.
int32_t Passes(const TDllItem& item, Check check);

}  // namespace tillon::tendora
