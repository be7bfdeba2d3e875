/*
 * Keeps the slip template in an XML file and writes the dated log, both in one shared folder that
 * is made on demand. File bytes pass through the module's code page on the way in and out, while
 * the XML parser works on UTF-8 in between. Loading falls back to the built-in template when there
 * is no usable XML, and saving starts from an empty skeleton in the same case. Log swallows its
 * own failures so that logging cannot break an operation; the other functions raise theirs to the
 * caller.
 */
#include "payments/modules/loyalix/files.h"

#include <mutex>
#include <pugixml.hpp>

#include "payments/kit/module_text.h"
#include "payments/modules/loyalix/slip.h"
#include "platform/automation/hresult.h"
#include "platform/core/clock.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"

namespace tillon::loyalix {
namespace {

constexpr int kLevelLimit = 4;
// Far beyond what a template or a file of settings holds: a file beyond it is refused unread.
constexpr qsizetype kMostSettings = 1024 * 1024;
constexpr char kSkeleton[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?><config><cheque_template></cheque_template></config>";
constexpr char kTemplateNode[] = "/config/cheque_template";

// The file's bytes are code page 1251 whatever the declaration says; pugixml reads UTF-8.
bool Parse(pugi::xml_document& document, const QByteArray& bytes) {
  const QByteArray utf8 = payments::ModuleBytesToText(bytes).toUtf8();
  // Keeping the declaration node means that a save writes the file's own declaration back, with
  // its encoding name. The explicit UTF-8 argument makes pugixml ignore that name here, as the
  // buffer has already been converted.
  return document.load_buffer(utf8.constData(), utf8.size(), pugi::parse_default | pugi::parse_declaration,
                              pugi::encoding_utf8);
}

pugi::xml_node TemplateNode(const pugi::xml_document& document) {
  const pugi::xml_node node = document.select_node(kTemplateNode).node();
  if (!node) throw AutomationError(hr::kPointer);
  return node;
}

}  // namespace

// Defined out of line so that the class's vtable and type information, which catch clauses match
// on, are emitted with this file.
MidoraError::~MidoraError() = default;

QString MidoraFolder(QStringView subfolder) {
  QString folder = MachineDataFolder() + u"/Midora/" + subfolder;
  // Both forms end in one slash: no subfolder gives ".../Midora/" and "Logs" gives
  // ".../Midora/Logs/". Callers append file names directly.
  if (!folder.endsWith(u'/')) folder += u'/';
  if (!FolderExists(folder)) {
    try {
      MakeFolders(folder);
    } catch (const SystemError& error) {
      throw MidoraError(error.Code(), Format(u"Невозможно создать директорию '%s'", folder));
    } catch (const std::exception&) {
      throw MidoraError(5, Format(u"Невозможно создать директорию '%s'", folder));
    }
  }
  return folder;
}

QString TemplateFilePath() {
  static const char kHere = 0;
  return MidoraFolder() + StemOf(ModulePathOf(&kHere)) + u".xml";
}

QString LoadSlipTemplate() {
  const std::optional<QByteArray> bytes = TryReadFile(TemplateFilePath(), kMostSettings);
  pugi::xml_document document;
  if (!bytes || !Parse(document, *bytes)) return DefaultSlipTemplate();
  QString text;
  // Joins all text pieces, since the template may stand in several: pugixml writes a CDATA text
  // containing "]]>" as two sections. An element without text gives an empty template, not the
  // built-in one.
  for (const pugi::xml_node child : TemplateNode(document).children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      text += QString::fromUtf8(child.value());
  }
  return text;
}

void SaveSlipTemplate(const QString& slip_template) {
  const QString path = TemplateFilePath();
  pugi::xml_document document;
  const std::optional<QByteArray> bytes = TryReadFile(path, kMostSettings);
  if (!bytes || !Parse(document, *bytes)) {
    document.reset();
    if (!Parse(document, kSkeleton)) throw MidoraError(20, u"Ошибка создания XML для сохранения");
  }
  pugi::xml_node node = TemplateNode(document);
  while (node.first_child()) node.remove_child(node.first_child());
  node.append_child(pugi::node_cdata).set_value(slip_template.toUtf8().constData());
  struct Writer : pugi::xml_writer {
    void write(const void* data, size_t size) override {
      utf8.append(static_cast<const char*>(data), qsizetype(size));
    }
    QByteArray utf8;
  } writer;
  // Raw format adds no indentation, which would otherwise become stray white space in the file.
  document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
  try {
    ReplaceFile(path, payments::TextToModuleBytes(QString::fromUtf8(writer.utf8)));
  } catch (const std::exception& error) {
    throw AutomationError(hr::kAccessDenied, ErrorText(error));
  }
}

void Log(int level, const QString& text) {
  if (level > kLevelLimit) return;
  static std::mutex lock;
  // Held from reading the clock to the end of the write, so entries of different threads neither
  // mix nor stand out of time order. Each entry begins with its line break instead of ending in
  // one.
  const std::scoped_lock guard(lock);
  try {
    const DateTimeFields now = Now().Fields();
    const QString path =
        MidoraFolder(u"Logs") + Format(u"%.4d%.2d%.2d_%s.log", now.year, now.month, now.day, u"k1c");
    const QString prefix =
        Format(u"\r\n%.2d:%.2d:%.2d.%.3d:  ", now.hour, now.minute, now.second, now.millisecond);
    AppendToFile(path, payments::TextToModuleBytes(prefix + text));
  } catch (const std::exception&) {
  }
}

}  // namespace tillon::loyalix
