// The client's files on the stand: pictures read from files, and КопироватьФайл with a share that
// a folder stands for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"
#include "stands/onec/form_values.h"
#include "stands/onec/stand.h"

namespace tillon::onec {
namespace {

using testing::HasSubstr;

// MakeFolders goes first so that a test can write deep into a folder that does not exist yet, such
// as a fresh share.
void Write(const QString& path, const QByteArray& bytes) {
  MakeFolders(QFileInfo(path).path());
  ReplaceFile(path, bytes);
}

class ClientFiles : public testing::Test {
 protected:
  // The raw string keeps JSON's own escapes, so the share's key is \\Server\Pics once parsed.
  // share_ goes into the JSON unescaped, which holds as long as the test path has no quote or
  // backslash. It is ready here because members are initialised before the constructor's body
  // runs.
  ClientFiles() {
    stand_ = Stand::FromJson(R"({"metadata": {"name": "Касса", "version": "5"},
                                 "shares": {"\\\\Server\\Pics": ")" +
                             share_.toUtf8() + R"(/"}})");
    global_ = stand_->Global();
  }
  Variant New(QStringView type, auto&&... args) { return global_.Call(u"NewObject", type, args...); }
  // 1C's refusal of `action`, as its text.
  static std::string Refusal(const std::function<void()>& action) {
    try {
      action();
    } catch (const Error& error) {
      return error.Message().toStdString();
    }
    // Reached when nothing was raised. The text contains none of the expected refusals, so the
    // check on it fails and prints it.
    return "no refusal";
  }

  const QString share_ = TestPath(u"share"_s);
  std::shared_ptr<Stand> stand_;
  Variant global_;
};

TEST_F(ClientFiles, APictureFileGivesItsSizeAndAnyOtherFileIsRefused) {
  // The lengths are passed because the headers contain zero bytes, at which a plain literal would
  // end. PNG sizes are big-endian, so 01 02 is 1 * 256 + 2 = 258; GIF and BMP put the low byte
  // first.
  const std::pair<QByteArray, QString> pictures[] = {
      {QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x01\x02\0\0\0\x03", 24) + QByteArray(13, 0),
       u"258x3"_s},
      {QByteArray("GIF89a\x05\x00\x06\x00", 10), u"5x6"_s},
      {QByteArray("BM") + QByteArray(16, 0) + QByteArray("\x07\0\0\0\x08\0\0\0", 8), u"7x8"_s},
      // SOI, an APP0 segment, then a baseline frame header of 9 high and 10 wide.
      {QByteArray("\xff\xd8\xff\xe0\x00\x04\x00\x00\xff\xc0\x00\x0b\x08\x00\x09\x00\x0a\x01", 18), u"10x9"_s},
  };
  for (const auto& [bytes, size] : pictures) {
    const QString path = TestPath(u"picture"_s);
    Write(path, bytes);
    // The path is given with backslashes, as on Windows, and must still find the file.
    const auto picture = New(u"Картинка", QString(path).replace(u'/', u'\\')).As<Picture>();
    ASSERT_TRUE(picture) << size;
    EXPECT_EQ(u"%1x%2"_s.arg(picture->width).arg(picture->height), size);
    EXPECT_EQ(picture->data, bytes);
  }
  // The name ends in .png, yet the content decides; the pictures above had no extension at all.
  Write(TestPath(u"text.png"_s), "not a picture");
  EXPECT_THAT(Refusal([&] { New(u"Картинка", TestPath(u"text.png"_s)); }),
              HasSubstr("Неверный формат картинки"));
  EXPECT_THAT(Refusal([&] { New(u"Картинка", TestPath(u"none.png"_s)); }), HasSubstr("Файл не обнаружен"));
  EXPECT_THAT(Refusal([&] { New(u"Картинка", 5); }), HasSubstr("ожидается строка"));
  EXPECT_TRUE(New(u"Картинка", Variant()).As<Picture>()->data.isEmpty());
}

TEST_F(ClientFiles, CopiesFromAShareThatAFolderStandsFor) {
  Write(share_ + u"/a/milk.jpg", "milk");
  const QString target = TestPath(u"cache/milk.jpg"_s);
  MakeFolders(TestPath(u"cache"_s));
  // An old file at the target makes the copy show that it overwrites.
  Write(target, "old");
  global_.Call(u"КопироватьФайл", u"\\\\server\\pics\\a\\milk.jpg"_s, target);
  EXPECT_EQ(ReadFile(target), "milk") << "the share's name is blind to case, and the target replaced";
  EXPECT_EQ(stand_->Messages().filter(u"КопироватьФайл"_s).size(), 1);

  const std::pair<QString, std::string> refusals[] = {
      {u"\\\\other\\pics\\a\\milk.jpg"_s, "Не найден сетевой путь"},
      {u"\\\\server\\pics\\a\\none.jpg"_s, "Файл не обнаружен"},
      {u"\\\\server\\pics\\a"_s, "Файл не обнаружен"},  // a folder
  };
  for (const auto& [source, refusal] : refusals)
    EXPECT_THAT(Refusal([&] { global_.Call(u"КопироватьФайл", source, target); }), HasSubstr(refusal));
  // The source exists here, so the refusal comes from the target: its folder was not made, and the
  // copy does not make it.
  EXPECT_THAT(Refusal([&] {
                global_.Call(u"КопироватьФайл", u"\\\\server\\pics\\a\\milk.jpg"_s, TestPath(u"no/such/x"_s));
              }),
              HasSubstr("Ошибка копирования файла"));
}

}  // namespace
}  // namespace tillon::onec
