// The result frame, texts, text files, value trees and XML values of the EGAIS exchange.
#include "cashier/compiled/egais/tests/fixture.h"
#include "platform/core/code_page.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using EgaisFrame = EgaisTest;

TEST_F(EgaisFrame, ErrorCodesComeFromTheTableAndComeBackAfterAClear) {
  EXPECT_EQ(егс_получитькодошибкипоописанию_инт(u"ФильтрНеПодошел"_s), 36);
  EXPECT_EQ(получитькодошибкипоописанию_инт(u"ЗапросНаМодерации"_s), 101);
  EXPECT_EQ(получитькодошибкипоописанию_инт(u"ОшибкаСозданияДокумента"_s), 108);
  // A name that is not in the table gives -999 and does not raise.
  EXPECT_EQ(получитькодошибкипоописанию_инт(u"НетТакойОшибки"_s), -999);
  // Clearing the module variables empties the error table, and the lookup after it must fill the
  // table again by itself; otherwise 66 would come back as -999.
  ClearModuleVariants();
  EXPECT_TRUE(Modules().egaiserrorcodes.IsEmpty());
  EXPECT_EQ(получитькодошибкипоописанию_инт(u"ОшибкаПреобразованияСтрокиВДату"_s), 66);
}

TEST_F(EgaisFrame, TheExchangeDirectoryIsMadeUnderTheTemporaryFiles) {
  const Value result = получитькаталогфайловдляобменаданными_вар();
  // The order of the keys is part of the check: the three fields of the result frame come first,
  // and the procedure's own field follows them.
  EXPECT_THAT(Keys(result), ElementsAre(u"Выполнено", u"КодОшибки", u"ОписаниеОшибки", u"КаталогФайлов"));
  EXPECT_TRUE(Done(result));
  EXPECT_EQ(result.Get(u"КаталогФайлов").ToText(), Exchange());
  EXPECT_TRUE(FolderExists(Exchange()));
  EXPECT_TRUE(Done(получитькаталогфайловдляобменаданными_вар())) << "a folder that exists is no failure";
}

TEST_F(EgaisFrame, AnExchangeDirectoryThatCannotBeMadeIsCodeTwoAndOneLogEntry) {
  MakeFolders(TempFolder());
  // A plain file that holds the folder's name makes the folder impossible to create. The temporary
  // folder has to exist first, or this file could not be written either.
  ReplaceFile(TempFolder() + u"/EGAIS", "a file where the folder should be");
  const Value result = получитькаталогфайловдляобменаданными_вар();
  EXPECT_FALSE(Done(result));
  EXPECT_EQ(Code(result), 2);
  EXPECT_EQ(Text(result), u"Ошибка получения каталога файлов для обмена данными: возможно, каталог \"" +
                              Exchange() + u"\" недоступен для записи");
  EXPECT_EQ(result.Get(u"КаталогФайлов").ToText(), u"");
  // The size is asserted before the entry is read, and it also proves that one failure is logged
  // once and not again by an outer procedure.
  ASSERT_EQ(Journal().size(), 1);
  EXPECT_TRUE(Journal()[0].startsWith(u"ЕГАИС:ОшибкаСозданияКаталога: [2] Ошибка получения каталога файлов"));
}

TEST_F(EgaisFrame, FoldersEndInOneSeparator) {
  // Outer spaces are cut before the end is examined, so a path with or without its closing slash
  // gives the same folder, and a file name can be appended directly.
  EXPECT_EQ(егс_обработатькаталогфайлов_стр(u"  /var/egais  "_s), u"/var/egais/");
  EXPECT_EQ(егс_обработатькаталогфайлов_стр(u" /var/egais/ "_s), u"/var/egais/");
  EXPECT_EQ(егс_обработатькаталогфайлов_стр(u""_s), u"/");
}

TEST_F(EgaisFrame, OnlyErrorRecordsReachTheEventLog) {
  // Both records are alike except for ЭтоОшибка, so that flag alone decides whether an entry is
  // written. КраткоеОписаниеОшибки becomes the entry's name, followed by the code in brackets and
  // the text.
  const auto record = [](bool error) {
    const Value r = NewObject(u"структура");
    r.Call(u"вставить", u"ДатаВремя"_s, получитьтекущуюдату_дат());
    r.Call(u"вставить", u"ЭтоОшибка"_s, error);
    r.Call(u"вставить", u"ОписаниеОшибки"_s, u"нет ответа"_s);
    r.Call(u"вставить", u"КодОшибки"_s, 778);
    r.Call(u"вставить", u"КраткоеОписаниеОшибки"_s, u"ОшибкаПолученияОтветаПоHTTP_Запросу"_s);
    return r;
  };
  записатьлог(record(false));
  EXPECT_THAT(Journal(), IsEmpty());
  записатьлог(record(true));
  EXPECT_THAT(Journal(), ElementsAre(u"ЕГАИС:ОшибкаПолученияОтветаПоHTTP_Запросу: [778] нет ответа"));
}

TEST_F(EgaisFrame, TheAutomaticTestModeStampsTheTwentyFifthOfMay2018) {
  EXPECT_EQ(получитьтекущуюдату_дат(), DateTime::Make(2018, 5, 25));
  EXPECT_EQ(получитьтекущуюдату_дат(), DateTime::Make(2018, 5, 25));
  // The flag is read from the session at each call, so turning it off in the middle of a test
  // takes effect at once and the real clock returns.
  stand_->GetShop().session->Insert(u"режимавтоматическоготестирования"_s, false);
  EXPECT_NE(получитьтекущуюдату_дат(), DateTime::Make(2018, 5, 25));
}

using EgaisTexts = EgaisTest;

TEST_F(EgaisTexts, FileNamesKeepDigitsAndLettersOnly) {
  // The letter ё is dropped along with the punctuation, in both cases: it lies outside the run
  // from а to я in Unicode. Two numbers that differ only in such characters therefore give the
  // same file name.
  EXPECT_EQ(получитьстрокудляименифайла_стр(u"АБ-12/3 ё"_s), u"АБ123");
  EXPECT_EQ(получитьстрокудляименифайла_стр(u"Ёж z-Я"_s), u"жzЯ");
  EXPECT_EQ(получитьстрокудляименифайла_стр(u"-/. ,"_s), u"");
}

TEST_F(EgaisTexts, BoundariesAreNewHexadecimalTexts) {
  const QString first = получитьboundary_стр();
  const QString second = получитьboundary_стр();
  // That is the length of a GUID written without its dashes. A new text for each call keeps the
  // boundary of one body from turning up in another.
  EXPECT_EQ(first.size(), 32);
  EXPECT_FALSE(first.contains(u'-'));
  EXPECT_NE(first, second);
}

TEST_F(EgaisTexts, NumbersHaveAPointAndNoGrouping) {
  EXPECT_EQ(форматдробногочисла_стр(2, 2), u"2.00");
  EXPECT_EQ(форматдробногочисла_стр(Currency::FromDouble(1.5), 3), u"1.500");
  EXPECT_EQ(форматдробногочисла_стр(Currency::FromDouble(1234.5), 1), u"1234.5");
  // Zero is written as a bare 0 and ignores the requested three decimals, while 2 with two
  // decimals keeps them as 2.00.
  EXPECT_EQ(форматдробногочисла_стр(0, 3), u"0");
  EXPECT_EQ(форматцелогочисла_стр(12), u"12");
  // The fraction is not written: 12345.4 gives 12345, with no space between the thousands.
  EXPECT_EQ(форматцелогочисла_стр(Currency::FromDouble(12345.4)), u"12345");
  EXPECT_EQ(форматцелогочисла_стр(0), u"0");
}

using EgaisTextFiles = EgaisTest;

TEST_F(EgaisTextFiles, TheDeclarationChoosesTheEncoding) {
  // The writer does not make folders, as the next test shows, so the exchange directory must exist
  // before the first case.
  MakeFolders(Exchange());
  const QString ansi = u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<a>Водка</a>"_s;
  const QString capitals = u"<?XML VERSION=\"1.0\" ENCODING=\"WINDOWS-1251\"?>\n<a>Водка</a>"_s;
  // The line break before the encoding makes the difference: the declaration still names
  // windows-1251, but the file is written in UTF-8 with a byte order mark.
  const QString second_line = u"<?xml version=\"1.0\"\n encoding=\"windows-1251\"?>\n<a>Водка</a>"_s;
  const QString utf = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>Водка</a>"_s;
  // The expected bytes hold the rules of the writer. A text declared as windows-1251, in either
  // case of letters, is written in that code page without a mark; the others get UTF-8 with a
  // mark. Markup without a declaration is given one, plain text is not, and each file ends in an
  // added line break.
  struct Case {
    QString text;
    QByteArray bytes;
  } cases[] = {
      {ansi, ToAnsi(ansi) + "\r\n"},
      {capitals, ToAnsi(capitals) + "\r\n"},
      {second_line, "\xEF\xBB\xBF" + second_line.toUtf8() + "\r\n"},
      {utf, "\xEF\xBB\xBF" + utf.toUtf8() + "\r\n"},
      {u"<a>Водка</a>"_s,
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n" + u"<a>Водка</a>"_s.toUtf8() + "\r\n"},
      {u"Водка"_s, "\xEF\xBB\xBF" + u"Водка"_s.toUtf8() + "\r\n"},
  };
  for (const Case& c : cases) {
    const Value result = тиллон_записатьстрокувфайл(c.text, Exchange() + u"file.xml");
    EXPECT_TRUE(Done(result)) << c.text;
    EXPECT_EQ(Code(result), 0);
    EXPECT_EQ(ReadFile(Exchange() + u"file.xml"), c.bytes) << c.text;
  }
  // The cases overwrite one file, so this reads the last of them: the mark is gone from the text,
  // but the added line break stays.
  EXPECT_EQ(тиллон_получитьтекстфайла(Exchange() + u"file.xml"), u"Водка\r\n");
}

TEST_F(EgaisTextFiles, AFileThatCannotBeWrittenIsCodeMinus100) {
  const Value result = тиллон_записатьстрокувфайл(u"text"_s, TempFolder() + u"/no/such/folder/file.xml");
  EXPECT_FALSE(Done(result));
  EXPECT_EQ(Code(result), -100);
  EXPECT_THAT(Text(result).toStdString(), testing::HasSubstr("Ошибка при открытии файла"));
  ASSERT_EQ(Journal().size(), 1);
  EXPECT_TRUE(Journal()[0].startsWith(u"ЕГАИС:ОшибкаЗаписиФайла: [-100] "));
  // Reading a missing file neither raises nor returns a result frame, so a caller cannot tell it
  // from an empty file.
  EXPECT_EQ(тиллон_получитьтекстфайла(TempFolder() + u"/no/such/file.xml"), u"");
}

using EgaisValueTree = EgaisTest;

// DocId stands twice, and the inner one comes first in the text but lies one level deeper. The
// search tests depend on this arrangement, so keep it when the ticket is changed.
constexpr char16_t kTicket[] =
    uR"(<?xml version="1.0" encoding="UTF-8"?>
<ns:Documents Version="1.0" xmlns:ns="http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01" xmlns:tc="http://fsrar.ru/WEGAIS/Ticket">
  <!-- a comment -->
  <ns:Owner><ns:FSRAR_ID>030000000001</ns:FSRAR_ID></ns:Owner>
  <ns:Document>
    <ns:Ticket>
      <tc:TicketDate>2018-05-25T14:03:07</tc:TicketDate>
      <tc:Result kind="first" tc:n="2"><tc:DocId>inner</tc:DocId><tc:Empty/></tc:Result>
      <tc:DocId>outer</tc:DocId>
    </ns:Ticket>
  </ns:Document>
</ns:Documents>)";

TEST_F(EgaisValueTree, ElementsBecomeRowsWithTheirNamesTextsAndAttributes) {
  const Value tree =
      чтениемногоуровневогофайлаxml_в_деревозначений_вар(Write(u"ticket.xml"_s, QString::fromUtf16(kTicket)));
  const Value top = tree.Get(u"строки").Call(u"получить", 0);
  EXPECT_EQ(tree.Get(u"строки").Call(u"количество").ToInt(), 1);
  EXPECT_EQ(top.Get(u"Наименование").ToText(), u"ns:Documents");
  EXPECT_TRUE(top.Get(u"Атрибуты").IsEmpty()) << "the document element's attributes are not kept";
  // A row keeps its name in three forms: tc:TicketDate, TC:TICKETDATE and TICKETDATE. Searching by
  // the last one finds an element whatever prefix the sender chose, but the text sought must be in
  // upper case.
  const Value date = найтивстроках_вар(tree.Get(u"строки"), u"TICKETDATE"_s, u"НаименованиеБезПеремВРег"_s);
  EXPECT_EQ(date.Get(u"Наименование").ToText(), u"tc:TicketDate");
  EXPECT_EQ(date.Get(u"НаименованиеВРег").ToText(), u"TC:TICKETDATE");
  EXPECT_EQ(date.Get(u"Значение").ToText(), u"2018-05-25T14:03:07");
  EXPECT_EQ(date.Get(u"родитель").Get(u"Наименование").ToText(), u"ns:Ticket");

  const Value result = найтивстроках_вар(tree.Get(u"строки"), u"RESULT"_s, u"НаименованиеБезПеремВРег"_s);
  // Attributes keep their prefix, as in tc:n, and their values stay texts, so the 2 is not turned
  // into a number.
  EXPECT_THAT(Items(result.Get(u"Атрибуты"), u"Имя"), ElementsAre(u"kind", u"tc:n"));
  EXPECT_THAT(Items(result.Get(u"Атрибуты"), u"ИмяВРег"), ElementsAre(u"KIND", u"TC:N"));
  EXPECT_THAT(Items(result.Get(u"Атрибуты"), u"Значение"), ElementsAre(u"first", u"2"));
  // An element without content still gets a row, so a search can tell an empty element from an
  // absent one.
  const Value empty = найтивстроках_вар(tree.Get(u"строки"), u"EMPTY"_s, u"НаименованиеБезПеремВРег"_s);
  EXPECT_EQ(GenString(empty.Get(u"Значение")), u"");
}

TEST_F(EgaisValueTree, ALevelIsSearchedBeforeTheSubtreesBelowIt) {
  const Value tree =
      чтениемногоуровневогофайлаxml_в_деревозначений_вар(Write(u"ticket.xml"_s, QString::fromUtf16(kTicket)));
  // Among the children of Ticket, the search compares TicketDate, Result and DocId before it goes
  // down into Result; it therefore finds outer, although inner comes earlier in the file.
  const Value found = найтивстроках_вар(tree.Get(u"строки"), u"DOCID"_s, u"НаименованиеБезПеремВРег"_s);
  EXPECT_EQ(found.Get(u"Значение").ToText(), u"outer");
  EXPECT_TRUE(найтивстроках_вар(tree.Get(u"строки"), u"NONE"_s, u"НаименованиеБезПеремВРег"_s).IsEmpty());

  const Value filter = NewObject(u"структура");
  filter.Call(u"вставить", u"НаименованиеБезПеремВРег"_s, u"DOCID"_s);
  // The search by a structure returns all matching rows, in the same order of levels: outer first,
  // then inner.
  EXPECT_THAT(Items(найтивстрокахпоструктуре_вар(tree.Get(u"строки"), filter)),
              ElementsAre(u"outer", u"inner"));
  // Inserting a key that the structure already has replaces its value, so the filter still holds
  // one condition. Without a match this search gives a collection of no rows, where the single
  // search gives an empty value.
  filter.Call(u"вставить", u"НаименованиеБезПеремВРег"_s, u"NONE"_s);
  const Value none = найтивстрокахпоструктуре_вар(tree.Get(u"строки"), filter);
  EXPECT_EQ(none.Call(u"количество").ToInt(), 0);
}

TEST_F(EgaisValueTree, XmlThatIsNotWellFormedRaises) {
  // The tree reader raises instead of returning a result frame, both for bad markup and for a
  // missing file. Procedures built on it have to turn that into their own codes, as the filter
  // does with 7 and the key fields with 24.
  EXPECT_THAT(RaisedText([&] {
                чтениемногоуровневогофайлаxml_в_деревозначений_вар(Write(u"bad.xml"_s, u"<a><b></a>"_s));
              }).toStdString(),
              testing::HasSubstr("Ошибка разбора XML"));
  EXPECT_THAT(RaisedText([&] {
                чтениемногоуровневогофайлаxml_в_деревозначений_вар(Exchange() + u"none.xml");
              }).toStdString(),
              testing::HasSubstr("Ошибка при открытии файла"));
}

using EgaisXmlValues = EgaisTest;

TEST_F(EgaisXmlValues, DatesOfXmlTexts) {
  // Fractions of a second and the zone are cut off, not converted: 14:03:07+03:00 stays 14:03:07.
  // A text that is no date, such as month 13, gives the first day of year 1 and does not raise.
  struct Case {
    QString text;
    DateTime date;
  } cases[] = {
      {u"2018-05-25T14:03:07.157"_s, DateTime::Make(2018, 5, 25, 14, 3, 7)},
      {u"2018-05-25T14:03:07+03:00"_s, DateTime::Make(2018, 5, 25, 14, 3, 7)},
      {u"2018-05-25T14:03:07.5"_s, DateTime::Make(2018, 5, 25, 14, 3, 7)},
      {u"2018-05-25"_s, DateTime::Make(2018, 5, 25)},
      {u""_s, DateTime::Make(1, 1, 1)},
      {u"abc"_s, DateTime::Make(1, 1, 1)},
      {u"2018-13-40"_s, DateTime::Make(1, 1, 1)},
  };
  // The loop takes a copy of each case because the procedure rewrites the text it is given; the
  // lines below show 2018-05-25T14:03:07 turned into 20180525140307. A caller that needs the
  // original text must keep its own copy.
  for (Case c : cases) EXPECT_EQ(егс_преобразоватьстрокувдату_дат(c.text), c.date) << c.text;
  QString cleaned = u"2018-05-25T14:03:07"_s;
  егс_преобразоватьстрокувдату_дат(cleaned);
  EXPECT_EQ(cleaned, u"20180525140307");

  // This form puts the day first, 25052018, unlike the year-first digits left in the cleaned text
  // above.
  EXPECT_EQ(егс_обработатьдату_стр(DateTime::Make(2018, 5, 25, 14, 3, 7)), u"25052018140307");
  EXPECT_EQ(егс_получитьдатувформатеxml_стр(DateTime::Make(2018, 5, 25, 14, 3, 7), true),
            u"2018-05-25T14:03:07");
  EXPECT_EQ(егс_получитьдатувформатеxml_стр(DateTime::Make(2018, 5, 25, 14, 3, 7), false), u"2018-05-25");
  EXPECT_EQ(получитьчисловформатеxml_стр(u"1,5"_s), u"1.5");
}

// The shipper's id lies two levels below Shipper, and Position stands twice; the filter and key
// field tests rely on both.
constexpr char16_t kWaybill[] =
    uR"(<?xml version="1.0" encoding="UTF-8"?>
<ns:Documents xmlns:ns="urn:ns" xmlns:wb="urn:wb" xmlns:oref="urn:oref">
<ns:Document><wb:WayBill_v4>
  <wb:Identity>WB-7</wb:Identity>
  <wb:Header><wb:NUMBER>T-15</wb:NUMBER><wb:Date>2018-05-20</wb:Date>
    <wb:Shipper><oref:UL><oref:ClientRegId>010000000435</oref:ClientRegId></oref:UL></wb:Shipper>
    <wb:WBRegId>TTN-1</wb:WBRegId>
  </wb:Header>
  <wb:Content><wb:Position/><wb:Position/></wb:Content>
</wb:WayBill_v4></ns:Document></ns:Documents>)";

TEST_F(EgaisXmlValues, AFilterPassesWhenEachConditionMatchesOnce) {
  const QString file = Write(u"waybill.xml"_s, QString::fromUtf16(kWaybill));
  // A key of the filter is the element's prefix and name joined without the colon, in upper case:
  // wb:WBRegId becomes WBWBREGID.
  const auto check = [&](std::initializer_list<std::pair<QString, QString>> conditions) {
    const Value filter = NewObject(u"структура");
    for (const auto& [key, value] : conditions) filter.Call(u"вставить", key, value);
    return егс_проверить_xml_файл_по_фильтру_вар(file, filter);
  };
  EXPECT_TRUE(Done(check({})));
  // Values are compared without regard to case or outer spaces, so "t-15 " matches T-15.
  EXPECT_TRUE(Done(check({{u"WBNUMBER"_s, u"t-15 "_s}})));
  EXPECT_TRUE(Done(check({{u"WBNUMBER"_s, u"T-15"_s}, {u"WBWBREGID"_s, u"TTN-1"_s}})));
  const Value other = check({{u"WBNUMBER"_s, u"T-16"_s}});
  EXPECT_FALSE(Done(other));
  EXPECT_EQ(Code(other), 36);
  EXPECT_EQ(Text(other), u"");
  EXPECT_EQ(Code(check({{u"WBREGID"_s, u"TTN-1"_s}})), 36) << "the prefix is part of the name";
  EXPECT_EQ(Code(check({{u"WBPOSITION"_s, u""_s}})), 36) << "an element that stands twice matches twice";
  // WBPOSITION is met twice and WBCONSIGNEE not at all, which makes two hits for two conditions. A
  // check of the total alone would pass this file, so hits must be counted for each key.
  EXPECT_EQ(Code(check({{u"WBPOSITION"_s, u""_s}, {u"WBCONSIGNEE"_s, u"030000000001"_s}})), 36)
      << "a key seen twice does not stand in for a key never seen";
  // A file that does not fit the filter is an ordinary outcome and leaves no log entry, while the
  // unreadable file below leaves one.
  EXPECT_THAT(Journal(), IsEmpty());

  const Value broken =
      егс_проверить_xml_файл_по_фильтру_вар(Write(u"bad.xml"_s, u"<a>"_s), NewObject(u"структура"));
  EXPECT_EQ(Code(broken), 7);
  EXPECT_EQ(Text(broken), u"Ошибка чтения файла \"" + Exchange() + u"bad.xml\"");
  ASSERT_EQ(Journal().size(), 1);
  EXPECT_TRUE(Journal()[0].startsWith(u"ЕГАИС:ОшибкаЧтенияXMLФайла: [7] Ошибка чтения файла"));
}

TEST_F(EgaisXmlValues, AnElementThatMatchesTwiceFailsTheFilter) {
  // The repeated element fails whether its copies are neighbours or stand apart. It fails also
  // when only one copy has the wanted value: N-1 followed by N-2 gives 36, as does a lone N-2.
  struct Case {
    const char16_t* header;
    int code;
  };
  const Case cases[] = {
      {u"<wb:NUMBER>N-1</wb:NUMBER>", 0},
      {u"<wb:NUMBER>N-1</wb:NUMBER><wb:NUMBER>N-1</wb:NUMBER>", 36},
      {u"<wb:NUMBER>N-1</wb:NUMBER><wb:Date>2018-05-20</wb:Date><wb:NUMBER>N-1</wb:NUMBER>", 36},
      {u"<wb:NUMBER>N-1</wb:NUMBER><wb:NUMBER>N-2</wb:NUMBER>", 36},
      {u"<wb:NUMBER>N-2</wb:NUMBER>", 36},
  };
  const Value filter = NewObject(u"структура");
  filter.Call(u"вставить", u"WBNUMBER"_s, u"N-1"_s);
  for (const Case& row : cases) {
    const QString file =
        Write(u"twice.xml"_s,
              uR"(<?xml version="1.0" encoding="UTF-8"?><wb:WayBill_v4 xmlns:wb="urn:wb">)"_s +
                  u"<wb:Header>" + QString::fromUtf16(row.header) + u"</wb:Header></wb:WayBill_v4>");
    EXPECT_EQ(Code(егс_проверить_xml_файл_по_фильтру_вар(file, filter)), row.code)
        << QString::fromUtf16(row.header).toStdString();
  }
}

TEST_F(EgaisXmlValues, KeyFieldsOfAWaybill) {
  const Value fields = егс_получитьзначенияключевыхполейфайлаxml_вар(
      Write(u"w.xml"_s, QString::fromUtf16(kWaybill)), u"ТТН"_s);
  EXPECT_TRUE(Done(fields));
  EXPECT_EQ(fields.Get(u"НомерТТН").ToText(), u"T-15");
  EXPECT_EQ(fields.Get(u"ДатаТТН").ToText(), u"2018-05-20");
  EXPECT_EQ(fields.Get(u"ClientID_Поставщика").ToText(), u"010000000435");
  EXPECT_EQ(fields.Get(u"КоличествоПозицийНоменклатуры").ToInt(), 2);
  EXPECT_EQ(fields.Get(u"Identity").ToText(), u"WB-7");

  // The replacement renames the opening and the closing tag alike, so the file stays well formed
  // and only the search for the id fails.
  QString without_shipper_id = QString::fromUtf16(kWaybill).replace(u"ClientRegId"_s, u"Other"_s);
  const Value missing =
      егс_получитьзначенияключевыхполейфайлаxml_вар(Write(u"w.xml"_s, without_shipper_id), u"ТТН"_s);
  EXPECT_EQ(Code(missing), 13);
  EXPECT_EQ(Text(missing), u"не найден узел CLIENTREGID подузла SHIPPER");
  // The count stays at -1 when the reading stops early, which differs from a waybill with no
  // positions.
  EXPECT_EQ(missing.Get(u"КоличествоПозицийНоменклатуры").ToInt(), -1);

  // The waybill written just before is read as another kind of document. Names are sought here
  // without their prefix, so wb:NUMBER does not pass for WBNUMBER, although the filter above uses
  // that very key for it.
  const Value certificate =
      егс_получитьзначенияключевыхполейфайлаxml_вар(Exchange() + u"w.xml", u"СправкаБ"_s);
  EXPECT_EQ(Code(certificate), 39);
  EXPECT_EQ(Text(certificate), u"не найден узел WBNUMBER");

  const Value unreadable =
      егс_получитьзначенияключевыхполейфайлаxml_вар(Write(u"bad.xml"_s, u"<a>"_s), u"ТТН"_s);
  EXPECT_EQ(Code(unreadable), 24);
  EXPECT_EQ(Text(unreadable), u"Ошибка разбора файла ТТН \"" + Exchange() +
                                  u"bad.xml\" : ошибка формирования дерева значений файла");
  // The three failures leave one entry each, and the successful reading leaves none.
  EXPECT_EQ(Journal().size(), 3);
}

}  // namespace
}  // namespace tillon::cashier
