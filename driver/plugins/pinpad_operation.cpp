/*
 * Stores the card operation under one registry key, a value for each field, and reads it back.
 * Save empties the key and then writes the full set, Clear leaves it empty, and Load takes a key
 * without a valid stage to mean that no operation is kept.
 */
#include "driver/plugins/pinpad_operation.h"

#include "driver/plugins/common/plugin_settings.h"
#include "platform/core/text.h"

namespace tillon::driver {
namespace {

constexpr QStringView kOperationKey = u"PinpadLurvikPlugin\\Operation";

}  // namespace

std::optional<TPinpadOperation> TPinpadOperation::Load() {
  const std::optional<RegistryKey> key = ReadPluginSettings(kOperationKey);
  if (!key) return std::nullopt;
  const std::optional<int32_t> stage = key->Integer(u"Stage");
  // The stage decides whether there is a record: after Clear, or with a number outside the enum
  // such as 4, the function returns before the cast.
  if (!stage || *stage < 1 || *stage > 3) return std::nullopt;
  TPinpadOperation operation;
  operation.stage = static_cast<Stage>(*stage);
  operation.type = key->Integer(u"Type").value_or(0);
  // The sum is kept as an integer of ten-thousandths: 12.34 is stored as 123400.
  operation.sum = Currency::FromScaled(key->Integer64(u"Sum").value_or(0), 4);
  operation.receipt = key->Integer(u"Receipt").value_or(-1);
  // A missing kind becomes -1, which equals neither 0 nor 1, the kinds that BeforeClose runs a
  // card operation for.
  operation.kind = key->Integer(u"Kind").value_or(-1);
  operation.drive_document = key->Integer(u"DriveDocument").value_or(-1);
  operation.rrn = key->Text(u"RRN").value_or(QString());
  operation.slip = key->Text(u"Slip").value_or(QString());
  operation.pad_rrn_before = key->Text(u"PadRRNBefore").value_or(QString());
  return operation;
}

void TPinpadOperation::Save() const {
  WritePluginSettings(kOperationKey, [&](RegistryKey& key) {
    key.Clear();
    key.SetInteger(u"Stage", static_cast<int32_t>(stage));
    key.SetInteger(u"Type", type);
    key.SetInteger64(u"Sum", sum.ToScaled(4, Rounding::kHalfAway));  // exact: four places
    key.SetInteger(u"Receipt", receipt);
    key.SetInteger(u"Kind", kind);
    key.SetInteger(u"DriveDocument", drive_document);
    key.SetText(u"RRN", rrn);
    key.SetText(u"Slip", slip);
    key.SetText(u"PadRRNBefore", pad_rrn_before);
  });
}

void TPinpadOperation::Clear() {
  WritePluginSettings(kOperationKey, [](RegistryKey& key) { key.Clear(); });
}

}  // namespace tillon::driver
