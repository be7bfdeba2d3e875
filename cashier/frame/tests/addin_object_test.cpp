// The component as 1C meets it: created by its ProgID from the built module and attached to a
// scripted configuration.
#include <gtest/gtest.h>

#include "cashier/frame/method_table.h"
#include "cashier/frame/tests/fake_onec.h"
#include "platform/automation/addin.h"
#include "platform/automation/class_registry.h"
#include "platform/io/process.h"
#include "platform/storage/files.h"
#include "platform/storage/locks.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::tallix {
namespace {

// Gives each test a new component and a scripted 1C. The constructor only creates the object and
// asks for its two interfaces; Init is left to the test, which can first change what `onec_` will
// answer.
class Component : public testing::Test {
 protected:
  Component() : object_(CreateObject(u"AddIn.Tallix")) {
    lifetime_ = Query<IInitDone>(object_);
    extender_ = Query<ILanguageExtender>(object_);
  }

  int Find(QStringView name) {
    // Neither an index nor the -1 of an unknown name, so a FindMethod that leaves the variable
    // alone is noticed.
    int index = -2;
    extender_->FindMethod(name, index);
    return index;
  }

  // Calls a method by name as 1C does; the arguments go by reference.
  HResult Call(QStringView name, VariantArray& args, Variant* result = nullptr) {
    // Takes the result when the test did not ask for it.
    Variant scratch;
    return extender_->CallAsFunc(Find(name), result ? *result : scratch, args);
  }
  // The arguments are a copy, so what the method writes back into them is lost to the test; use
  // Call to see it.
  Variant Value(QStringView name, VariantArray args = {}) {
    Variant result;
    EXPECT_EQ(Call(name, args, &result), hr::kOk) << name << ": " << extender_->LastErrorDescription();
    return result;
  }

  // The order of the members matters: `onec_` is built from `folder_`, and the component's
  // pointers, declared last, are let go before the scripted 1C.
  const QString folder_ = TestPath(u"base"_s);
  FakeOneC onec_{folder_};
  ObjectPtr object_;
  std::shared_ptr<IInitDone> lifetime_;
  std::shared_ptr<ILanguageExtender> extender_;
};

TEST_F(Component, FindsEveryMethodAndPropertyByBothNames) {
  MakeFolders(folder_);
  ASSERT_EQ(lifetime_->Init(onec_.connection), hr::kOk);
  int count = 0;
  extender_->GetNMethods(count);
  EXPECT_EQ(count, 279);
  extender_->GetNProps(count);
  EXPECT_EQ(count, 19);

  // An index is the row's place in the table, so each name must lead back to its own row. Two rows
  // with one name would fail here, as one of them would get the other's index. The upper case
  // shows that the search is blind to case.
  for (int index = 0; index < std::ssize(MethodRows()); ++index) {
    const MethodRow& row = MethodRows()[index];
    EXPECT_EQ(Find(row.russian.toString().toUpper()), index) << row.russian;
    EXPECT_EQ(Find(row.english.isEmpty() ? TransliteratedName(row.russian) : row.english.toString()), index);
    extender_->GetNParams(index, count);
    // Marks are not counted: kinds of "TI&F" would mean three parameters, not four.
    EXPECT_EQ(count, ParameterKinds(row).size());
    extender_->HasRetVal(index, count);
    EXPECT_EQ(count, row.result == u'-' ? 0 : 1);
  }
  for (int index = 0; index < std::ssize(PropertyRows()); ++index) {
    int found = -2;
    EXPECT_EQ(extender_->FindProp(PropertyRows()[index].russian.toString().toUpper(), found), hr::kOk);
    EXPECT_EQ(found, index);
    EXPECT_EQ(extender_->FindProp(PropertyRows()[index].english, found), hr::kOk);
    EXPECT_EQ(found, index);
  }
  // Starts as a valid index, so the -1 below must have been written by the failed search.
  int missing = 0;
  EXPECT_EQ(extender_->FindMethod(u"нетакого", missing), hr::kFalse);
  EXPECT_EQ(missing, -1);
  // With 279 methods the last index is 278, so 279 is the first one out of range.
  EXPECT_EQ(extender_->GetNParams(279, count), hr::kFalse);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(extender_->HasRetVal(279, count), hr::kFalse);
  EXPECT_EQ(count, -1);
  // The old text lets the test tell an emptied name from one that was never written.
  QString name = u"x"_s;
  EXPECT_EQ(extender_->GetMethodName(0, 0, name), hr::kOk);
  EXPECT_EQ(name, u"");
  QString extension;
  extender_->RegisterExtensionAs(extension);
  EXPECT_EQ(extension, u"Tallix");
  VariantArray info(1);
  lifetime_->GetInfo(info);
  EXPECT_EQ(info[0], Variant(u"2000"_s));
  EXPECT_TRUE(info[0].IsText());
}

TEST_F(Component, GivesTheDefaultsOfOptionalParameters) {
  // Covers each kind of default at least once. 0, false, an empty text, Empty and Null are easily
  // confused, so the type is compared as well as the value.
  const std::tuple<QStringView, int, Variant> cases[] = {
      {u"закрытьчек", 0, 0},
      {u"закрытьчек", 1, kNull},
      {u"открытьчек", 0, {}},
      {u"закрытиечекавккм", 4, DateTime::Make(1190, 1, 1)},
      {u"fnkkm_isready", 1, false},
      {u"узб_отменитьчек", 1, true},
      {u"печататьзаголовок", 1, u""_s},
  };
  for (const auto& [method, param, expected] : cases) {
    // A text left in the variable forces even an Empty default to be written.
    Variant value = u"left over"_s;
    EXPECT_EQ(extender_->GetParamDefValue(Find(method), param, value), hr::kOk);
    EXPECT_EQ(value.Type(), expected.Type()) << method << " " << param;
    EXPECT_EQ(value, expected) << method << " " << param;
  }
}

TEST_F(Component, RefusesAnotherConfigurationSilently) {
  onec_.metadata->Value(u"Имя"_s, u"ЧужаяКонфигурация"_s);
  EXPECT_EQ(lifetime_->Init(onec_.connection), hr::kFail);
  // A foreign configuration is left untouched: the property in which a wrong version is reported
  // stays Empty, and no text is even fetched for it.
  EXPECT_TRUE(onec_.data->Get(u"ЯзыковаяПоддержка").IsEmpty());
  EXPECT_EQ(onec_.data->Calls(u"ПолучитьЯзыковуюСтроку"), 0);
  // Done has to succeed after a refused Init too.
  EXPECT_EQ(lifetime_->Done(), hr::kOk);
}

TEST_F(Component, TellsTheConfigurationOfAWrongVersion) {
  onec_.metadata->Value(u"Версия"_s, u"Тиллон 5.1.7.20"_s);
  EXPECT_EQ(lifetime_->Init(onec_.connection), hr::kFail);
  // A difference in the last number alone is enough to refuse. The word before the configuration's
  // version is dropped from the message, which shows 5.1.7.20.
  EXPECT_EQ(onec_.data->Get(u"ЯзыковаяПоддержка"), Variant(u"Версия базы 5.1.7.20, компоненты 5.1.7.19"_s));
}

TEST_F(Component, RefusesAConfigurationWithoutItsDataModuleAndSaysWhy) {
  // This global object has the right metadata but nothing else, so the name and version are not
  // what makes Init fail.
  auto global = NewFake();
  global->Value(u"Метаданные"_s, onec_.metadata);
  auto connection = NewFake();
  connection->Value(u"AppDispatch"_s, global);
  // Must exist before Init, since the message comes up during that call.
  ui::DialogDriver user;
  user.ExpectMessage(u"Тиллон5_DataAccess");  // there is no data module to tell it to
  EXPECT_EQ(lifetime_->Init(connection), hr::kFail);
}

TEST_F(Component, FailsAMethodThatRaisesAndWritesNothingBack) {
  MakeFolders(folder_);
  ASSERT_EQ(lifetime_->Init(onec_.connection), hr::kOk);
  VariantArray args{kNull, u"10"_s, kNull, true, false, 1};
  // Set beforehand to show that a failed call leaves the caller's result alone.
  Variant result = u"untouched"_s;
  EXPECT_NE(Call(u"приактивизациистрокитаблицызначений", args, &result), hr::kOk);
  // A Null form has no picture fields to read: 1C's refusal is the call's.
  EXPECT_THAT(extender_->LastErrorDescription(), HasText(u"элементыотображениякартинки"));
  EXPECT_EQ(result, Variant(u"untouched"_s));
  EXPECT_TRUE(args[0].IsNull());
  EXPECT_EQ(args[1], Variant(u"10"_s));

  // A conversion that fails is the call's failure as well, and the component goes on.
  VariantArray bad_index{u"abc"_s};
  EXPECT_NE(Call(u"получитьстроку", bad_index), hr::kOk);
  EXPECT_EQ(bad_index[0], Variant(u"abc"_s));
  EXPECT_EQ(Value(u"getsha256", {u"616263"_s}),
            Variant(u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_s));
}

TEST_F(Component, KeepsPropertiesAndIgnoresWritesToTheJournal) {
  MakeFolders(folder_);
  ASSERT_EQ(lifetime_->Init(onec_.connection), hr::kOk);
  int timeout = -1, logtrans = -1;
  extender_->FindProp(u"pingtimeout", timeout);
  extender_->FindProp(u"logtrans", logtrans);
  EXPECT_EQ(extender_->SetPropVal(timeout, 250), hr::kOk);
  // A property that keeps nothing accepts the write and drops it, instead of failing.
  EXPECT_EQ(extender_->SetPropVal(logtrans, 7), hr::kOk);
  Variant value;
  EXPECT_EQ(extender_->GetPropVal(timeout, value), hr::kOk);
  EXPECT_EQ(value, Variant(250));
  // `value` still holds 250 from the read before, so Empty afterwards proves that this read
  // replaced it.
  EXPECT_EQ(extender_->GetPropVal(logtrans, value), hr::kOk);
  EXPECT_TRUE(value.IsEmpty());
  // The 19 properties have the indexes 0 to 18.
  EXPECT_EQ(extender_->GetPropVal(19, value), hr::kFalse);
}

// The marker, its lock and the finish file, through Init, "ОчиститьОбъекты" and Done.
TEST_F(Component, HoldsTheMarkerAndWritesTheExitWord) {
  struct Case {
    bool shutdown, restart, free_objects;
    const char* word;
  };
  // Shutdown wins when both flags are set, and with neither the word is EXIT. In the last case the
  // shutdown flag is set but _freeobjects is not called, so the flag has no effect.
  const Case cases[] = {
      {true, true, true, "SHUTDOWN"},
      {false, true, true, "RESTART"},
      {false, false, true, "EXIT"},
      {true, false, false, "EXIT"},  // Done alone does not ask
  };
  MakeFolders(folder_);
  const QString marker = folder_ + u"/7.xfn";
  const QString finish = folder_ + u"/7.zfn";
  for (const Case& c : cases) {
    ReplaceFile(marker, "Start at 01.01.2000 00:00:00 and more");  // left by a component that crashed
    // A new object for each case, because a component releases its marker and writes its finish
    // file only once.
    const ObjectPtr object = CreateObject(u"AddIn.Tallix");
    const auto lifetime = Query<IInitDone>(object);
    const auto extender = Query<ILanguageExtender>(object);
    ASSERT_EQ(lifetime->Init(onec_.connection), hr::kOk);
    const QByteArray start = ReadFile(marker);
    EXPECT_TRUE(start.startsWith("Start at ")) << start.constData();
    // "Start at " has 9 characters and the date with the time 19, so the old tail begins at 28.
    EXPECT_EQ(start.indexOf(" and more"), 28);  // overwritten from the first byte, not cut
    FileLock other(marker);
    EXPECT_FALSE(other.TryLock());
    // The lock must also stop another process: with -n, flock does not wait and ends with a
    // non-zero code while the file is locked.
    EXPECT_NE(RunProcess(u"flock"_s, {u"-n"_s, marker, u"true"_s}).exit_code, 0);

    // Set after Init, so the component has to read the flags when it ends, not when it starts.
    onec_.data->Value(u"ВыключатьКомпьютер"_s, c.shutdown).Value(u"ПерезапуститьПО"_s, c.restart);
    if (c.free_objects) {
      int index = -1;
      extender->FindMethod(u"_freeobjects", index);
      VariantArray none;
      Variant result;
      ASSERT_EQ(extender->CallAsProc(index, none), hr::kOk) << extender->LastErrorDescription();
      EXPECT_FALSE(FileExists(marker));
      EXPECT_EQ(ReadFile(finish), "\xEF\xBB\xBF" + QByteArray(c.word) + "\r\n");
      RemoveFile(finish);  // Done must not write it again
    }
    EXPECT_EQ(lifetime->Done(), hr::kOk);
    // After _freeobjects the finish file was deleted above and must stay away; without that call
    // it is Done that writes it.
    EXPECT_EQ(FileExists(finish), !c.free_objects) << c.word;
    if (!c.free_objects) {
      EXPECT_EQ(ReadFile(finish), "\xEF\xBB\xBF" + QByteArray(c.word) + "\r\n");
    }
    EXPECT_FALSE(FileExists(marker));
  }
}

TEST_F(Component, LeavesTheAttachedComponentAloneWhenAnotherObjectEnds) {
  MakeFolders(folder_);
  ASSERT_EQ(lifetime_->Init(onec_.connection), hr::kOk);
  {
    // This object is never initialised, so its Done has no marker of its own to release and must
    // not touch the one that the first object holds.
    const ObjectPtr other = CreateObject(u"AddIn.Tallix");
    Query<IInitDone>(other)->Done();
  }
  EXPECT_TRUE(FileExists(folder_ + u"/7.xfn"));
  Value(u"ОчиститьОбъекты");
  // The text is in two literals because E is a hexadecimal digit: written together, "\xBFEXIT"
  // would take the E into the escape.
  EXPECT_EQ(ReadFile(folder_ + u"/7.zfn"),
            "\xEF\xBB\xBF"
            "EXIT\r\n");
}

TEST_F(Component, MakesNoRunStateFilesWithoutAPosNumberOrAFolder) {
  MakeFolders(folder_);
  // None of these gives a usable POS number: no parameter at all, a number without quotes, and a
  // quoted zero. Init succeeds all the same.
  for (const QString& parameter : {u""_s, u"PosNumber=7"_s, u"PosNumber=\"0\""_s}) {
    FakeOneC onec(folder_, parameter);
    const ObjectPtr object = CreateObject(u"AddIn.Tallix");
    const auto lifetime = Query<IInitDone>(object);
    ASSERT_EQ(lifetime->Init(onec.connection), hr::kOk) << parameter;
    lifetime->Done();
  }
  FakeOneC server(folder_);
  // The default parameter does carry a POS number; what is lacking here is the folder, as this
  // connection string names a server and a base instead.
  server.global->Value(u"СтрокаСоединенияИнформационнойБазы"_s, u"Srvr=\"till\";Ref=\"shop\";"_s);
  const ObjectPtr object = CreateObject(u"AddIn.Tallix");
  ASSERT_EQ(Query<IInitDone>(object)->Init(server.connection), hr::kOk);
  Query<IInitDone>(object)->Done();
  // One check covers all four runs: neither a marker nor a finish file may be left behind.
  EXPECT_TRUE(QDir(folder_).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace tillon::tallix
