// Mettler Toledo label scales: the transfer library's files in the client's folder, and the
// autonomous goods file.
#include "cashier/compiled/devices/scales_upload/tests/scales_fixture.h"

namespace tillon::cashier {
namespace {

using scales_stand::LabelScale;
using scales_stand::ToledoDriver;
using testing::ElementsAre;

// Joins the code under test to one simulated scale. The driver keeps its files under bin/ in the
// test folder, and the stand's program_folder names the same place, so what the upload writes is
// what the driver reads. The goods file of an autonomous scale lies outside bin/, as toledo.txt.
class Toledo : public ScalesUploadTest {
 protected:
  Toledo() {
    // This stand takes the place of the base one, which names no program folder and marks its
    // session as Linux.
    stand_ = onec::Stand::FromJson(QByteArray(R"({"metadata": {"name": "Касса", "version": "5.1.7.19"},
                                                  "program_folder": ")") +
                                   Path(u"bin"_s).toUtf8() + "\"}");
    // The base constructor has already connected the stand just replaced, so the connection has to
    // be set again.
    SetConnection(Value(stand_->Connection()));
    driver_->AddScale(scale_);
  }
  // Two values are awkward on purpose. The address has a leading space that must be gone from
  // Scaleaddress.ini, and the separator is a single space, for which the goods file is expected to
  // use a comma.
  Value Settings(bool autonomous, const Value& number = Value(7)) {
    return Structure({{u"Наименование"_s, u"Весы 7"_s},
                      {u"РаботатьАвтономно"_s, autonomous},
                      {u"ЛогическийНомер"_s, number},
                      {u"Разделитель"_s, u" "_s},
                      {u"IPАдрес"_s, u" 10.0.0.7"_s},
                      {u"Порт"_s, 3001},
                      {u"ПутьФайлаТоваров"_s, Path(u"toledo.txt"_s)}});
  }
  // With upload false the same method clears the scale instead of loading it. error_ keeps its
  // text between calls, so a test that runs twice sees the latest message.
  bool Run(const Value& settings, const Value& data, bool upload) {
    return рэв_загрузкаочисткавесовметротоледо(Object(driver_), settings, data, upload, error_);
  }

  std::shared_ptr<LabelScale> scale_ = std::make_shared<LabelScale>(u"10.0.0.7"_s);
  std::shared_ptr<ToledoDriver> driver_ = std::make_shared<ToledoDriver>(Path(u"bin/"_s));
  QString error_;
};

TEST_F(Toledo, TheLibraryGetsItsFilesAndCarriesTheGoodsToTheScale) {
  const Value goods = GoodsTable({{.код = 2001, .plu = 42, .наименование = u"Сыр ламбер"_s, .цена = 7.5_cur},
                                  {.код = 2002, .plu = 43, .цена = Currency()}});
  ASSERT_TRUE(Run(Settings(false), Data(goods), true)) << error_;
  EXPECT_EQ(error_, u"");
  EXPECT_EQ(AnsiText(Path(u"bin/Scaleaddress.ini"_s)),
            u"[CONFIG]\r\nMEDIA=1\r\nCOMPORT=1\r\n[7]\r\nNAME=Весы 7\r\nIP=10.0.0.7\r\nPORT=3001\r\n");
  // This file is compared in the OEM code page, while Scaleaddress.ini above is read as ANSI.
  EXPECT_EQ(Bytes(Path(u"bin/Transscale.ini"_s)), ToOem(u"trf7.out\r\n7\r\n"));
  // The fields have no separators, so each is padded to its width: PLU 42 becomes 000042, code
  // 2001 takes 13 digits, the 10-character name gets 20 blanks and is followed by 30 more, and the
  // price 7.50 goes in hundredths as 00000750.
  const QString line = u"0002070000000100" + u"000042"_s + u"0000000002001" + u"Сыр ламбер" +
                       QString(20, u' ') + QString(30, u' ') + u" " + u"00000750" + u"0000000" +
                       u"00000000000" + u"0001" + u"0000" + u"000000000";
  // The widths add up to 16+6+13+60+1+8+7+11+4+4+9 = 139. Checking this first tells a mistake in
  // the expected line from one in the upload.
  ASSERT_EQ(line.size(), 139);
  EXPECT_EQ(Bytes(Path(u"bin/trf7.out"_s)), ToOem(line + u"\r\n")) << "the goods of price 0 stay out";
  ASSERT_EQ(driver_->Transfers().size(), 2u) << "the test record, then the goods";
  EXPECT_THAT(driver_->Transfers()[0], ElementsAre(u"0002040003000001000"));
  // The price has made the round trip: 7.5 became 00000750 in the file and is 7.5 again on the
  // scale.
  EXPECT_EQ(scale_->plus.at(42).at(u"price"_s), 7.5_cur);
  EXPECT_EQ(scale_->plus.at(42).at(u"code"_s), 2001);
  EXPECT_FALSE(scale_->plus.contains(43));
  EXPECT_FALSE(driver_->Loaded());

  // Clearing needs no goods table: Data(Value()) leaves the key out. The command file then holds
  // the single command D:A in place of goods.
  EXPECT_TRUE(Run(Settings(false), Data(Value()), false)) << error_;
  EXPECT_TRUE(scale_->plus.empty());
  EXPECT_EQ(Bytes(Path(u"bin/trf7.out"_s)), ToOem(u"D:A\r\n"));
}

TEST_F(Toledo, AFailedTransferIsFoundInTheLogAndNeverTakenForLoaded) {
  scale_->reachable = false;
  // The braces give one row of defaults (code 1, PLU 1, price 100), which would load if the scale
  // answered.
  EXPECT_FALSE(Run(Settings(false), Data(GoodsTable({{}})), true));
  EXPECT_EQ(error_, u"Ошибка анализа лога весов Mettler Toledo");
  EXPECT_EQ(AnsiText(Path(u"bin/log.txt"_s)), u"07 10.0.0.7 Ошибка: нет связи с весами 10.0.0.7\r\n");
  EXPECT_FALSE(driver_->Loaded()) << "a failure after loading unloads the library";

  // Number 123 has three digits. The scale is still out of reach, yet the message is about the
  // length and not about the log.
  EXPECT_FALSE(Run(Settings(false, Value(123)), Data(GoodsTable({{}})), true));
  EXPECT_EQ(error_, u"Длина логического номера для данных весов должна быть не больше двух");
  scale_->reachable = true;
  // The only row has price 0 and is left out, so there is nothing to send although the scale
  // answers again.
  EXPECT_FALSE(Run(Settings(false), Data(GoodsTable({{.цена = Currency()}})), true));
  EXPECT_EQ(error_, u"Весы: Весы 7, номер: 7 - нет товаров для загрузки");
  // An empty file is meant here, not a missing one, for which Bytes would return its marker text.
  EXPECT_EQ(Bytes(Path(u"bin/trf7.out"_s)), QByteArray());

  // The wrapper replaces single driver methods by their lower-case names and leaves the rest to
  // the real driver.
  const auto no_library = std::make_shared<onec::Overrides>(Object(driver_));
  no_library->Add(u"loaddll"_s, [](Args) -> Variant { throw Error(u"Нет файла"_s); });
  EXPECT_FALSE(рэв_загрузкаочисткавесовметротоледо(Value(Variant(ObjectPtr(no_library))), Settings(false),
                                                   Data(GoodsTable({{}})), true, error_));
  EXPECT_EQ(
      error_,
      u"Весы: Весы 7, номер: 7 - невозможно загрузить библиотеки весов: TransferEth.dll, код ошибки: -1");
}

// The result and the error text are independent here: the upload returns true and still fills
// error_. A caller that took any text for a failure would report loaded goods as not loaded.
TEST_F(Toledo, ALibraryThatWillNotUnloadIsReportedButTheGoodsStayLoaded) {
  const auto stuck = std::make_shared<onec::Overrides>(Object(driver_));
  stuck->Add(u"unloaddll"_s, [](Args) -> Variant { throw Error(u"Библиотека занята"_s); });
  EXPECT_TRUE(рэв_загрузкаочисткавесовметротоледо(Value(Variant(ObjectPtr(stuck))), Settings(false),
                                                  Data(GoodsTable({{.plu = 5}})), true, error_));
  EXPECT_EQ(
      error_,
      u"Весы: Весы 7, номер: 7 - невозможно выгрузить библиотеки весов: TransferEth.dll, код ошибки: 0");
  EXPECT_TRUE(scale_->plus.contains(5));
}

// In the separated form the comma ends a field, so the comma in the name is written as a dot.
// Numbers are padded on the left: PLU 42 to six characters, 7.50 to seven, 12 days to three. The 1
// after the wide zero marks piece goods; weighed goods have 0 there.
TEST_F(Toledo, AutonomousGoodsFileReadsAsTheLoadersFixedFields) {
  const Value goods = GoodsTable({{.код = 2001,
                                   .plu = 42,
                                   .наименование = u"Сыр, ламбер"_s,
                                   .цена = 7.5_cur,
                                   .срокхранения = 12,
                                   .весовойтовар = false}});
  ASSERT_TRUE(Run(Settings(true), Data(goods), true)) << error_;
  EXPECT_EQ(AnsiText(Path(u"toledo.txt"_s)),
            u"    42,0000000002001, 0,   7.50, 0,  0,0,  0, 12,       0,1,0,0,Сыр. ламбер,\r\n");
  // A second scale reads the file, so its values can come only from the file and not from an
  // earlier transfer.
  LabelScale scale(u"10.0.0.8"_s);
  scales_stand::LoadToledoFile(scale, Path(u"toledo.txt"_s), u","_s);
  EXPECT_EQ(scale.plus.at(42).at(u"price"_s), 7.5_cur);
  EXPECT_EQ(scale.plus.at(42).at(u"shelf"_s), 12);

  // Clearing a scale that works on its own is refused, after its goods file is emptied.
  EXPECT_FALSE(Run(Settings(true), Data(Value()), false));
  EXPECT_EQ(error_, u"Весы работают автономно");
  ASSERT_TRUE(QFile::exists(Path(u"toledo.txt"_s)));
  EXPECT_EQ(Bytes(Path(u"toledo.txt"_s)), QByteArray());
  // A goods file that cannot be written is said so, before the refusal.
  Value settings = Settings(true);
  // The fixture creates only the top folder, so the folder in this path does not exist and the
  // write fails.
  settings.Call(u"Вставить", u"ПутьФайлаТоваров"_s, Path(u"нет/toledo.txt"_s));
  EXPECT_FALSE(Run(settings, Data(Value()), false));
  EXPECT_EQ(error_, u"Невозможно записать файл для весов \"Весы 7\", проверьте путь и доступ к файлу.");
}

// In the separated form a width only pads, because the separator ends the field. In the library's
// record a seventh PLU digit would shift each field after it, so there the whole upload is
// refused.
TEST_F(Toledo, NumbersAreNeverCutToTheirFields) {
  // The separated form writes a number wider than its field whole.
  const Value goods =
      GoodsTable({{.код = 1, .plu = 123456, .наименование = u"Окорок\rкопчёный"_s, .цена = 10_cur},
                  {.код = 2, .plu = 1234567, .наименование = u"Окорок"_s, .цена = 12345.67_cur}});
  ASSERT_TRUE(Run(Settings(true), Data(goods), true)) << error_;
  LabelScale scale(u"10.0.0.8"_s);
  scales_stand::LoadToledoFile(scale, Path(u"toledo.txt"_s), u","_s);
  ASSERT_EQ(scale.plus.size(), 2u);
  EXPECT_EQ(scale.plus.at(123456).at(u"price"_s), 10_cur);
  // The carriage return would have broken the record in two; it is written as a space.
  EXPECT_EQ(scale.plus.at(123456).at(u"name1"_s), u"Окорок копчёный"_s);
  EXPECT_EQ(scale.plus.at(1234567).at(u"price"_s), 12345.67_cur);

  // The library's fixed fields cannot hold it: the upload is refused and the library unloaded.
  EXPECT_FALSE(Run(Settings(false), Data(goods), true));
  EXPECT_EQ(
      error_,
      u"Весы: Весы 7, номер: 7 - у товара \"Окорок\" PLU 1234567 не помещается в поле весов из 6 знаков. "
      u"Загрузка не производится");
  // The first row, PLU 123456, fits its six digits, but one row that does not fit keeps back the
  // whole table.
  EXPECT_TRUE(scale_->plus.empty());
  EXPECT_EQ(driver_->Transfers().size(), 1u) << "the test record only";
  EXPECT_FALSE(driver_->Loaded());
  // In hundredths the price is 123456789, nine digits for a field of eight. The largest price that
  // fits is 999999.99.
  const Value price = GoodsTable({{.plu = 1, .цена = 1234567.89_cur}});
  EXPECT_FALSE(Run(Settings(false), Data(price), true));
  EXPECT_EQ(
      error_,
      u"Весы: Весы 7, номер: 7 - у товара \"Товар\" цена 123456789 не помещается в поле весов из 8 знаков. "
      u"Загрузка не производится");
}

TEST_F(Toledo, ATestRecordThatCannotBeWrittenStopsTheUpload) {
  // The disk takes the empty command file, then refuses the test record.
  const auto global = std::make_shared<onec::Overrides>(stand_->Global());
  global->Add(u"NewObject"_s, [this](Args a) -> Variant {
    // The object is made by the stand's own global context. Calling the wrapper here would come
    // back into this same function without end.
    const Variant made = stand_->Global().Call(u"NewObject", a[0]);
    if (a[0].ToText().toLower() != u"текстовыйдокумент") return made;
    const auto document = std::make_shared<onec::Overrides>(made);
    // made is captured by value because the document is written after this function has returned.
    document->Add(u"записать"_s, [made](Args w) -> Variant {
      if (made.Call(u"количествострок").ToInt() > 0 &&
          made.Call(u"получитьстроку", 1).ToText() == u"0002040003000001000")
        throw Error(u"Нет места на диске"_s);
      return made.Call(u"записать", w[0], w[1]);
    });
    return Variant(ObjectPtr(document));
  });
  SetConnection(Value(ObjectPtr(std::make_shared<onec::ConnectionTo>(ObjectPtr(global)))));
  EXPECT_FALSE(Run(Settings(false), Data(GoodsTable({{.plu = 5}})), true));
  EXPECT_EQ(error_, u"Невозможно записать файл для весов \"Весы 7\", проверьте путь и доступ к файлу.");
  // The record never reached the disk, so the driver must not have been asked to send anything,
  // and the library is still unloaded.
  EXPECT_TRUE(driver_->Transfers().empty());
  EXPECT_FALSE(scale_->plus.contains(5));
  EXPECT_FALSE(driver_->Loaded());
}

}  // namespace
}  // namespace tillon::cashier
