// Digi and Bizerba goods files, and the Digi loader's log.
#include "cashier/compiled/devices/scales_upload/tests/scales_fixture.h"
#include "platform/io/process.h"

namespace tillon::cashier {
namespace {

using scales_stand::DigiLoader;
using scales_stand::LabelScale;
using testing::Contains;

// The upload writes a goods file named after the scale's address, DigiLoader takes it during a
// pause and adds a record to sclogo.csv, and the upload looks there for its own scale and file. No
// driver object takes part, so Upload passes an empty Value in its place.
class Digi : public ScalesUploadTest {
 protected:
  Digi() { QDir().mkpath(Path(u"digi"_s)); }

  // A barcode is the prefix without its blanks followed by the code, padded with zeros to four
  // digits. The goods path is a pattern: the last part of the address goes in as three digits, so
  // sm.txt becomes sm034.txt for 10.1.2.34.
  Value Settings(const QString& address = u"10.1.2.34"_s, bool keep_waiting = false) {
    return Structure({{u"Наименование"_s, u"Весы 5"_s},
                      {u"ВремяОжидания"_s, 2},
                      {u"ОжиданиеЗагрузки"_s, keep_waiting},
                      {u"ВесовыеШтрихкодыЧислоЗнаковКода"_s, 4},
                      {u"ВесовыеШтрихкодыКод"_s, u" 22 "_s},
                      {u"ПутьФайлаТоваров"_s, Path(u"digi/sm.txt"_s)},
                      {u"IPАдрес"_s, address},
                      {u"ПутьКЛогФайлу"_s, Path(u"digi/"_s)}});
  }
  bool Upload(const Value& settings, const Value& data) {
    return рэв_загрузкавесовdigi_бул(Value(), settings, data, error_);
  }
  void LoaderRunsOnPause() {
    // Unlike the Aclas hook this one has no counter: the loader runs on every pause for as long as
    // the stand lives.
    stand_->AddWaitHook([this](int) { loader_.Run(); });
  }

  std::shared_ptr<LabelScale> scale_ = std::make_shared<LabelScale>(u"10.1.2.34"_s);
  DigiLoader loader_{Path(u"digi/sm.txt"_s), Path(u"digi/sclogo.csv"_s)};
  QString error_;
};

TEST_F(Digi, TheFileNamedByTheAddressIsLoadedAndTheLogSaysSo) {
  loader_.AddScale(scale_);
  const auto other = std::make_shared<LabelScale>(u"10.1.2.35"_s);
  // The loader will log a refusal for this scale, which puts a failure into the same log as our
  // success.
  other->reachable = false;
  loader_.AddScale(other);
  LoaderRunsOnPause();
  // A file of the other scale waits too; its refusal in the log must not be taken for ours.
  ReplaceFile(Path(u"digi/sm035.txt"_s), ToAnsi(u"A;1;220001;1,00;0;0;;Х\r\n"));
  // The semicolon in the name is also the file's field separator, so it has to be replaced before
  // writing.
  const Value goods = GoodsTable({{.код = 123,
                                   .plu = 9,
                                   .наименование = u"Печенье; овсяное"_s,
                                   .цена = 12.5_cur,
                                   .срокхранения = 20,
                                   .весовойтовар = false},
                                  {.код = 123456, .plu = 10}});
  stand_->AddWaitHook([this](int) {
    // The loader removes a file it has taken; one still lying here would mean that the log says
    // nothing about this upload yet.
    EXPECT_FALSE(QFile::exists(Path(u"digi/sm034.txt"_s))) << "taken by then";
    // A later record of a file of that name from another address must not count.
    ReplaceFile(Path(u"digi/sclogo.csv"_s),
                Bytes(Path(u"digi/sclogo.csv"_s)) +
                    ToAnsi(u"05.03.24,10:00:01,10.1.2.99,3," + Path(u"digi/sm034.txt"_s) + u"\r\n"));
  });
  ASSERT_TRUE(Upload(Settings(), Data(goods))) << error_;
  const auto& biscuits = scale_->plus.at(9);
  // Prefix 22 and code 123 padded to 0123.
  EXPECT_EQ(biscuits.at(u"barcode"_s), u"220123"_s);
  EXPECT_EQ(biscuits.at(u"price"_s), 12.5_cur);
  EXPECT_EQ(biscuits.at(u"kind"_s), 1);
  EXPECT_EQ(biscuits.at(u"shelf"_s), 20);
  EXPECT_EQ(biscuits.at(u"name"_s), u"Печенье, овсяное"_s);
  EXPECT_EQ(scale_->plus.at(10).at(u"barcode"_s), u"22123456"_s) << "a longer code stays whole";
  // Shows that the other scale's refusal really was in the log, so the success above was not for
  // want of a failing record.
  EXPECT_THAT(AnsiText(Path(u"digi/sclogo.csv"_s)).split(u"\r\n"_s),
              Contains(u"05.03.24,10:00:00,10.1.2.35,2," + Path(u"digi/sm035.txt"_s)));
}

TEST_F(Digi, TheLoadersRefusalIsAFailureAndSilenceIsAskedAbout) {
  scale_->reachable = false;
  loader_.AddScale(scale_);
  LoaderRunsOnPause();
  EXPECT_FALSE(Upload(Settings(), Data(GoodsTable({{}}))));
  EXPECT_EQ(
      error_,
      u"Ошибка при загрузке весов: Не прошел ping устройства, устройство Не является весами (Не открыт нужный "
      u"порт)");
  // The file is named here without its folder, and the record is still recognised as this
  // upload's.
  ReplaceFile(Path(u"digi/sclogo.csv"_s), ToAnsi(u"05.03.24,10:00:09,10.1.2.34,12,sm034.txt\r\n"));
  // The new stand has no pause hook, so the loader does not run again and the log stays as
  // written. SetConnection must follow, or the upload would go on using the old stand.
  stand_ = onec::Stand::FromJson(R"({"metadata": {"name": "Касса", "version": "5.1.7.19"}})");
  SetConnection(Value(stand_->Connection()));
  EXPECT_FALSE(Upload(Settings(), Data(GoodsTable({{}}))));
  // A status number without a known text leaves the part after the colon empty, where the Aclas
  // upload quotes the log instead.
  EXPECT_EQ(error_, u"Ошибка при загрузке весов: ");

  stand_->AnswerNext(u"Нет"_s);
  EXPECT_FALSE(Upload(Settings(u"10.1.2.36"_s, true), Data(GoodsTable({{}}))));
  EXPECT_THAT(
      stand_->Messages(),
      Contains(
          u"Вопрос: В лог-файле пока нет информации о загрузке весов Весы 5. Продолжить проверку загрузки?"));
  // No loader took the file, so it can be read as written: code 1 gives barcode 220001, and the
  // price has two decimals after a comma.
  EXPECT_EQ(Bytes(Path(u"digi/sm036.txt"_s)), ToAnsi(u"A;1;220001;100,00;0;0;;Товар\r\n"));
  // An empty goods table is a failure, while a missing one counts as success.
  EXPECT_FALSE(Upload(Settings(), Data(GoodsTable({}))));
  EXPECT_EQ(error_, u"Нет товаров для добавления");
}

TEST_F(Digi, ARecordWhoseStatusReadsAsNoNumberIsNoLoadedScale) {
  // A lenient conversion to a number would turn each of these into 0, which is the status of a
  // loaded scale. "0x" is the closest case, as it begins with a valid zero.
  for (const QString& status : {u""_s, u" "_s, u"ok"_s, u"0x"_s}) {
    ReplaceFile(Path(u"digi/sclogo.csv"_s),
                ToAnsi(u"05.03.24,10:00:09,10.1.2.34," + status + u",sm034.txt\r\n"));
    error_.clear();
    EXPECT_FALSE(Upload(Settings(), Data(GoodsTable({{}})))) << "status \"" << status.toStdString() << '"';
    EXPECT_EQ(error_, u"В лог-файле весов Весы 5 не прочитан результат загрузки: \"" + status + u'"');
  }
  // Blanks around a real number do no harm: " 0 " still reads as 0.
  ReplaceFile(Path(u"digi/sclogo.csv"_s), ToAnsi(u"05.03.24,10:00:09,10.1.2.34, 0 ,sm034.txt\r\n"));
  EXPECT_TRUE(Upload(Settings(), Data(GoodsTable({{}})))) << error_;
}

TEST_F(Digi, AnUnwritableFileCanBeTriedAgainOrGivenUp) {
  // A folder in the file's place makes writing fail for any account, root included, which file
  // permissions would not.
  QDir().mkpath(Path(u"digi/sm034.txt"_s));
  const QString file = Path(u"digi/sm034.txt"_s);
  const QString cannot =
      u"Невозможно записать файл " + file + u" для весов Весы 5, проверьте путь и доступ к файлу." + file;
  EXPECT_FALSE(Upload(Settings(), Data(GoodsTable({{}}))));
  EXPECT_EQ(error_, cannot);
  // A marker text: when the cashier is asked, the reason is shown in the question and error_ must
  // keep what it held.
  error_ = u"прежний"_s;
  stand_->AnswerNext(u"Да"_s);
  stand_->AnswerNext(u"Нет"_s);
  EXPECT_FALSE(Upload(Settings(u"10.1.2.34"_s, true), Data(GoodsTable({{}}))));
  EXPECT_EQ(error_, u"прежний");
  // Each failed attempt asks once: yes leads to a second attempt, no ends the upload.
  EXPECT_EQ(stand_->Messages().count(u"Вопрос: " + cannot + u"Попробовать записать файл ещё раз?"), 2);
}

// A log that another account could have made says nothing: with status 0 for the scale in it, the
// upload fails all the same and says why. Run as root, which hands the folder or the file to another
// account.
TEST_F(Digi, ALogThatAnotherAccountCouldHaveWrittenIsNotTaken) {
  const auto run = [](const QString& program, const QStringList& arguments) {
    return RunProcess(program, arguments).exit_code;
  };
  ASSERT_TRUE(RunsAsRoot()) << "handing a folder or a file to another account takes root";
  struct Case {
    // One way to spoil a log that was good a moment before. arrange is handed the folder after a
    // successful upload, and refusal has %1 where the folder's path goes.
    const char* name;
    std::function<void(const QString& folder)> arrange;
    QString refusal;  // of the folder ("Каталог") or the file ("Файл")
  };
  // Numeric user and group, so that no such account has to exist on the machine.
  const QString other = u"4321:4321"_s;
  const Case cases[] = {
      {"folder of another account",
       [&](const QString& folder) {
         // The log file itself stays the till's own; the folder's owner is enough for refusal,
         // since he can put another file in its place.
         run(u"chown"_s, {other, folder});
       },
       u"Каталог \"%1\" принадлежит другой учётной записи (uid 4321)"_s},
      // (A sticky one lets nobody move or remove the till's own file, and is taken.)
      {"folder all may write",
       [&](const QString& folder) {
         // Write access to a folder without the sticky bit allows anyone to rename or delete the
         // files in it, whoever owns them.
         run(u"chmod"_s, {u"777"_s, folder});
       },
       u"Каталог \"%1\" открыт для записи всем учётным записям"_s},
      {"file of another account",
       [&](const QString& folder) {
         run(u"chown"_s, {other, folder + u"/sclogo.csv"});
       },
       u"Файл \"%1/sclogo.csv\" принадлежит другой учётной записи (uid 4321)"_s},
      {"file all may write",
       [&](const QString& folder) {
         run(u"chmod"_s, {u"666"_s, folder + u"/sclogo.csv"});
       },
       u"Файл \"%1/sclogo.csv\" открыт для записи всем учётным записям"_s},
      {"file another group may write",
       [&](const QString& folder) {
         // Both steps are needed: group write access is refused only when the group is not the
         // till's own, as the last block of this test shows.
         run(u"chgrp"_s, {u"4321"_s, folder + u"/sclogo.csv"});
         run(u"chmod"_s, {u"664"_s, folder + u"/sclogo.csv"});
       },
       u"Файл \"%1/sclogo.csv\" открыт для записи группе другой учётной записи (gid 4321)"_s},
      {"folder another group may write",
       [&](const QString& folder) {
         run(u"chgrp"_s, {u"4321"_s, folder});
         run(u"chmod"_s, {u"775"_s, folder});
       },
       u"Каталог \"%1\" открыт для записи группе другой учётной записи (gid 4321)"_s},
      {"file a link to the till's own log",
       [&](const QString& folder) {
         // Content and owner stay the till's own, so the link alone is the reason for refusal.
         RenameFile(folder + u"/sclogo.csv", Path(u"own.csv"_s));
         run(u"ln"_s, {u"-s"_s, Path(u"own.csv"_s), folder + u"/sclogo.csv"});
       },
       u"Файл \"%1/sclogo.csv\" является ссылкой"_s},
      {"folder a link to another account's",
       [&](const QString& folder) {
         // A link to a folder is followed: the refusal names the link's path but the owner of the
         // folder it leads to. A link in place of the file is refused for being a link.
         RenameFile(folder, folder + u"_theirs");
         run(u"chown"_s, {u"-R"_s, other, folder + u"_theirs"});
         run(u"ln"_s, {u"-s"_s, folder + u"_theirs", folder});
       },
       u"Каталог \"%1\" принадлежит другой учётной записи (uid 4321)"_s},
  };
  int number = 0;
  for (const Case& row : cases) {
    // A new folder for each row, so that the owner and mode set by one do not carry over to the
    // next.
    const QString folder = Path(u"log%1"_s.arg(++number));
    MakeFolders(folder);
    // The mode is set outright, because the umask of whoever runs the test could otherwise open
    // the folder to a group.
    ASSERT_EQ(run(u"chmod"_s, {u"755"_s, folder}), 0);
    // Written as of an hour on, so that no upload's start lies after it.
    const QString moment = (Now() + std::chrono::hours(1)).Format(u"dd.mm.yy,hh:nn:ss");
    ReplaceFile(folder + u"/sclogo.csv", ToAnsi(moment + u",10.1.2.34,0,sm034.txt\r\n"));
    ASSERT_EQ(run(u"chmod"_s, {u"644"_s, folder + u"/sclogo.csv"}), 0);
    const Value settings = Settings();
    settings.Set(u"ПутьКЛогФайлу", folder);
    error_.clear();
    // The same folder and log are accepted before the change, so the refusal below can come only
    // from arrange.
    ASSERT_TRUE(Upload(settings, Data(GoodsTable({{}})))) << row.name << ": " << error_.toStdString();
    row.arrange(folder);
    error_.clear();
    EXPECT_FALSE(Upload(settings, Data(GoodsTable({{}})))) << row.name;
    EXPECT_EQ(error_, u"Лог-файл весов не принят: " + row.refusal.arg(folder)) << row.name;
  }
  // The till's own group may write the loader's log: a loader under the till's account with the
  // usual umask of 002 leaves it so.
  const QString folder = Path(u"log_own_group"_s);
  MakeFolders(folder);
  ReplaceFile(folder + u"/sclogo.csv", ToAnsi((Now() + std::chrono::hours(1)).Format(u"dd.mm.yy,hh:nn:ss") +
                                              u",10.1.2.34,0,sm034.txt\r\n"));
  ASSERT_EQ(run(u"chmod"_s, {u"775"_s, folder}), 0);
  // The modes are those of the two refused group cases, 775 and 664; the group is the only
  // difference.
  ASSERT_EQ(run(u"chmod"_s, {u"664"_s, folder + u"/sclogo.csv"}), 0);
  const Value settings = Settings();
  settings.Set(u"ПутьКЛогФайлу", folder);
  error_.clear();
  EXPECT_TRUE(Upload(settings, Data(GoodsTable({{}})))) << error_.toStdString();
}

TEST_F(Digi, WithoutALogFolderTheDefaultOneIsUsedAndNamed) {
  const Value settings = Settings();
  settings.Set(u"ПутьКЛогФайлу", QString());
  EXPECT_FALSE(Upload(settings, Data(GoodsTable({{}}))));
  // An empty path leads to a default folder. The upload therefore fails for want of a log there,
  // where Aclas without a path reports success.
  EXPECT_EQ(error_, u"Файл загрузки товаров \"/tmp/SCALEUPLOAD/sclogo.csv\" Не прочитан.");
  // With no goods table the missing log does not matter.
  EXPECT_TRUE(Upload(settings, Data(Value())));
}

// One exchange by file only: the upload writes it, LoadBizerbaFile reads it back, and there is
// neither a log nor a driver. The bytes are checked as well as the loaded scale, since a reader
// sharing a mistake with the writer would hide it.
TEST_F(ScalesUploadTest, BizerbaWritesNineFieldsThatItsLoaderReads) {
  const Value settings = Structure({{u"Наименование"_s, u"Весы 6"_s},
                                    {u"Разделитель"_s, u"|"_s},
                                    {u"ЛогическийНомер"_s, 3},
                                    {u"ПутьФайлаТоваров"_s, Path(u"bizerba.txt"_s)}});
  const Value goods = GoodsTable(
      {{.код = 40, .plu = 2, .наименование = u" Окунь "_s, .цена = 310.25_cur},
       {.код = 41, .plu = 3, .наименование = u"Икра"_s, .срокхранения = 3, .весовойтовар = false}});
  QString error;
  ASSERT_TRUE(рэв_загрузкавесовbizerba_бул(Value(), settings,
                                           Data(goods, Messages({{41, 8, u" Хранить при -4 "_s}})), error));
  // The price has a decimal point here, where the Digi and Корвел files use a comma. Each line
  // ends with the scale's logical number, 3, which the loader is also given.
  EXPECT_EQ(Bytes(Path(u"bizerba.txt"_s)),
            ToAnsi(u"2|Окунь|310.25|0|40|0||0|3\r\n3|Икра|100|3|41|8|Хранить при -4|1|3\r\n"));
  LabelScale scale(u"10.0.0.6"_s);
  scales_stand::LoadBizerbaFile(scale, Path(u"bizerba.txt"_s), u"|"_s, 3);
  EXPECT_EQ(scale.plus.at(2).at(u"price"_s), 310.25_cur);
  EXPECT_EQ(scale.plus.at(3).at(u"message"_s), u"Хранить при -4"_s);

  // A separator or a line break of a name or message stays inside its field; goods without a
  // message table have none.
  const Value odd = GoodsTable({{.код = 42, .plu = 4, .наименование = u"Сельдь|пряная\r\nслабосолёная"_s}});
  // Code 42 has both a separator and a line break in its name: "|" becomes one space and "\r\n"
  // two, so the line keeps its nine fields.
  ASSERT_TRUE(рэв_загрузкавесовbizerba_бул(Value(), settings,
                                           Data(odd, Messages({{42, 9, u"Хранить|в\nхолоде"_s}})), error));
  scales_stand::LoadBizerbaFile(scale, Path(u"bizerba.txt"_s), u"|"_s, 3);
  EXPECT_EQ(scale.plus.at(4).at(u"name"_s), u"Сельдь пряная  слабосолёная"_s);
  EXPECT_EQ(scale.plus.at(4).at(u"message"_s), u"Хранить в холоде"_s);
  ASSERT_TRUE(рэв_загрузкавесовbizerba_бул(Value(), settings, Data(goods), error));
  // These two lines are the whole file, so each upload replaces what the previous one wrote. Item
  // 41 had message 8 before and now has number 0 and an empty text.
  EXPECT_EQ(Bytes(Path(u"bizerba.txt"_s)),
            ToAnsi(u"2|Окунь|310.25|0|40|0||0|3\r\n3|Икра|100|3|41|0||1|3\r\n"));

  // Without a separator the fields could not be told apart, so the upload is refused with a text
  // naming the scale.
  settings.Set(u"Разделитель", QString());
  EXPECT_FALSE(рэв_загрузкавесовbizerba_бул(Value(), settings, Data(goods), error));
  EXPECT_EQ(error, u"У весов \"Весы 6\" Не указан разделитель.");
}

}  // namespace
}  // namespace tillon::cashier
