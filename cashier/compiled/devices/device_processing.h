// What every device adapter shares: the configuration's device processing of a device kind, found
// in the kind's folder of the external-components folder, created late-bound and kept in the
// kind's processing cache; its methods called with the device's logical number first; and a failed
// call reported to the cashier as the configuration's message 251, never as an exception.
//
//   const auto device = DeviceCall::Find(kkm);
//   if (!device) return false;
//   return device->Call<bool>(u"открытьчек", u"ОткрытьЧек").value_or(false);
#pragma once

#include "cashier/runtime/module_variables.h"
#include "cashier/runtime/views.h"

namespace tillon::cashier {

// A scanner's failed call, in the scanners' own text: "Ошибка сканера №…".
void ReportScannerError(const Value& number, QStringView method_text, const QString& message);

// A kind of device: its folder, its processing cache, the message that reports a failed call (or
// the kind's own report) and the member that its processing knows a device by.
struct DeviceKind {
  QStringView folder;  // "FPrinters\\": the separator as the configuration writes it
  ProcessingCache ModuleVariants::*cache;
  int32_t error_message;
  void (*report)(const Value& number, QStringView method_text, const QString& message) = nullptr;
  QStringView number_member = u"номерлу";
};

inline constexpr DeviceKind kFiscalRegisters{u"FPrinters\\", &ModuleVariants::kkmprocessings, 251};
inline constexpr DeviceKind kSecondaryRegisters{u"SPrinters\\", &ModuleVariants::kkmprocessings, 251};
inline constexpr DeviceKind kScales{u"Scales\\", &ModuleVariants::scaleprocessings, 336};
// Scanners report a failed call in a text of their own, not a numbered message, and are known to
// their processing by their номер.
inline constexpr DeviceKind kScanners{u"Scanners\\", &ModuleVariants::scannerprocessings, 0,
                                      &ReportScannerError, u"номер"};
// Verification methods are cached by their processing's name and report in texts of their own.
inline constexpr DeviceKind kVerification{u"Verification\\", &ModuleVariants::verificationprocessings, 0};
// Video control loads one processing at a time, a module variable of its own: it has no cache.
inline constexpr DeviceKind kVideoControl{u"VideoControl\\", nullptr, 0};

// The processing under `key` when it serves device `number`; number 0 takes any. Empty when the
// cache holds none (getkkmform and its twins).
Value FindProcessing(const DeviceKind& kind, const Value& key, int32_t number);
// Puts `processing` under `key` for device `number`.
void AddProcessing(const DeviceKind& kind, const QString& key, const Value& processing, int32_t number);
// Drops `number` from the entry under `key`; the entry goes with its last number, the cache with
// its last entry.
void ReleaseProcessing(const DeviceKind& kind, const QString& key, int32_t number);
// Drops the entry under `key` whatever it serves; the cache stays, even when empty.
void RemoveProcessing(const DeviceKind& kind, const QString& key);
bool HasProcessingCache(const DeviceKind& kind);

// Deinitialises the device at 1-based `position` of `list`, or of the data module's list
// `list_name` when `list` is Null, and lets its processing go; `number_member` names the member
// that the processing knows the device by. What деинициализация raises is dropped. The device
// object stays in the list and is returned; Empty when the kind has no cache or `position` is
// outside the list.
Value DoneDevice(const DeviceKind& kind, QStringView list_name, QStringView number_member, int32_t position,
                 const Value& list);

// The path of a processing file of the kind, in the form of the running system.
QString ProcessingPath(QStringView folder, const QString& file_name);
// Creates the processing from the file: an object with managed forms, else its form with
// `uniqueness` as the form's key when one is given. What 1C raises travels on.
Value CreateProcessing(const QString& path, const Value& uniqueness = kOmitted);
// The processing's form from the file, whatever the forms mode: for a dialog or a call that keeps
// nothing. What 1C raises travels on.
Value OpenProcessingForm(const QString& path);

// The processing's form as the data module opens it: for the settings dialog, or under `key` for
// the device's work. What 1C raises travels on.
Value OpenDataModuleForm(const QString& path, bool for_settings, const QString& key = {});
// The form for a settings dialog of the file: the kind's cached one, else one the data module
// opens. Empty, after message 225, when the file gives none.
Value SettingsForm(const DeviceKind& kind, const QString& file_name);

// A device put into the kind's list from 1-based `row_number` of its settings table, with its
// form under a fresh key (see ListDevice).
struct ListedDevice {
  Value list;
  Value row;
  QString key;
  QString file_name;
  Value form;
  Value item;
};
// Opens the form of the table row's processing through the data module and adds the device to
// the list, with its форма, номер, типустройства, имяустройства and, with `logical_number`, its
// номерлу; the form goes into the kind's cache. The data module's list `list_name` and table
// `table_name` serve where `list` and `table` are Null. Nothing for a row outside the table, and
// nothing after message 176 when the form does not open.
std::optional<ListedDevice> ListDevice(const DeviceKind& kind, QStringView list_name, QStringView table_name,
                                       int32_t row_number, const Value& list, const Value& table,
                                       bool logical_number);

// Shows the configuration's message `number` with п1 (and п2, п3 when given), with `title` when one
// is given.
void ShowLanguageMessage(int32_t number, const Value& p1, const Value& p2 = kOmitted,
                         const Value& p3 = kOmitted, const QString& title = {});
// Message 251 (or the kind's own): the processing method `method_text` failed on device `number`
// with `message`.
void ReportProcessingError(const Value& number, QStringView method_text, const QString& message,
                           const DeviceKind& kind = kFiscalRegisters);

// One operation on a device object that has a processing.
class DeviceCall {
 public:
  // The processing of the device object (key форма, number номер); nothing when it has none.
  static std::optional<DeviceCall> Find(const Register& device, const DeviceKind& kind = kFiscalRegisters);

  const Value& Processing() const { return processing_; }
  const Register& Device() const { return device_; }

  // Calls the processing's `method` with the device's номерлу (or the kind's own member) first and
  // converts the answer to R. What the call or the conversion raises is reported as message 251
  // (or the kind's own report) with `method_text` and gives nothing.
  template <class R, class... Arguments>
  std::optional<R> Call(QStringView method, QStringView method_text, Arguments&&... arguments) const {
    try {
      return Convert<R>(processing_.Call(method, device_.value().Get(kind_->number_member),
                                         std::forward<Arguments>(arguments)...));
    } catch (const Error& error) {
      ReportProcessingError(device_.value().Get(u"номер"), method_text, error.Message(), *kind_);
      return std::nullopt;
    }
  }
  // The same, for the operations that fail without a word.
  template <class R, class... Arguments>
  std::optional<R> CallSilently(QStringView method, Arguments&&... arguments) const {
    try {
      return Convert<R>(processing_.Call(method, device_.value().Get(kind_->number_member),
                                         std::forward<Arguments>(arguments)...));
    } catch (const Error&) {
      return std::nullopt;
    }
  }

 private:
  DeviceCall(const DeviceKind& kind, Register device, Value processing)
      : kind_(&kind), device_(std::move(device)), processing_(std::move(processing)) {}
  template <class R>
  static R Convert(const Value& answer) {
    if constexpr (std::is_same_v<R, Value>) {
      return answer;
    } else {
      return FromValue<R>(answer);
    }
  }

  const DeviceKind* kind_;
  Register device_;
  Value processing_;
};

// A placeholder type for operations whose processing answer is not used.
struct Ignored {
  Ignored() = default;
  explicit Ignored(const Value&) {}
};

}  // namespace tillon::cashier
