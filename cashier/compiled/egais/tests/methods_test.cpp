// The EGAIS methods as 1C calls them: by name, with the parameters in an array that the frame reads
// and writes back.
#include "cashier/compiled/egais/tests/fixture.h"
#include "cashier/frame/array_form.h"

namespace tillon::cashier {
namespace {

using EgaisMethods = EgaisTest;

// Looks a method up by its registered name, runs it over a parameter array and checks both the
// returned value and the array afterwards. The array is taken by reference, so what the frame
// writes back is seen by the caller; an unknown name throws before anything runs.
Variant CallMethod(QStringView name, VariantArray& params) {
  const tallix::MethodRow* row = tallix::FindMethodRow(name);
  if (!row) throw Error(u"No method " + name.toString());
  return tallix::ArrayForm::Run(*row, params);
}

TEST_F(EgaisMethods, AreFoundByTheirNamesAndWriteTheirParametersBack) {
  VariantArray name{u"ФильтрНеПодошел"_s};
  EXPECT_EQ(CallMethod(u"_egs_poluchitmzkodoshibkipoopisaniju", name), Variant(36));

  const QString file = Write(u"links.xml"_s, u"<A><url>http://utm/opt/out/Ticket/1</url></A>"_s);
  VariantArray list{file, Variant(), u""_s};  // the last flag is left out: false
  const Value result = CallMethod(u"егс_обработатьфайлссылок_с_утм_и_получить_список", list);
  EXPECT_TRUE(Done(result));
  EXPECT_THAT(Items(result.Get(u"СписокСсылок")), testing::ElementsAre(u"http://utm/opt/out/Ticket/1"));
  ASSERT_FALSE(list[1].IsEmpty()) << "the empty filter list comes back as a new one";
  EXPECT_EQ(list[1].Call(u"Количество").ToInt(), 0);

  VariantArray none{};
  // A method without parameters still goes through the array form, here with an empty array.
  const Value folder = CallMethod(u"егс_получитькаталогфайловдляобменаданными", none);
  EXPECT_EQ(folder.Get(u"КаталогФайлов").ToText(), Exchange());

  VariantArray record{Variant()};
  record[0] = Variant(NewObject(u"структура"));
  // The journal line is put together from these fields: the short description, then the code 6 in
  // brackets, then the full text.
  for (const auto& [key, value] : std::initializer_list<std::pair<QString, Variant>>{
           {u"ДатаВремя"_s, DateTime::Make(2018, 5, 25)},
           {u"ЭтоОшибка"_s, true},
           {u"ОписаниеОшибки"_s, u"текст"_s},
           {u"КодОшибки"_s, 6},
           {u"КраткоеОписаниеОшибки"_s, u"ОшибкаДоступа_к_УТМ_Серверу"_s}})
    record[0].Call(u"Вставить", key, value);
  CallMethod(u"егс_записатьлог", record);
  EXPECT_THAT(Journal(), testing::ElementsAre(u"ЕГАИС:ОшибкаДоступа_к_УТМ_Серверу: [6] текст"));

  // The call answers true without sending when the kind is not the one it handles, so no UTM is
  // set up here.
  VariantArray kind{2, 1, u"текст"_s, Variant()};
  EXPECT_EQ(CallMethod(u"отправитьотменувтт", kind), Variant(true)) << "another kind of cheque is not sent";
}

}  // namespace
}  // namespace tillon::cashier
