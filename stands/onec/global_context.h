// The global context that the configuration's code runs in, split by subject over context*.cpp.
#pragma once

#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::onec {

// A path with the separators of the operating system the stand runs on.
inline QString Slashed(QString path) { return path.replace(u'\\', u'/'); }

// The global context of the configuration's code: the platform's global functions and properties
// and the configuration's common modules, as one object whose members are kept by subject.
class GlobalContext final : public Automated<GlobalContext>, public Value1C {
 public:
  using Self = GlobalContext;
  static const MemberTable<GlobalContext>& Members();
  // The parts of Members(): the platform's objects and the session, the client's interface (its
  // dialogs, messages, event log and the main form's layout), the functions on values, the JSON
  // texts, and the files and the document exchange.
  static std::vector<Member<GlobalContext>> PlatformRows();
  static std::vector<Member<GlobalContext>> InterfaceRows();
  static std::vector<Member<GlobalContext>> ValueRows();
  static std::vector<Member<GlobalContext>> JsonRows();
  static std::vector<Member<GlobalContext>> ExchangeRows();
  explicit GlobalContext(std::shared_ptr<Stand> stand) : stand_(std::move(stand)) {}
  QString Presentation() const override { return u"ГлобальныйКонтекст"_s; }

 private:
  // The Data Service's goods of a barcode, added to the catalogue; the empty goods, with the
  // service's refusal in `error` when it is given, for a barcode it does not know.
  Variant DataServiceGoods(const QString& barcode, Variant* error);

  StandLink stand_;
};

}  // namespace tillon::onec
