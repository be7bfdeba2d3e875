/*
 * Checks the loading and saving of the printer model catalogue, an XML file in windows-1251. The
 * loading tests write a small file, load it into the fixture's list and compare the names, the
 * parameters and the log. Bad input does not raise: a bad model is left out, and a bad or absent
 * file leaves the list empty. The last test saves a catalogue and reads it back.
 */
#include "driver/model/model_catalogue_file.h"

#include "driver/common/log_file.h"
#include "driver/model/printer_model.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

class ModelCatalogueFile : public ::testing::Test {
 protected:
  ModelCatalogueFile() {
    GlobalLogger().SetFileName(TestPath(u"Fiskora.log"_s));
    GlobalLogger().SetEnabled(true);
  }
  // The logger belongs to the whole process; left enabled it would go on writing to this test's
  // file.
  ~ModelCatalogueFile() override { GlobalLogger().SetEnabled(false); }

  QString Write(const QString& models, const QString& use = u"1"_s) {
    const QString path = TestPath(u"Models.xml"_s);
    // The text is converted to match the encoding named in its header, or the Cyrillic names would
    // be misread.
    ReplaceFile(path,
                ToAnsi(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Root><UseModelsInfo Value=\""_s +
                       use + u"\"/><Models>"_s + models + u"</Models></Root>"_s));
    return path;
  }
  QString Log() {
    // Lines that the logger still holds must be in the file before it is read. An absent log
    // counts as empty.
    GlobalLogger().Flush();
    return FromAnsi(TryReadFile(TestPath(u"Fiskora.log"_s)).value_or(QByteArray()));
  }

  TPrinterModels models;
};

TEST_F(ModelCatalogueFile, AModelOverridesOnlyWhatItNames) {
  LoadModelsXml(models, Write(u"<Model Name=\"Касса\"><ModelID Value=\"16\"/><CapPresenter Value=\"0\"/>"
                              u"<MaxCmdLength Value=\"128\"/><CashRegNumber5 Value=\"Свой\"/></Model>"
                              u"<Model Name=\"Bare\"><ModelID Value=\"2\"/></Model>"_s));
  ASSERT_EQ(models.Count(), 2);
  EXPECT_TRUE(models.UseModelsInfo());
  // The list is sorted by ModelID, so Bare with 2 comes before the model with 16, against the
  // order in the file.
  const TPrinterModel& bare = models.Items(0);
  EXPECT_EQ(bare.Name(), u"Bare");
  // A newly made model holds the defaults, and a model that gives just its number must equal it in
  // every parameter.
  const TPrinterModel fresh;
  for (int i = 0; i < fresh.Params().Count(); ++i)
    EXPECT_EQ(bare.Params().Items(i).Value, fresh.Params().Items(i).Value);
  const TPrinterModel& named = models.Items(1);
  EXPECT_EQ(named.Name(), u"Касса");
  EXPECT_FALSE(named.GetBoolParamValue(CapPresenter));
  EXPECT_EQ(named.GetIntParamValue(MaxCmdLength), 128);
  EXPECT_EQ(named.GetCashRegName(5), u"Свой");
  // The file does not mention CapSlip for this model, so the default stays.
  EXPECT_TRUE(named.GetBoolParamValue(CapSlip));
}

TEST_F(ModelCatalogueFile, ModelsComeSortedByNumberAndAnyValueButZeroIsTrue) {
  LoadModelsXml(
      models,
      Write(u"<Model Name=\"5\"><ModelID Value=\"5\"/></Model><Model Name=\"2\"><ModelID Value=\"2\"/>"
            u"</Model><Model Name=\"9\"><ModelID Value=\"9\"/></Model>"_s,
            u"yes"_s));
  EXPECT_EQ(models.GetNames(), u"2\r\n5\r\n9\r\n");
  EXPECT_TRUE(models.UseModelsInfo());
}

TEST_F(ModelCatalogueFile, ABrokenModelIsLeftOutAndLoggedWithItsXml) {
  // The second model spells ModelId where ModelID is looked for, and case counts. The third has a
  // CapSlip without a Value. The models before and after them still load.
  LoadModelsXml(models, Write(u"<Model Name=\"one\"><ModelID Value=\"1\"/></Model>"
                              u"<Model Name=\"two\"><ModelId Value=\"2\"/></Model>"
                              u"<Model Name=\"three\"><ModelID Value=\"3\"/><CapSlip/></Model>"
                              u"<Model Name=\"four\"><ModelID Value=\"4\"/></Model>"_s));
  EXPECT_EQ(models.GetNames(), u"one\r\nfour\r\n");
  const QString log = Log();
  EXPECT_THAT(log, HasText(u"XML узел не найден, ModelID<Model Name=\"two\">"_s));
  EXPECT_THAT(log, HasText(u"Атрибут XML узла не найден, Value<Model Name=\"three\">"_s));
}

TEST_F(ModelCatalogueFile, AMissingOrBrokenFileLeavesTheCatalogueEmpty) {
  LoadModelsXml(models, TestPath(u"none.xml"_s));
  EXPECT_EQ(models.Count(), 0);
  // This is well-formed XML, but without UseModelsInfo the whole file is refused.
  ReplaceFile(TestPath(u"Models.xml"_s), "<Root><Models/></Root>");
  LoadModelsXml(models, TestPath(u"Models.xml"_s));
  EXPECT_EQ(models.Count(), 0);
  EXPECT_THAT(Log(), HasText(u"TXmlPrinterModels.LoadFromFile: XML узел не найден, UseModelsInfo"_s));
}

TEST_F(ModelCatalogueFile, AWrittenCatalogueReadsBackTheSame) {
  TPrinterModel& model = models.Add();
  model.SetName(u"Касса"_s);
  model.SetModelID(16);
  model.SetParamValue(MaxCmdLength, Variant(128));
  // Register names are parameters too: kOperRegParam + 3 is the name that GetOperRegName(3) gives
  // back below.
  model.SetParamValue(kOperRegParam + 3, Variant(u"Мой регистр"_s));
  const QString path = TestPath(u"Saved.xml"_s);
  SaveModelsXml(models, path);
  const QString text = FromAnsi(ReadFile(path));
  EXPECT_THAT(text, HasText(u"encoding=\"windows-1251\""_s));
  // The bare prefix matches any register number, so the one renamed register must be the only
  // element of its kind.
  EXPECT_EQ(text.count(u"OperRegNumber"_s), 1) << "a register only when it differs";
  EXPECT_EQ(text.count(u"CashRegNumber"_s), 0);

  TPrinterModels read;
  LoadModelsXml(read, path);
  ASSERT_EQ(read.Count(), 1);
  EXPECT_EQ(read.Items(0).Name(), u"Касса");
  EXPECT_EQ(read.Items(0).GetIntParamValue(MaxCmdLength), 128);
  EXPECT_EQ(read.Items(0).GetOperRegName(3), u"Мой регистр");
}

}  // namespace
}  // namespace tillon::driver
