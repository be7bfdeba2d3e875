#include "driver/common/log_file.h"

#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::driver {
namespace {

// How many lines may be written between two looks at the file's real size.
constexpr int kLinesPerMeasure = 64;

QStringView LevelText(TLogFile::Level level) {
  switch (level) {
    case TLogFile::Level::kTrace: return u"[TRACE] ";
    case TLogFile::Level::kInfo: return u"[ INFO] ";
    case TLogFile::Level::kError: return u"[ERROR] ";
    case TLogFile::Level::kDebug: return u"[DEBUG] ";
  }
  return u"[DEBUG] ";
}

QString Suffixed(const QString& name, int32_t number) { return name + u'.' + QString::number(number); }

}  // namespace

TLogFile::TLogFile() = default;
TLogFile::~TLogFile() = default;

void TLogFile::SetEnabled(bool value) {
  std::lock_guard guard(lock_);
  if (value == Enabled()) return;
  file_.reset();
  enabled_.store(value, std::memory_order_relaxed);
}

void TLogFile::SetFileName(const QString& value) {
  std::lock_guard guard(lock_);
  if (value == file_name_) return;
  file_.reset();
  file_name_ = value;
}

QString TLogFile::FileName() const {
  std::lock_guard guard(lock_);
  return file_name_;
}

void TLogFile::SetMaxFileSize(int32_t value) {
  std::lock_guard guard(lock_);
  max_file_size_ = value;
}

int32_t TLogFile::MaxFileSize() const {
  std::lock_guard guard(lock_);
  return max_file_size_;
}

void TLogFile::SetMaxFileCount(int32_t value) {
  std::lock_guard guard(lock_);
  max_file_count_ = value;
}

int32_t TLogFile::MaxFileCount() const {
  std::lock_guard guard(lock_);
  return max_file_count_;
}

bool TLogFile::Opened() const {
  std::lock_guard guard(lock_);
  return file_ != nullptr;
}

void TLogFile::CloseFile() {
  std::lock_guard guard(lock_);
  file_.reset();
}

void TLogFile::Error(QStringView data, const std::exception& error) {
  if (!Enabled()) return;
  AddLine(Level::kError, data.toString() + u' ' + ErrorText(error));
}

void TLogFile::Debug(QStringView data, const Variant& value) {
  if (!Enabled()) return;
  AddLine(Level::kDebug, data.toString() + u'=' + VariantToStr(value));
}

void TLogFile::Debug(QStringView data, std::span<const Variant> params, const Variant& value) {
  if (!Enabled()) return;
  AddLine(Level::kDebug, data.toString() + ParamsToStr(params) + u'=' + VariantToStr(value));
}

void TLogFile::Trace(QStringView data, std::span<const Variant> params) {
  if (Enabled()) AddLine(Level::kTrace, data.toString() + ParamsToStr(params));
}
void TLogFile::Info(QStringView data, std::span<const Variant> params) {
  if (Enabled()) AddLine(Level::kInfo, data.toString() + ParamsToStr(params));
}
void TLogFile::Debug(QStringView data, std::span<const Variant> params) {
  if (Enabled()) AddLine(Level::kDebug, data.toString() + ParamsToStr(params));
}
void TLogFile::Error(QStringView data, std::span<const Variant> params) {
  if (Enabled()) AddLine(Level::kError, data.toString() + ParamsToStr(params));
}

QString TLogFile::GetLineHeader(Level level) {
  const DateTimeFields now = Now().Fields();
  return Format(u"[%s] ", Format(u"%.2d.%.2d.%.4d %.2d:%.2d:%.2d.%.3d", now.day, now.month, now.year,
                                 now.hour, now.minute, now.second, now.millisecond)) +
         Format(u"[%.8d] ", CurrentThreadId()) + LevelText(level);
}

void TLogFile::AddLine(Level level, QStringView text) {
  if (!Enabled()) return;
  try {
    // The header is made under the lock, so that the lines of the file are in time order.
    std::lock_guard guard(lock_);
    Write(ToAnsi(GetLineHeader(level) + text + u"\r\n"));
  } catch (...) {
    // A log is no reason to fail the work it describes.
  }
}

void TLogFile::Write(QByteArrayView bytes) {
  std::lock_guard guard(lock_);
  if (!Enabled()) return;
  if (!OpenFile()) return;
  try {
    file_->Write(bytes);
    if (max_file_size_ <= 0) return;
    size_estimate_ += bytes.size();
    const int64_t limit = int64_t{max_file_size_} * 1048576;
    if (size_estimate_ > limit || ++lines_since_measure_ >= kLinesPerMeasure) {
      size_estimate_ = file_->Size();
      lines_since_measure_ = 0;
      if (size_estimate_ > limit) RollOver();
    }
  } catch (const std::exception&) {
    file_.reset();
  }
}

bool TLogFile::OpenFile() {
  std::lock_guard guard(lock_);
  if (file_) return true;
  if (file_name_.isEmpty()) return false;
  try {
    const QString folder = FolderOf(file_name_);
    if (!folder.isEmpty() && !FolderExists(folder)) MakeFolders(folder);
    file_ = std::make_unique<AppendFile>(file_name_);
    size_estimate_ = file_->Size();
    lines_since_measure_ = 0;
  } catch (const std::exception&) {
    file_.reset();
  }
  return file_ != nullptr;
}

// The current file and at most max_file_count_ older ones remain, ".1" the newest.
void TLogFile::RollOver() {
  std::lock_guard guard(lock_);
  if (max_file_count_ <= 0) return;
  try {
    RemoveFile(Suffixed(file_name_, max_file_count_));
    for (int32_t n = max_file_count_ - 1; n >= 1; --n) {
      if (FileExists(Suffixed(file_name_, n)))
        RenameFile(Suffixed(file_name_, n), Suffixed(file_name_, n + 1));
    }
    file_.reset();
    RenameFile(file_name_, Suffixed(file_name_, 1));
  } catch (const std::exception&) {
    // The lines go on into whatever file the name now opens.
  }
  file_.reset();
  OpenFile();
}

TLogFile& GlobalLogger() {
  // Never destroyed, so that a thread still logging while the process exits finds it whole.
  static TLogFile* const log_file = new TLogFile;
  return *log_file;
}

void FreeLogFile() {
  TLogFile& log_file = GlobalLogger();
  log_file.SetEnabled(false);
  log_file.SetFileName({});
  log_file.SetMaxFileSize(0);
  log_file.SetMaxFileCount(0);
}

QString StrToText(QStringView text) {
  if (text.isEmpty()) return u"''"_s;
  QString result;
  bool quoted = false;
  for (const QChar c : text) {
    if (c.unicode() >= 32) {
      if (!quoted) result += u'\'';
      quoted = true;
      result += c;
    } else {
      if (quoted) result += u'\'';
      quoted = false;
      result += Format(u"#$%.2x", c.unicode()).toLower();
    }
  }
  if (quoted) result += u'\'';
  return result;
}

QString VarArrayToStr(std::span<const Variant> items) {
  QString result = u"("_s;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) result += u", ";
    result += VariantToStr(items[i]);
  }
  return result + u')';
}

QString ParamsToStr(std::span<const Variant> params) { return VarArrayToStr(params); }

QString VariantToStr(const Variant& value) {
  try {
    if (value.IsNull()) return u"NULL"_s;
    if (value.IsText()) return StrToText(value.ToText());
    if (value.IsArray()) return VarArrayToStr(value.ToArray());
    if (value.Type() == VarType::kBytes) return StrToText(QString::fromLatin1(value.ToBytes()));
    return value.ToText();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace tillon::driver
