// Any bytes as a file that the UTM brought: the first byte picks the reader (the value tree, the
// ticket, the signature file, the key fields, the product reference, certificates A and B, the
// inventory receipt, the stamps, the UTM's list of links, the waybill with its certificate, or the
// texts of dates and numbers), the rest is the file. A reader returns its result or raises the
// platform's error; it never reads past the file.
#include <cstddef>
#include <cstdint>

#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/egais/frame.h"
#include "cashier/runtime/module_variables.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "stands/onec/stand.h"

namespace {

using namespace tillon;
using namespace tillon::cashier;
using namespace Qt::StringLiterals;

constexpr char kShop[] = R"({
  "metadata": {"name": "Тиллон5", "version": "5.1.7.19"},
  "settings": {},
  "session": {"linux": true, "режимавтоматическоготестирования": true, "режимотладки": false},
  "egais": {}
})";

QString Write(const QString& name, QByteArrayView bytes) {
  const QString folder = TempFolder() + u"/EGAIS/";
  MakeFolders(folder);
  ReplaceFile(folder + name, bytes);
  return folder + name;
}

void Read(uint8_t reader, const QByteArray& bytes) {
  const QString file = Write(u"reply.xml"_s, bytes);
  switch (reader % 13) {
    case 0: {
      const Value tree = чтениемногоуровневогофайлаxml_в_деревозначений_вар(file);
      (void)найтивстроках_вар(tree.Get(u"строки"), u"DOCID"_s, u"НаименованиеБезПеремВРег"_s);
      break;
    }
    case 1:
      (void)разобратьфайлтикет_вар(чтениемногоуровневогофайлаxml_в_деревозначений_вар(file), file);
      break;
    case 2: (void)егс_разобратьфайлподписи_вар(file); break;
    case 3:
      for (const QString kind : {u"СправкаБ"_s, u"ТТН"_s})
        (void)егс_получитьзначенияключевыхполейфайлаxml_вар(file, kind);
      break;
    case 4: (void)разобратьфайлсправочникаалкогольнойпродукции_v2_вар(file); break;
    case 5: (void)разобратьфайлсправкиа_v2_вар(file); break;
    case 6: (void)разобратьфайлсправкиб_v2_вар(file); break;
    case 7: (void)разобратьфайлквитанцииорегистрациипоактуинвентаризации_v2_вар(file); break;
    case 8: (void)разобратьфайлакцизныхмарок_вар(file); break;
    case 9: (void)обработатьфайлссылок_с_утм_и_получитьссылкипоид_вар(file, u"a1b2c3"_s); break;
    case 10: (void)прочитатьxmlвстроку_стр(file); break;
    case 11: {
      // The waybill and its certificate B, cut apart at the first zero byte.
      const qsizetype cut = bytes.indexOf('\0');
      const QString waybill = Write(u"ttn.xml"_s, bytes.left(cut < 0 ? bytes.size() : cut));
      const QString certificate = Write(u"b.xml"_s, cut < 0 ? QByteArray() : bytes.mid(cut + 1));
      (void)разобратьфайлттн_вар(чтениемногоуровневогофайлаxml_в_деревозначений_вар(waybill),
                                 чтениемногоуровневогофайлаxml_в_деревозначений_вар(certificate),
                                 u"ttn.xml"_s, u"b.xml"_s);
      break;
    }
    default: {
      QString text = QString::fromUtf8(bytes);
      (void)получитьчисловформатеxml_стр(text);
      (void)egais::XmlNumber(text);
      (void)получитьчислосзапятой_стр(text);
      (void)егс_получитьпорядковыйномерссылки_инт(text);
      (void)получитьстрокудляименифайла_стр(text);
      (void)егс_преобразоватьстрокувдату_дат(text);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // One shop for the run, as a till keeps its configuration from one answer to the next; the
  // module's variables start afresh with each input.
  static const std::shared_ptr<onec::Stand> stand = [] {
    std::shared_ptr<onec::Stand> made = onec::Stand::FromJson(kShop);
    SetConnection(Value(Variant(made->Connection())));
    return made;
  }();
  try {
    Read(data[0], QByteArray(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1)));
  } catch (const Error&) {
  }
  ClearModuleVariants();
  return 0;
}
