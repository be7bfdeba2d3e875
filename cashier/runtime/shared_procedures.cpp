#include "cashier/runtime/shared_procedures.h"

#include "platform/core/crypto.h"

namespace tillon::cashier {

bool двацелыхравны_бул(int32_t a, int32_t b) { return a == b; }

bool двадробныхравны_бул(Currency a, Currency b) { return a == b; }

bool isvalidkkm_бул(const Value& kkm, const Value& line) {
  if (kkm.IsEmpty()) return false;
  return Register(kkm).Number() == CheckLine(line).RegisterNumber();
}

bool isvalidsectionforkkm_бул(const Value& kkm, int32_t section) {
  if (kkm.IsEmpty()) return false;
  Value by_reference = section;
  const Register serving = DataModule::Get().RegisterForSection(by_reference);
  if (serving.IsEmpty()) return false;
  return Register(kkm).Number() == serving.Number();
}

QString calculatebarcodecs(const QString& barcode) {
  if (GenStrLen(barcode) <= 11) return {};
  const QString digits = GenLeft(barcode, 12);
  int32_t total = 0;
  for (int32_t position = 1; position <= 12; ++position) {
    const int32_t digit = GenToInteger(GenMid(digits, position, 1));
    total += position % 2 == 1 ? digit : 3 * digit;
  }
  return QString::number((10 - total % 10) % 10);
}

QString getbarcodewithcs(const QString& barcode) { return barcode + calculatebarcodecs(barcode); }

Value getbarcodewithcs(const Value& barcode) { return getbarcodewithcs(GenString(barcode)); }

QString testsha256_стр(const Sha256OfHex& getsha256) {
  const QString sample = u"abc\nабв"_s;
  const QString hex =
      GenString(AppDispatch().Call(u"получитьhexстрокуutf8представленияunicodeстроки", sample));
  const QString digest = getsha256(hex);
  if (GenIsBlankString(digest)) return u"Ошибка формирования SHA256"_s;
  const QString expected = QString::fromLatin1(Digest(DigestKind::kSha256, sample.toUtf8()).toHex());
  if (digest.toLower() != expected) return u"Ошибка в результате формирования SHA256"_s;
  return {};
}

}  // namespace tillon::cashier
