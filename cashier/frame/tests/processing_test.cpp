// The two methods of the goods group whose body lives in the frame: external processings and the
// driver information of an additional output device.
#include <gtest/gtest.h>

#include "cashier/frame/array_form.h"
#include "cashier/frame/frame_methods.h"
#include "cashier/frame/tests/fake_onec.h"
#include "cashier/runtime/module_variables.h"
#include "cashier/runtime/value.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"

namespace tillon::tallix {
namespace {

// Runs two rows of the method table against a faked 1C and checks what they answer and what they
// leave behind. The constructor plants the globals, the session and a processing manager; Load or
// a direct ArrayForm::Run then drives a row, which calls back into those fakes. opened_ and shown_
// record calls on the way, and the list of loaded processings gathers in the module variables.
// Those variables and the connection outlive a fixture, so the constructor clears the former and
// the destructor drops the latter.
class Processing : public testing::Test {
 protected:
  Processing() {
    cashier::SetConnection(Variant(onec_.connection));
    cashier::ClearModuleVariants();
    session_->Value(u"тиллон5управляемыеформы"_s, false).Value(u"режимотладки"_s, true);
    onec_.data->Method(u"загрузитьязыковойпакет"_s, [](Args) { return Variant(); });
    onec_.global->Value(u"параметрысеанса"_s, session_)
        .Value(u"внешниеобработки"_s, processings_)
        .Method(u"интерфошибка"_s,
                [this](Args args) {
                  shown_ << args[0].ToText();
                  return Variant();
                })
        .Method(u"получитьтипзначенияпеременной"_s, [](Args) { return Variant(u"Обработка"_s); })
        .Method(u"получитьтиппоимени"_s, [](Args args) { return args[0]; })
        .Method(u"СравнитьДваЗначения"_s, [](Args args) { return Variant(args[0] == args[1]); })
        .Method(u"NewObject"_s, [](Args args) {
          // A 1C file: its name and the folder that holds it.
          const QString path = args[1].ToText();
          // For "C:\till\epf\scales.epf" the last backslash is at 11, so имя is "scales.epf" and
          // путь is "C:\till\epf". A bare name gives -1: mid(0) keeps it whole, and the max turns
          // the -1 into 0, because left(-1) would return the whole name as the folder.
          const qsizetype slash = path.lastIndexOf(u'\\');
          auto file = NewFake();
          file->Value(u"имя"_s, path.mid(slash + 1))
              .Value(u"путь"_s, path.left(std::max<qsizetype>(slash, 0)));
          return Variant(file);
        });
    processing_->Value(u"метаданные"_s, metadata_).Method(u"получитьверсиювнешнейобработки"_s, [](Args) {
      return Variant(u"1.2.3"_s);
    });
    metadata_->Value(u"синоним"_s, u"Весы"_s);
    processings_->Method(u"создать"_s, [this](Args args) {
      // The path is noted before the throw, so a file that fails to open is counted here too.
      opened_ << args[0].ToText();
      if (args[0].ToText().endsWith(u"broken.epf")) throw Error(u"Файл повреждён");
      return Variant(processing_);
    });
  }
  ~Processing() override { cashier::SetConnection({}); }

  Variant Load(QString path, Variant form_name = kNull) {
    VariantArray params{path, form_name, kNull};
    return ArrayForm::Run(*FindMethodRow(u"загрузитьвнешнююобработку"), params);
  }

  FakeOneC onec_{TestPath()};
  std::shared_ptr<FakeObject> session_ = NewFake();
  std::shared_ptr<FakeObject> processings_ = NewFake();
  std::shared_ptr<FakeObject> processing_ = NewFake();
  std::shared_ptr<FakeObject> metadata_ = NewFake();
  QStringList opened_;
  QStringList shown_;
};

TEST_F(Processing, ListsEachLoadedProcessingOnce) {
  EXPECT_EQ(Load(u"C:\\till\\epf\\scales.epf"_s).ToObject(), processing_);
  EXPECT_EQ(Load(u"C:\\till\\epf\\scales.epf"_s).ToObject(), processing_);
  EXPECT_EQ(opened_.size(), 2);  // opened again, listed once
  EXPECT_EQ(cashier::Modules().epflist, Variant(u";scales.epf;1.2.3;Весы;epf\n"_s));
}

TEST_F(Processing, ListsAProcessingWithoutMetadataByItsFileName) {
  auto bare = NewFake();
  // Replaces the fixture's создать, so opened_ stays empty in this test. The bare object has
  // neither a version method nor metadata, which is why the entry reads 0.0.0 and repeats the file
  // name.
  processings_->Method(u"создать"_s, [&](Args) { return Variant(bare); });
  Load(u"C:\\till\\epf\\bare.epf"_s);
  EXPECT_EQ(cashier::Modules().epflist, Variant(u";bare.epf;0.0.0;bare.epf;epf\n"_s));
}

TEST_F(Processing, AnswersUndefinedForAFileThatDoesNotOpen) {
  EXPECT_TRUE(Load(u"C:\\till\\broken.epf"_s).IsEmpty());
  EXPECT_EQ(shown_, QStringList{u"Файл повреждён"_s});  // in debug mode only
  EXPECT_TRUE(cashier::Modules().epflist.IsEmpty());
}

TEST_F(Processing, DescribesAnOutputDeviceByItsProcessingWhenTheFormDoesNot) {
  auto form = NewFake();
  form->Method(u"получитьинформациюодрайвере"_s, [](Args) -> Variant { throw Error(u"нет такого метода"); });
  auto device = NewFake();
  device->Value(u"ссылканаформу"_s, form).Value(u"номерлу"_s, 3).Value(u"тип"_s, u"Дисплей.epf"_s);
  auto info = NewFake();
  // Planted empty, so the name found in it later can only come from the run.
  info->Value(u"epf"_s, {});
  onec_.global->Value(u"получитьструктуруинформацииодрайвере"_s, info);

  const MethodRow& row = *FindMethodRow(u"fnaddoutputdev_getdriverinfo");
  VariantArray params{device};
  EXPECT_EQ(ArrayForm::Run(row, params).ToObject(), info);
  EXPECT_EQ(info->Get(u"epf"), Variant(u"Дисплей"_s));

  // The array holds this same device object, so emptying its form link reaches the second run
  // without building params again. With no form the answer is empty, even though тип still names a
  // processing.
  device->Value(u"ссылканаформу"_s, {});
  EXPECT_TRUE(ArrayForm::Run(row, params).IsEmpty());
}

}  // namespace
}  // namespace tillon::tallix
