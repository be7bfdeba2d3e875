// The configuration's data module тиллон5_dataaccess over the stand's shop: its members, kept by
// subject in the data_access*.cpp files.
#pragma once

#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::onec {

// The columns of a temporary transaction, in the order of писатьвремтранзакцию's arguments.
inline const QStringView kTransactionColumns[] = {u"Код",        u"ТипТранзакции", u"Параметр3",  u"Секция",
                                                  u"КодТовара",  u"Цена",          u"Количество", u"Сумма",
                                                  u"НомерЛУККМ", u"Параметр10"};

// The columns of a permanent transaction, as записатьтранзакции takes them.
inline const QStringView kJournalColumns[] = {
    u"ДатаТранзакции",      u"КодКассира", u"КодТовара", u"Количество",    u"НомерПОС",
    u"НомерЧека",           u"Секция",     u"Сумма",     u"ТипТранзакции", u"Цена",
    u"ДополнительныеДанные"};

class DataAccessObject final : public KeyedObject<DataAccessObject>, public Value1C {
 public:
  static const MemberTable<DataAccessObject>& Members();
  // The parts of Members(), by what they serve: the workplace (its settings, rights, user,
  // registers and devices), the open check's temporary transactions and the journal's writes,
  // the shared base's reads of the journal, the goods, and the cards and certificates.
  static std::vector<Member<DataAccessObject>> WorkplaceMembers();
  static std::vector<Member<DataAccessObject>> TransactionMembers();
  static std::vector<Member<DataAccessObject>> JournalMembers();
  static std::vector<Member<DataAccessObject>> GoodsMembers();
  static std::vector<Member<DataAccessObject>> CardMembers();
  explicit DataAccessObject(std::shared_ptr<Stand> stand) : stand_(stand) {}
  QString Presentation() const override { return u"ОбщийМодуль"_s; }

 private:
  std::optional<int> FindKey(QStringView name) override { return GetShop().settings->KeyIndex(name); }
  QString KeyName(int key) override { return GetShop().settings->KeyAt(key); }
  Variant GetKey(int key) override { return GetShop().settings->ValueAt(key); }
  void SetKey(int key, const Variant& value) override { GetShop().settings->ValueAt(key) = value; }

  StandLink stand_;

  friend class Member<DataAccessObject>;

 public:
  Variant RegisterOf(int number) const {
    for (const auto& kkm : GetShop().registers->Rows()) {
      if ((*kkm)[u"номер"] == Variant(number)) return kkm;
    }
    return {};
  }
  Variant Figures(int key) const {
    const auto it = GetShop().figures.find(key);
    return it == GetShop().figures.end() ? Variant() : it->second;
  }
  Shop& GetShop() const { return stand_->GetShop(); }
  Stand& GetStand() { return *stand_; }
};

}  // namespace tillon::onec
