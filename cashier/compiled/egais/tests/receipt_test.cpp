// EGAIS's receipt for an inventory act and its stamp ranges.
#include "cashier/compiled/egais/tests/outgoing_documents.h"

namespace tillon::cashier {
namespace {

// Parses one well-formed receipt, then six altered copies of it, through the same version-2
// parser. The fixture writes the XML to a file and passes its path, and the answer comes back as a
// structure holding a header and a table of positions, with a certificate table in each position
// and a range table below that. The first test walks this nesting down; the second removes or
// renames one node at a time and checks the error text. The two positions differ on purpose, since
// the cases rely on which identifiers are present.
constexpr char16_t kReceipt[] =
    uR"(<?xml version="1.0" encoding="UTF-8"?>
<ns:Documents xmlns:ns="urn:ns" xmlns:iab="urn:iab" xmlns:ce="urn:ce">
<ns:Owner><ns:FSRAR_ID>030000000001</ns:FSRAR_ID></ns:Owner>
<ns:Document><ns:ReplyChargeOn><iab:Header><iab:Identity>I-1</iab:Identity><iab:ActRegId>ACT-1</iab:ActRegId>
<iab:Number>7</iab:Number></iab:Header>
<iab:Content>
<iab:Position><iab:Identity>1</iab:Identity><iab:InformF1RegId>FA-1</iab:InformF1RegId><iab:InformF2>
<iab:InformF2Item><iab:Identity>1.1</iab:Identity><iab:F2RegId>FB-1</iab:F2RegId><iab:MarkInfo><ce:Type>PDF-417</ce:Type>
<ce:Ranges><ce:Range><ce:Identity>r1</ce:Identity><ce:Rank>100</ce:Rank><ce:Start>000000001</ce:Start><ce:Last>000000010</ce:Last></ce:Range></ce:Ranges></iab:MarkInfo></iab:InformF2Item>
<iab:InformF2Item><iab:Identity>1.2</iab:Identity><iab:F2RegId>FB-2</iab:F2RegId></iab:InformF2Item>
</iab:InformF2></iab:Position>
<iab:Position><iab:Identity>2</iab:Identity><iab:InformF1RegId>FA-2</iab:InformF1RegId><iab:InformF2>
<iab:InformF2Item><iab:Identity>2.1</iab:Identity><iab:F2RegId>FB-3</iab:F2RegId><iab:MarkInfo><ce:Type>DataMatrix</ce:Type>
<ce:Ranges><ce:Range><ce:Rank>200</ce:Rank><ce:Start>1</ce:Start><ce:Last>2</ce:Last></ce:Range></ce:Ranges></iab:MarkInfo></iab:InformF2Item>
</iab:InformF2></iab:Position>
</iab:Content></ns:ReplyChargeOn></ns:Document></ns:Documents>)";

class EgaisReceipt : public EgaisDocuments {};

TEST_F(EgaisReceipt, PositionsWithTheirCertificatesAndRanges) {
  const Value result = разобратьфайлквитанцииорегистрациипоактуинвентаризации_v2_вар(
      Write(u"r.xml"_s, QString::fromUtf16(kReceipt)));
  ASSERT_TRUE(Done(result)) << Text(result);
  EXPECT_EQ(result.Get(u"СтрШапка").Get(u"ИД_Акта_в_Системе").ToText(), u"ACT-1");
  EXPECT_EQ(result.Get(u"СтрШапка").Get(u"НомерАкта").ToText(), u"7");
  EXPECT_EQ(result.Get(u"СтрШапка").Get(u"FSRAR_ID").ToText(), u"030000000001");
  const Value content = result.Get(u"ТаблСодержимое");
  ASSERT_EQ(content.Call(u"количество").To<int32_t>(), 2);
  const Value forms = content.Call(u"получить", 0).Get(u"ТаблФормыБ");
  ASSERT_EQ(forms.Call(u"количество").To<int32_t>(), 2);
  const Value first = forms.Call(u"получить", 0);
  EXPECT_TRUE(first.Get(u"ЕстьИнформацияОМарках").ToBool());
  EXPECT_EQ(first.Get(u"ТипМарки").ToText(), u"PDF-417");
  // Range numbers are compared as text: 000000010 must keep its leading zeros, which a conversion
  // to a number would drop.
  const Value range = first.Get(u"ТаблДиапазоныМарок").Call(u"получить", 0);
  EXPECT_EQ(range.Get(u"КонечныйНомер").ToText(), u"000000010");
  // Certificate 1.2 has no MarkInfo, which is valid: the flag is false and the range table is an
  // empty value, so test the flag before asking for rows.
  EXPECT_FALSE(forms.Call(u"получить", 1).Get(u"ЕстьИнформацияОМарках").ToBool());
  EXPECT_TRUE(forms.Call(u"получить", 1).Get(u"ТаблДиапазоныМарок").IsEmpty());
  EXPECT_EQ(content.Call(u"получить", 1).Get(u"ТаблФормыБ").Call(u"получить", 0).Get(u"ТипМарки").ToText(),
            u"DataMatrix");
}

// In the first case the range of 2.1 has no Identity, so the message names the certificate alone;
// in the second the range is r1 and the message adds it.
TEST_F(EgaisReceipt, TheFirstMissingNodeStopsTheParse) {
  const struct {
    QString from, to, text;
  } cases[] = {
      {u"<ce:Start>1</ce:Start>"_s, u""_s,
       u" для позиции раздела \"Б\" с идентификатором 2.1 не найден узел \"START\" (начальный номер диапазона марок)"_s},
      {u"<ce:Start>000000001</ce:Start>"_s, u""_s,
       u" для позиции раздела \"Б\" с идентификатором 1.1 для строки раздела справки \"Б\" r1 не найден узел \"START\" "
       u"(начальный номер диапазона марок)"_s},
      {u"<iab:F2RegId>FB-2</iab:F2RegId>"_s, u""_s,
       u" для позиции раздела \"Б\" с идентификатором 1.2 не найден узел \"F2REGID\""_s},
      {u"<iab:InformF1RegId>FA-2</iab:InformF1RegId>"_s, u""_s, u"не найден узел \"INFORMF1REGID\""_s},
      {u"<ce:Type>PDF-417</ce:Type>"_s, u""_s,
       u" для позиции раздела \"Б\" с идентификатором 1.1 не найден узел \"TYPE\" (тип марки)"_s},
      {u"iab:Header"_s, u"iab:Other"_s, u"не найден узел \"HEADER\""_s},
  };
  for (const auto& c : cases) {
    // The replacement hits every match, so iab:Header changes in both its opening and closing tag
    // and the XML stays well-formed; the failure then comes from the missing node, not from broken
    // markup.
    const QString file = Write(u"r.xml"_s, QString::fromUtf16(kReceipt).replace(c.from, c.to));
    const Value result = разобратьфайлквитанцииорегистрациипоактуинвентаризации_v2_вар(file);
    EXPECT_FALSE(Done(result)) << c.from;
    // All six cases share code 39, so the text alone tells which node was missing.
    EXPECT_EQ(Code(result), 39) << c.from;
    EXPECT_EQ(Text(result), u"Ошибка разбора файла \"" + file + u"\": " + c.text);
    // No partial table is returned: losing FA-2 in the second position also discards the first
    // position, which was complete.
    EXPECT_TRUE(result.Get(u"ТаблСодержимое").IsEmpty());
  }
}

}  // namespace
}  // namespace tillon::cashier
