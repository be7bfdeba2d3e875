#include "cashier/frame/transaction_journal.h"

#include "cashier/frame/component_log.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::tallix {
namespace {

// A goods code must not break the line or its fields.
QString Escaped(QString text) {
  text.remove(u'\r');
  text.remove(u'\n');
  return text.replace(u';', QStringLiteral("\\u003B"));
}

}  // namespace

QString JournalLine(const Transaction& t) {
  return FormatInvariant(u"%d;%s;%s;%d;%d;%d;%d;%s;%d;%.2f;%.3f;%.2f;", t.code, t.date.Format(u"dd.mm.yy"),
                         t.date.Format(u"hh:nn:ss"), t.type, t.pos_number, t.check_number, t.cashier_code,
                         Escaped(t.goods_code), t.section, t.price, t.quantity, t.sum);
}

QString TransactionJournal::FileName(DateTime date) const {
  QString folder = folder_;
  if (!folder.endsWith(u'\\') && !folder.endsWith(u'/')) folder += u'/';
  // One level, beneath the folder above it as the platform's calls reach it, so that a link another
  // account put on the way never has a folder made elsewhere; a failure shows as a failed append.
  if (!FolderExists(folder) && FolderExists(tillon::FolderOf(folder.chopped(1)))) {
    try {
      MakeFolders(folder);
    } catch (const std::exception&) {
      // shown by the append
    }
  }
  return folder + date.Format(u"yyyymmdd") + u".log";
}

void TransactionJournal::Write(const Transaction& transaction) {
  if (!active_ || folder_.isEmpty()) return;
  const QString line = JournalLine(transaction);
  // The day's file held is appended to as it is: its folder was there when it was opened. Only a
  // line that then fails has the folder looked for, and made, before it is appended once more.
  QString file = folder_;
  if (!file.endsWith(u'\\') && !file.endsWith(u'/')) file += u'/';
  file += transaction.date.Format(u"yyyymmdd") + u".log";
  const QByteArray bytes = (line + u"\r\n").toUtf8();
  if (file_ && file_->Path() == file) {
    try {
      file_->Append(bytes, Durability::kCached);
      return;
    } catch (const std::exception&) {
      file_.reset();
    }
  }
  file = FileName(transaction.date);
  try {
    if (!file_ || file_->Path() != file) file_.emplace(file);
    file_->Append(bytes, Durability::kCached);
  } catch (const std::exception& error) {
    file_.reset();
    LogMessage(1, Format(u"Journal: the line %s was not written to %s: %s", line, file,
                         QString::fromUtf8(error.what())));
  }
}

}  // namespace tillon::tallix
