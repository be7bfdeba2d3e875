#include "platform/automation/attached_addin.h"

#include "platform/testing/testing.h"

namespace tillon {
namespace {

// An add-in with no dispatch of its own. Properties: Name, and Version, which is read-only. Methods:
// the function Sum(a, b = 10, c), which doubles `a`, and the procedure Name(text).
class BareAddIn final : public IInitDone, public ILanguageExtender {
 public:
  HResult Init(const ObjectPtr& given) override { return connection = given, status; }
  HResult Done() override { return ++done_calls, hr::kOk; }
  HResult GetInfo(VariantArray&) override { return hr::kNotImplemented; }

  HResult FindProp(QStringView wanted, int& index) override {
    return Find({"Name", "Version"}, wanted, index);
  }
  HResult GetPropVal(int, Variant& value) override { return value = name, status; }
  HResult SetPropVal(int, const Variant& value) override { return name = value, status; }
  HResult IsPropReadable(int, int& flag) override { return flag = 1, hr::kOk; }
  HResult IsPropWritable(int index, int& flag) override { return flag = index == 0, hr::kOk; }

  HResult FindMethod(QStringView wanted, int& index) override { return Find({"Sum", "Name"}, wanted, index); }
  HResult GetNParams(int index, int& count) override { return count = index == 0 ? 3 : 1, hr::kOk; }
  HResult GetParamDefValue(int, int param, Variant& value) override {
    return value = 10, param == 1 ? hr::kOk : hr::kFalse;
  }
  HResult HasRetVal(int index, int& flag) override { return flag = index == 0, hr::kOk; }
  HResult CallAsProc(int, Args params) override { return name = u"called " + params[0].ToText(), status; }
  HResult CallAsFunc(int, Variant& result, Args params) override {
    result = params[0] + params[1] + params[2];
    params[0] = params[0] * 2;
    return status;
  }
  QString LastErrorDescription() override { return description; }

  HResult RegisterExtensionAs(QString&) override { return hr::kNotImplemented; }
  HResult GetNProps(int&) override { return hr::kNotImplemented; }
  HResult GetPropName(int, int, QString&) override { return hr::kNotImplemented; }
  HResult GetNMethods(int&) override { return hr::kNotImplemented; }
  HResult GetMethodName(int, int, QString&) override { return hr::kNotImplemented; }
  HResult SetLocale(QStringView) override { return hr::kNotImplemented; }

  HResult status = hr::kOk;
  QString description;
  ObjectPtr connection;
  int done_calls = 0;
  Variant name;

 private:
  static HResult Find(const QStringList& names, QStringView wanted, int& index) {
    index = names.indexOf(wanted);
    return index < 0 ? hr::kFalse : hr::kOk;
  }
};

class AttachedAddInTest : public testing::Test {
 protected:
  const std::shared_ptr<BareAddIn> addin_ = std::make_shared<BareAddIn>();
  const ObjectPtr connection_ = std::make_shared<Unknown>();
  Variant attached_ = std::make_shared<AttachedAddIn>(addin_, connection_);
};

TEST_F(AttachedAddInTest, DoneFollowsOnlyASuccessfulInit) {
  EXPECT_EQ(addin_->connection, connection_);
  EXPECT_EQ(addin_->done_calls, 0);
  attached_ = {};
  EXPECT_EQ(addin_->done_calls, 1);

  addin_->status = hr::kFalse;
  EXPECT_THROW(AttachedAddIn(addin_, connection_), AutomationError);
  EXPECT_EQ(addin_->done_calls, 1);
  EXPECT_THROW(AttachedAddIn(connection_, connection_), AutomationError);
}

TEST_F(AttachedAddInTest, ArgumentsTakeDefaultsAndComeBack) {
  int first = 3;
  EXPECT_EQ(attached_.Call(u"Sum", ByRef(first)), 13);
  EXPECT_EQ(first, 6);
  EXPECT_EQ(attached_.Call(u"Sum", 1, kOmitted, 100), 111);
  EXPECT_EQ(attached_.Call(u"Sum", 1, Variant(), 100), 101);
  EXPECT_THAT(RaisedText([&] { attached_.Call(u"Sum", 1, 2, 3, 4); }),
              HasText(HResultText(hr::kBadParamCount)));
}

TEST_F(AttachedAddInTest, AMethodAndAPropertyMayShareAName) {
  attached_.Set(u"Name", u"put");
  EXPECT_EQ(attached_.Get(u"Version"), u"put");
  attached_.Call(u"Name", u"once");
  EXPECT_THROW(attached_.Set(u"Version", 2), AutomationError);
  EXPECT_THROW(attached_.Set(u"Sum", 2), AutomationError);
  EXPECT_EQ(addin_->name, u"called once");
}

TEST_F(AttachedAddInTest, FalseIsAFailureAndKeepsItsDescription) {
  EXPECT_THAT(RaisedText([&] { attached_.Get(u"Missing"); }), HasText(u"'Missing' not supported"));
  addin_->status = hr::kFalse;
  EXPECT_THROW(attached_.Get(u"Version"), AutomationError);
  EXPECT_THROW(attached_.Set(u"Name", 1), AutomationError);
  EXPECT_THROW(attached_.Call(u"Name", 1), AutomationError);
  addin_->description = u"Нет бумаги"_s;
  EXPECT_EQ(RaisedText([&] { attached_.Call(u"Sum", 1); }), u"Нет бумаги"_s);
}

}  // namespace
}  // namespace tillon
