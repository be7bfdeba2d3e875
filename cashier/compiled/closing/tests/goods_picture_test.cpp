// The goods picture of the activated check row on the 1C stand: what every picture field shows, and
// what the cache folder holds afterwards.
#include <QDir>
#include <QFile>

#include <gmock/gmock.h>

#include "cashier/compiled/closing/closing.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"
#include "stands/onec/form_values.h"
#include "stands/onec/overrides.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

// A PNG header of that size: all that the client reads of a picture before it shows it.
QByteArray Png(int width, int height) {
  QByteArray bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (const int side : {width, height})
    for (const int shift : {24, 16, 8, 0}) bytes.append(char(side >> shift & 0xff));
  return bytes + QByteArray(17, '\0');
}

void Write(const QString& path, const QByteArray& bytes) {
  MakeFolders(QFileInfo(path).path());
  ReplaceFile(path, bytes);
}

// "\" for every "/": the form in which the configuration keeps a path of its own system.
QString Backslashed(QString path) { return path.replace(u'/', u'\\'); }

class GoodsPicture : public testing::Test {
 protected:
  GoodsPicture() {
    const QByteArray shop = R"({"metadata": {"name": "Касса", "version": "5.1.7.19"},
                                "shares": {"\\\\srv\\pics": ")" +
                            share_.toUtf8() + R"("}})";
    stand_ = onec::Stand::FromJson(shop);
    SetConnection(Value(stand_->Connection()));
    fields_ = NewObject(u"массив");
    for (int i = 0; i < 2; ++i) fields_.Call(u"добавить", NewObject(u"структура", u"Картинка"_s));
    form_ = NewObject(u"структура", u"элементыотображениякартинки"_s, fields_);
    cache_ = получитьпутьвкаталогкэш();
    QDir(cache_).removeRecursively();
    Write(share_ + u"/item.jpg", Png(3, 4));
    Write(share_ + u"/item", Png(5, 6));
    Write(share_ + u"/other.png", Png(7, 8));
    Write(share_ + u"/text.png", "not a picture");
  }
  ~GoodsPicture() override { SetConnection({}); }

  // Activates a row of goods whose description is `location`, with that code.
  void Activate(const QString& location, const Value& code = u"000123"_s) {
    const Value goods = NewObject(u"структура", u"ОписаниеРасширенное"_s, location);
    приактивизациистрокитаблицы(form_, NewObject(u"структура", u"Товар, Код"_s, goods, code));
  }
  // What each field shows: "" for the empty picture, else the picture's width and height.
  std::vector<QString> Shown() const {
    std::vector<QString> shown;
    for (const Value field : fields_) {
      const auto picture = field.Get(u"картинка").As<onec::Picture>();
      if (!picture) {
        shown.push_back(u"no picture"_s);
      } else {
        shown.push_back(picture->data.isEmpty() ? QString()
                                                : u"%1x%2"_s.arg(picture->width).arg(picture->height));
      }
    }
    return shown;
  }
  QStringList Cached() const { return QDir(cache_).entryList(QDir::Files, QDir::Name); }
  int Copies() const {
    return int(std::ranges::count_if(stand_->Messages(),
                                     [](const QString& m) { return m.startsWith(u"КопироватьФайл"); }));
  }

  const QString share_ = TestPath(u"share"_s);
  std::shared_ptr<onec::Stand> stand_;
  Value fields_;
  Value form_;
  QString cache_;
};

TEST_F(GoodsPicture, NothingHappensWithoutPictureFieldsAndTheHandlerIsNotAsked) {
  int asked = 0;
  const auto handler = std::make_shared<onec::Overrides>(NewObject(u"структура", u"_отказ"_s, true));
  handler->Add(u"protectedmodules_получитькартинку_предобработка"_s, [&](Args) {
    ++asked;
    return Variant();
  });
  stand_->SetHandler(u"ProtectedModules.ПолучитьКартинку.ПредОбработка"_s, Variant(ObjectPtr(handler)));
  form_.Set(u"элементыотображениякартинки", Value());
  Activate(u"\\\\srv\\pics\\item.jpg"_s);
  form_.Set(u"элементыотображениякартинки", NewObject(u"массив"));
  Activate(u"\\\\srv\\pics\\item.jpg"_s);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(Copies(), 0);
  EXPECT_FALSE(QDir(cache_).exists());
}

TEST_F(GoodsPicture, ARowWithoutAPictureEmptiesEveryField) {
  Activate(u"\\\\srv\\pics\\item.jpg"_s);
  ASSERT_EQ(Shown(), (std::vector{u"3x4"_s, u"3x4"_s}));
  приактивизациистрокитаблицы(form_, Value());
  EXPECT_EQ(Shown(), (std::vector{QString(), QString()})) << "no row";
  Activate(u"\\\\srv\\pics\\item.jpg"_s);
  приактивизациистрокитаблицы(form_, NewObject(u"структура", u"Товар, Код"_s, Value(), u"000123"_s));
  EXPECT_EQ(Shown(), (std::vector{QString(), QString()})) << "no goods";
  Activate(u"\\\\srv\\pics\\item.jpg"_s);
  Activate(u"   "_s);
  EXPECT_EQ(Shown(), (std::vector{QString(), QString()})) << "a blank description";
}

TEST_F(GoodsPicture, ALocalPathIsOpenedInPlace) {
  const QString local = TestPath(u"local/item.png"_s);
  Write(local, Png(9, 10));
  Activate(Backslashed(local));
  EXPECT_EQ(Shown(), (std::vector{u"9x10"_s, u"9x10"_s}));
  EXPECT_EQ(Copies(), 0);
  EXPECT_FALSE(QDir(cache_).exists()) << "no cache folder made";
}

TEST_F(GoodsPicture, ASharedPictureIsCopiedOnceForItsCodeUntilTheCacheIsEmptied) {
  Activate(u"\\\\srv\\pics\\item.jpg"_s);
  Activate(u"\\\\srv\\pics\\item.jpg"_s);
  EXPECT_EQ(Shown(), (std::vector{u"3x4"_s, u"3x4"_s}));
  EXPECT_THAT(Cached(), ElementsAre(u"000123.jpg"_s));
  EXPECT_EQ(Copies(), 1);

  // The code's cached picture stands until the cache goes, whatever the goods now says.
  Activate(u"\\\\srv\\pics\\other.jpg"_s);
  EXPECT_EQ(Shown(), (std::vector{u"3x4"_s, u"3x4"_s}));
  очиститькэшкартинок();
  EXPECT_THAT(Cached(), IsEmpty());
  EXPECT_TRUE(QDir(cache_).exists());
  EXPECT_EQ(Shown(), (std::vector{u"3x4"_s, u"3x4"_s})) << "the fields keep what they show";
  Write(share_ + u"/other.jpg", Png(11, 12));
  Activate(u"\\\\srv\\pics\\other.jpg"_s);
  EXPECT_EQ(Shown(), (std::vector{u"11x12"_s, u"11x12"_s}));
  EXPECT_EQ(Copies(), 2);
}

TEST_F(GoodsPicture, TheCachedNameIsTheCodeWithTheSourcesExtension) {
  const QString address = share_ + u"/other.png";
  const struct {
    QString location;
    Value code;
    QString cached;
    QString shown;
  } cases[] = {
      {u"\\\\srv\\pics\\item"_s, u"000123"_s, u"000123"_s, u"5x6"_s},
      {u"\\\\srv\\pics\\item.jpg"_s, u""_s, u"item.jpg"_s, u"3x4"_s},
      {u"\\\\srv\\pics\\item.jpg"_s, Value(), u"item.jpg"_s, u"3x4"_s},
      {address, 7, u"7.png"_s, u"7x8"_s},                          // a "/"-style address is cached as well
      {u"\\\\srv\\pics\\item"_s, u"12  "_s, u"12  "_s, u"5x6"_s},  // a code padded with spaces
  };
  for (const auto& c : cases) {
    QDir(cache_).removeRecursively();
    Activate(c.location, c.code);
    EXPECT_THAT(Cached(), ElementsAre(c.cached)) << c.location;
    EXPECT_EQ(Shown(), (std::vector{c.shown, c.shown})) << c.location;
  }
}

TEST_F(GoodsPicture, WhatCannotBeReadGivesTheEmptyPicture) {
  const QString cases[] = {
      u"\\\\srv\\pics\\missing.jpg"_s,  // no such file on the share
      u"\\\\far\\pics\\item.jpg"_s,     // a share that the till cannot reach
      u"\\\\srv\\pics\\"_s,             // no file name: the bare code, which does not copy
      u"\\\\srv\\pics\\text.png"_s,     // a file that is not a picture
      u"C:\\pics\\missing.jpg"_s,       // a local path that is not there
  };
  for (const QString& location : cases) {
    Activate(u"\\\\srv\\pics\\item.jpg"_s, u"1"_s);
    Activate(location);
    EXPECT_EQ(Shown(), (std::vector{QString(), QString()})) << location;
  }
}

// The code and the location come from the catalogue: no name built from them may reach a file
// outside the cache folder.
TEST_F(GoodsPicture, NoCodeOrLocationNamesAFileOutsideTheCache) {
  Write(share_ + u"/x/y.png", Png(1, 1));
  const std::pair<QString, QString> cases[] = {
      {u"\\\\srv\\pics\\item.jpg"_s, u"../../evil"_s},
      {u"\\\\srv\\pics\\item.jpg"_s, u"..\\evil"_s},
      {u"\\\\srv\\pics\\item.jpg"_s, u"C:evil"_s},
      {u"\\\\srv\\pics\\item"_s, u".."_s},  // no extension: the code alone
      {u"\\\\srv\\pics\\item.jpg"_s, u"evil"_s + QChar(0) + u"x"_s},
      {u"\\\\srv\\pics\\x/../../../evil.png"_s, QString()},  // "/" in the last piece of a share path
      {u"\\\\srv\\pics\\item./../../evil"_s, u"1"_s},        // and in its extension
      {u"\\\\srv\\pics\\.."_s, QString()},
      // What the tills' own system drops or takes for a device: ".. " is "..", ". . " is the
      // folder itself, and a picture copied to "COM1.jpg" goes to the serial port.
      {u"\\\\srv\\pics\\item"_s, u".. "_s},
      {u"\\\\srv\\pics\\item"_s, u". . "_s},
      {u"\\\\srv\\pics\\item.jpg"_s, u"COM1"_s},
      {u"\\\\srv\\pics\\item.jpg"_s, u"aux "_s},
      {u"\\\\srv\\pics\\item"_s, u"nul"_s},
      {u"\\\\srv\\pics\\item.jpg"_s, u"Lpt\u00b9"_s},
      {u"\\\\srv\\pics\\item.jpg"_s, u"CONOUT$"_s},
      {u"\\\\srv\\pics\\item.jpg"_s, u"a*b"_s},
      {u"\\\\srv\\pics\\item.jpg"_s, u"a?b"_s},
      {u"\\\\srv\\pics\\item.jpg"_s, u"a\tb"_s},
      {u"\\\\srv\\pics\\item.jpg"_s, u"a\rb"_s},
      {u"\\\\srv\\pics\\item.jpg"_s, QString(300, u'7')},  // longer than any file name
  };
  const QString outside = QFileInfo(cache_ + u"..").absoluteFilePath();
  const QStringList before = QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  for (const auto& [location, code] : cases) {
    Activate(location, code);
    EXPECT_EQ(Shown(), (std::vector{QString(), QString()})) << location << " " << code;
    EXPECT_THAT(Cached(), IsEmpty()) << location << " " << code;
  }
  EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
  EXPECT_EQ(Copies(), 0);
}

TEST_F(GoodsPicture, TheHandlerMayGiveThePictureOrChangeWhereItLies) {
  const Value state = NewObject(u"структура", u"_отказ", true);
  const auto handler = std::make_shared<onec::Overrides>(state);
  const Value own = NewObject(u"структура", u"Своя"_s);
  handler->Add(u"protectedmodules_получитькартинку_предобработка"_s, [&](Args args) {
    args[0] = u"\\\\srv\\pics\\other.png"_s;
    args[1] = u"42"_s;
    return Variant(own);
  });
  stand_->SetHandler(u"ProtectedModules.ПолучитьКартинку.ПредОбработка"_s, Variant(ObjectPtr(handler)));
  Activate(u"\\\\srv\\pics\\item.jpg"_s);
  for (const Value field : fields_) EXPECT_EQ(field.Get(u"картинка").ToObject(), own.ToObject());
  EXPECT_FALSE(QDir(cache_).exists());

  state.Call(u"вставить", u"_отказ", false);
  Activate(u"\\\\srv\\pics\\item.jpg"_s);
  EXPECT_EQ(Shown(), (std::vector{u"7x8"_s, u"7x8"_s}));
  EXPECT_THAT(Cached(), ElementsAre(u"42.png"_s));
}

}  // namespace
}  // namespace tillon::cashier
