/*
 * Checks that AbsolutePath works on the text of a path alone: backslashes turn into slashes, "."
 * and ".." levels fold away, and a relative path goes under the current folder.
 */
#include "platform/storage/absolute_paths.h"

#include <gtest/gtest.h>

#include <QDir>

namespace tillon {
namespace {

using namespace Qt::StringLiterals;

TEST(AbsolutePaths, AreMadeAsTextAgainstTheCurrentFolder) {
  const QString here = QDir::currentPath();
  const struct {
    QString path, absolute;
  } cases[] = {
      {u""_s, u""_s},
      {u"/var/log/../tmp//a.txt"_s, u"/var/tmp/a.txt"_s},
      {u"\\var\\.\\a.txt"_s, u"/var/a.txt"_s},
      {u"logs/a.txt"_s, here + u"/logs/a.txt"_s},
      {u"./a/../b"_s, here + u"/b"_s},
      {u"/no/such/link/.."_s, u"/no/such"_s},  // nothing is looked at: ".." takes the level away
  };
  // The path is printed because every row fails at this same line.
  for (const auto& c : cases) EXPECT_EQ(AbsolutePath(c.path), c.absolute) << c.path.toStdString();
}

}  // namespace
}  // namespace tillon
