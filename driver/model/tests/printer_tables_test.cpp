#include "driver/model/printer_tables.h"

#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

TFieldRec IntField(int32_t row, int32_t number, int64_t min = 0, int64_t max = 255) {
  return {.Table = 1,
          .Row = row,
          .Number = number,
          .Name = u"Поле"_s,
          .Size = 1,
          .FieldType = 0,
          .MinValue = min,
          .MaxValue = max};
}

TEST(PrinterTables, SettingAValueChecksNumbersAndTheirRange) {
  TPrinterTables tables;
  TPrinterTable& table =
      tables.Add({.Name = u"Тип и режим кассы"_s, .Number = 1, .RowCount = 1, .FieldCount = 1});
  TField& field = table.Fields().Add(IntField(1, 1));
  field.SetValue(u"300"_s);
  EXPECT_NO_THROW(table.SetFieldValue(field, u"300"_s)) << "the same text is not checked";
  EXPECT_EQ(RaisedText([&] { table.SetFieldValue(field, u"256"_s); }),
            u"Неверное значение поля \"Поле\" (256).\r\nДопустимые значения 0..255.");
  EXPECT_EQ(RaisedText([&] { table.SetFieldValue(field, u"12a"_s); }),
            u"Неверное значение поля \"Тип и режим кассы\"\r\n\"12a\" не является целым числом");
  EXPECT_EQ(field.Value(), u"300");
  table.SetFieldValue(field, u"255"_s);
  EXPECT_EQ(field.Value(), u"255");

  TField& text = table.Fields().Add({.Row = 1, .Number = 2, .Size = 40, .FieldType = 1});
  table.SetFieldValue(text, u"любой текст"_s);
  EXPECT_EQ(text.Value(), u"любой текст");
  EXPECT_EQ(text.MaxLen(), u"Максимальная длина: 40");
  EXPECT_EQ(field.MaxLen(), u"Размер, байт: 1");
  EXPECT_EQ(field.FieldTypeText(), u"Тип: число");
  EXPECT_EQ(text.FieldTypeText(), u"Тип: строка");
  EXPECT_EQ(field.Range(), u"Диапазон:0..255");
  EXPECT_EQ(text.Range(), u"");
  EXPECT_EQ(table.Fields().Find(2, 1), &text);
  EXPECT_EQ(table.Fields().IndexOf(text), 1);
}

TEST(PrinterTables, CopiesKeepIdentitiesAndNewItemsTakeTheNext) {
  TPrinterTables tables;
  TPrinterTable& first = tables.Add({.Name = u"A"_s, .Number = 1});
  for (int row = 1; row <= 3; ++row) {
    for (int number = 1; number <= 2; ++number) first.Fields().Add(IntField(row, number));
  }
  TPrinterTable& second = tables.Add({.Name = u"B"_s, .Number = 2});
  EXPECT_EQ(second.ID(), first.ID() + 1);
  TPrinterTable copy({});
  copy.Assign(first);
  EXPECT_EQ(copy.ID(), first.ID());
  ASSERT_EQ(copy.Fields().Count(), 6);
  EXPECT_EQ(copy.Fields().Items(5).ID(), first.Fields().Items(5).ID());
  EXPECT_NE(copy.Fields().ItemByID(first.Fields().Items(5).ID()), nullptr);

  second.Selected = false;
  EXPECT_TRUE(tables.HasSelected());
  EXPECT_EQ(tables.GetSelectedCount(), 1);
  EXPECT_EQ(tables.GetSelectedFieldCount(), 6) << "cells, not field definitions";
  EXPECT_EQ(tables.ItemByNumber(2), &second);
  EXPECT_EQ(tables.ItemByNumber(3), nullptr);
}

}  // namespace
}  // namespace tillon::driver
