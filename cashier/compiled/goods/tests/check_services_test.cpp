// The price asked of the cashier and the free-price sum of a section, on the example shop.
#include <gtest/gtest.h>

#include <map>

#include "cashier/compiled/goods/neighbours.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// The price request form: its типзапроса as set, and the price the cashier types.
class PriceForm final : public Dispatch {
 public:
  explicit PriceForm(Variant typed) : typed_(std::move(typed)) {}
  int request = 0;

  // Names are matched without regard to case, as the configuration's language does. Member 1 is
  // the request type and member 2 the modal opening.
  std::optional<DispId> FindMember(QStringView name) override {
    if (name.compare(u"типзапроса", Qt::CaseInsensitive) == 0) return 1;
    if (name.compare(u"выполнитьоткрытиемодально", Qt::CaseInsensitive) == 0) return 2;
    return std::nullopt;
  }

 protected:
  // Writing member 1 records the request and reading it gives the record back. The modal opening
  // answers at once with the typed price, so no window is needed.
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override {
    if (id == 1) {
      if (kind == InvokeKind::kPut) request = args.back().ToInt();
      return Variant(request);
    }
    return typed_;
  }

 private:
  Variant typed_;
};

class CheckServices : public testing::Test {
 protected:
  // Builds a new shop on every call, so messages of an earlier round cannot satisfy a later
  // expectation. The setting is overwritten in the JSON before the stand is made from it.
  void Open(bool keep_price) {
    Json shop = Json::parse(ReadFile(SourcePath(u"examples/shop.json"_s)).toStdString());
    shop["settings"]["СохранятьВведеннуюЦену"] = keep_price;
    stand_ = onec::Stand::FromJson(QByteArray::fromStdString(shop.dump()));
    SetConnection(Value(ObjectPtr(stand_->Connection())));
    form_ = stand_->SharedObject(u"Регистрация.Форма"_s);
  }
  // The connection is global, so it is emptied to keep one test's shop out of the next.
  void TearDown() override { SetConnection({}); }
  // Must follow Open, which replaces the stand the dialog is shared on. The returned pointer lets
  // the test read the request type afterwards.
  std::shared_ptr<PriceForm> Typed(const Variant& price) {
    auto dialog = std::make_shared<PriceForm>(price);
    stand_->ShareObject(u"Регистрация.ФормаЗапросКоличества"_s, Variant(ObjectPtr(dialog)));
    return dialog;
  }

  std::shared_ptr<onec::Stand> stand_;
  Value form_;
};

TEST_F(CheckServices, ATypedPriceIsAnsweredAndKeptOnlyWhenTheShopSaysSo) {
  // The price is answered in both rounds, and only the message that records it depends on the
  // setting.
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    Open(keep);
    const auto dialog = Typed(Currency(75));
    Value code = 1;
    EXPECT_EQ(GenToFloat(запроситьценутовара(code, form_)), Currency(75));
    EXPECT_EQ(dialog->request, 3) << "the form asks for a price";
    EXPECT_EQ(stand_->Messages().contains(u"ЦенаТовара: 1 75"_s), keep)
        << stand_->Messages().join(u" | "_s).toStdString();
  }
  // Nothing typed, or 0: no price, nothing kept.
  for (const Variant& typed : {Variant(), Variant(0)}) {
    // Keeping is switched on here, so a missing message can come only from the typed value and not
    // from the setting.
    Open(true);
    Typed(typed);
    Value code = 1;
    EXPECT_TRUE(запроситьценутовара(code, form_).IsEmpty());
    EXPECT_FALSE(stand_->Messages().join(u" "_s).contains(u"ЦенаТовара"_s));
  }
}

TEST_F(CheckServices, TheSectionSumCountsTheLiveFreePriceLinesOfTheSection) {
  Open(false);
  const Value lines = form_.Get(u"составчека");
  const Value goods = DataModule::Get().value().Call(u"получитьтовар", u"00001"_s, u"Код");
  const Value free_price = DataModule::Get().value().Call(u"получитьтовар", u"999999"_s, u"Код");
  struct Row {
    int section;
    int kind;
    bool catalogue;
    const char* sum;
  };
  std::vector<Value> added;
  // Each sum is double the one before, so every combination of rows has its own total and a wrong
  // one shows which rows were counted. A result of 110 instead of 30 would mean the catalogue row
  // slipped in.
  for (const Row& row : {Row{1, 0, false, "10"}, Row{1, 0, false, "20"}, Row{1, 2, false, "40"},
                         Row{1, 0, true, "80"}, Row{2, 0, false, "160"}}) {
    const Value line = lines.Call(u"Добавить");
    line.Set(u"секция", row.section);
    line.Set(u"тип", row.kind);
    line.Set(u"товар", row.catalogue ? goods : free_price);
    line.Set(u"суммапокупки", Currency::Parse(QString::fromLatin1(row.sum), u'.'));
    // The lines are kept so that one of them can be named later as the edited line.
    added.push_back(line);
  }
  // Only 10 and 20 count: the 40 is of type 2, the 80 has catalogue goods and the 160 lies in
  // section 2.
  EXPECT_EQ(получитьсуммупосекции(1, lines, Value()), Currency(30));
  // Leaving out the second line, worth 20, brings 30 down to 10.
  EXPECT_EQ(получитьсуммупосекции(1, lines, added[1]), Currency(10)) << "the edited line is left out";
  EXPECT_EQ(получитьсуммупосекции(2, lines, Value()), Currency(160));
}

}  // namespace
}  // namespace tillon::cashier
