// The driver object, its windows and its 1C classes are loaded into one process, where they must
// share one engine: one log, one translation, one set of plug-in makers. A static defined in two of
// their files exists twice in that process.
#include <QSet>

#include "platform/io/process.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

// The statics that `file` defines in the project's namespace, by their demangled names: objects in
// writable data (guards too), not constants, which the loader alone writes.
QSet<QString> StaticsOf(const QString& file) {
  const ProcessResult table = RunProcess(u"objdump"_s, {u"--syms"_s, u"--demangle"_s, file});
  if (table.exit_code != 0) {
    throw Error(u"objdump fails on "_s + file + u": "_s + QString::fromUtf8(table.error_output));
  }
  QSet<QString> statics;
  for (const QByteArray& line : table.output.split('\n')) {
    // "ADDRESS FLAGS SECTION<tab>SIZE [VISIBILITY] NAME", the flags seven characters wide.
    const qsizetype tab = line.indexOf('\t');
    if (tab < 0) continue;
    const QList<QByteArray> where = line.first(tab).simplified().split(' ');
    if (line.size() < 25 || line[23] != 'O') continue;
    if (!QList<QByteArray>{".data", ".bss", ".tdata", ".tbss"}.contains(where.last())) continue;
    QByteArray name = line.mid(tab + 1).trimmed();
    name = name.mid(name.indexOf(' ') + 1).trimmed();  // past the size
    if (name.startsWith('.')) name = name.mid(name.indexOf(' ') + 1).trimmed();
    if (name.contains("tillon::")) statics.insert(QString::fromUtf8(name));
  }
  return statics;
}

TEST(OneDriverLibrary, NoStaticOfTheDriverIsDefinedInTwoOfItsFiles) {
  const QStringList files = {u"lib/libtillon_driver.so"_s, u"lib/Fiskora.so"_s, u"lib/FiskoraDialogs.so"_s,
                             u"lib/Fiskora1C.so"_s};
  QList<QSet<QString>> statics;
  for (const QString& file : files) statics.push_back(StaticsOf(BuildPath(file)));
  // The log and the translation of the windows' texts among them.
  EXPECT_TRUE(statics[0].contains(u"tillon::driver::GlobalLogger()::log_file"_s));
  EXPECT_TRUE(statics[0].contains(u"tillon::driver::(anonymous namespace)::translation"_s));
  for (qsizetype i = 0; i < files.size(); ++i) {
    for (qsizetype j = i + 1; j < files.size(); ++j) {
      const QSet<QString> both = QSet<QString>(statics[i]).intersect(statics[j]);
      EXPECT_TRUE(both.isEmpty()) << files[i].toStdString() << " and " << files[j].toStdString()
                                  << " both define " << both.size() << ", such as "
                                  << both.values().first().toStdString();
    }
  }
}

}  // namespace
}  // namespace tillon::driver
