/*
 * Checks the table that binds the method names seen by 1C to procedures, parameters and results.
 * Rows are found by either name in any case, and a row without an English name of its own answers
 * to the transliterated Russian one. The fixed sizes and counts make a change to the table show up
 * here.
 */
#include "cashier/frame/method_table.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/testing/testing.h"

namespace tillon::tallix {
namespace {

QString EnglishOf(const MethodRow& row) {
  return row.english.isEmpty() ? TransliteratedName(row.russian) : row.english.toString();
}

// One set holds the names of both languages, so a Russian name may not clash with another row's
// English one either. A row whose two names are equal is entered once, as its second insert would
// fail. Lookups are compared by address: they must return the table's own row.
TEST(MethodTable, NamesEveryMethodOnceInEachLanguage) {
  ASSERT_EQ(MethodRows().size(), 279u);
  ASSERT_EQ(PropertyRows().size(), 19u);
  std::set<QString> names;
  for (const MethodRow& row : MethodRows()) {
    EXPECT_TRUE(names.insert(row.russian.toString().toLower()).second) << row.russian;
    if (EnglishOf(row) != row.russian) {
      EXPECT_TRUE(names.insert(EnglishOf(row).toLower()).second) << EnglishOf(row);
    }
    // More defaults than parameters would leave values with no parameter to belong to.
    EXPECT_LE(row.defaults.Values().size(), ParameterKinds(row).size()) << row.russian;
    EXPECT_EQ(FindMethodRow(row.russian.toString().toUpper()), &row);
    EXPECT_EQ(FindMethodRow(EnglishOf(row).toUpper()), &row);
  }
  EXPECT_EQ(FindMethodRow(u"нетакогометода"), nullptr);
}

TEST(MethodTable, BindsAProcedureToEveryMethod) {
  for (const MethodRow& row : MethodRows()) EXPECT_NE(row.procedure, nullptr) << row.russian;
}

// The derived name gets a leading underscore, Latin letters stay as they are, and the soft sign
// becomes mz. The last two checks are of rows with an English name of their own, which need not
// follow this spelling.
TEST(MethodTable, DerivesEnglishNamesByTransliteration) {
  const std::pair<QStringView, QStringView> cases[] = {
      {u"удалитьэлементы", u"_udalitmzehlementy"},
      {u"fnkkm_init", u"_fnkkm_init"},
      {u"егс_записатьлог", u"_egs_zapisatmzlog"},
      {u"эдоlite_получитьстатусдокумента", u"_ehdolite_poluchitmzstatusdokumenta"},
      {u"закрытьчек", u"_zakrytmzchek"},
  };
  for (const auto& [russian, english] : cases) EXPECT_EQ(TransliteratedName(russian), english);
  EXPECT_EQ(FindMethodRow(u"_FreeObjects"), FindMethodRow(u"очиститьобъекты"));
  EXPECT_EQ(FindMethodRow(u"openfl"), FindMethodRow(u"открытьфайл"));
}

TEST(MethodTable, KeepsTheCountsAndResultsThatOneCSees) {
  const std::tuple<QStringView, int, bool> cases[] = {
      {u"регистрцияпродажи", 9, true}, {u"удалитьtvl", 1, false},
      {u"инициализация", 0, true},     {u"fnkkm_xreport", 7, true},
      {u"fnkkm_setparam", 3, false},   {u"ОчиститьОбъекты", 0, false},
      {u"gettiming", 2, true},         {u"расположитьэлементынаформе", 4, false},
  };
  for (const auto& [name, count, function] : cases) {
    const MethodRow* row = FindMethodRow(name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_EQ(ParameterKinds(*row).size(), count) << name;
    // A result of '-' marks a procedure, which gives 1C no value; other marks belong to functions.
    EXPECT_EQ(row->result != u'-', function) << name;
  }
}

}  // namespace
}  // namespace tillon::tallix
