#include "launcher/zip_archiver.h"

#include <zlib.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimeZone>
#include <optional>
#include <vector>

#include "launcher/status.h"
#include "launcher/text_functions.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::posgate {

namespace {

constexpr qsizetype kBlock = 0x80000;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr uint32_t kAllOnes32 = 0xFFFFFFFF;
constexpr uint16_t kAllOnes16 = 0xFFFF;
constexpr uint64_t kCentralZip64From = 0x7FFFFFFF;
constexpr int kMaxName = 260;
constexpr uint32_t kFolderAttribute = 0x10, kArchiveAttribute = 0x20, kReadOnlyAttribute = 0x01;
// The upper half of the external attributes holds the entry's Unix mode, its kind and its permission
// bits, as zip tools on Unix store it beside the attributes in MS-DOS form: the unzip of the system
// takes it from an archive of either kind (the upper byte of "version made by" 0 or 3), and names with
// "\" between folders only from one of MS-DOS form, which these archives stay.
constexpr uint32_t kUnixKind = 0170000, kUnixFile = 0100000, kUnixFolder = 0040000;
// The mode of an entry whose archive records none: its owner's alone.
constexpr uint32_t kUnrecordedFile = 0600, kUnrecordedFolder = 0700;

void Put16(QByteArray& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}
void Put32(QByteArray& out, uint32_t value) {
  Put16(out, static_cast<uint16_t>(value & 0xFFFF));
  Put16(out, static_cast<uint16_t>(value >> 16));
}
void Put64(QByteArray& out, uint64_t value) {
  Put32(out, static_cast<uint32_t>(value & 0xFFFFFFFF));
  Put32(out, static_cast<uint32_t>(value >> 32));
}
uint64_t Get(const QByteArray& bytes, qsizetype at, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

struct DosTime {
  uint16_t time = 0, date = (1 << 5) | 1;
};

// The last-write time in DOS form, taken in UTC.
DosTime ToDos(const QDateTime& moment) {
  const QDateTime utc = moment.toUTC();
  if (!utc.isValid() || utc.date().year() < 1980) return {};
  const QDate date = utc.date();
  const QTime time = utc.time();
  return {.time = static_cast<uint16_t>((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2)),
          .date = static_cast<uint16_t>(((std::min(date.year(), 2107) - 1980) << 9) | (date.month() << 5) |
                                        date.day())};
}

QDateTime FromDos(uint16_t time, uint16_t date) {
  const QDate day(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
  const QTime clock((time >> 11) & 0x1F, (time >> 5) & 0x3F, (time & 0x1F) * 2);
  return QDateTime(day.isValid() ? day : QDate(1980, 1, 1), clock.isValid() ? clock : QTime(0, 0),
                   QTimeZone::utc());
}

uint32_t AttributesOf(const HeldFolder::Entry& entry) {
  const bool folder = entry.kind == HeldFolder::Entry::kFolder;
  uint32_t attributes = folder ? kFolderAttribute : kArchiveAttribute;
  if ((entry.mode & 0222) == 0) attributes |= kReadOnlyAttribute;
  return attributes | (((folder ? kUnixFolder : kUnixFile) | (entry.mode & 0777)) << 16);
}

DosTime ToDos(int64_t modified_ns) {
  return ToDos(QDateTime::fromMSecsSinceEpoch(modified_ns / 1'000'000, QTimeZone::utc()));
}

// A file name beneath a folder that RemoveDrafts knows for a draft.
QString DraftName() { return u".tillon-%1.tmp"_s.arg(QRandomGenerator::system()->generate64(), 0, 16); }

bool IsStoredOnly(const QString& file, uint64_t size) {
  if (size < 128) return true;
  static const QStringList kPacked = {u".ZIP"_s, u".ARJ"_s, u".RAR"_s, u".CAB"_s, u".TAR"_s,
                                      u".LZH"_s, u".7Z"_s,  u".JPG"_s, u".TIF"_s};
  return kPacked.contains(ExtensionOf(file).toUpper());
}

constexpr uint16_t kUtf8Names = 0x0800;  // general purpose flag bit 11

// A name in code page 866, as every reader of these archives expects; one that the code page cannot
// hold is written in UTF-8 and flagged so, rather than lose its letters.
QByteArray EncodeName(const QString& name, uint16_t& flags) {
  const QByteArray oem = ToOem(name);
  if (FromOem(oem) == name) {
    flags = 0;
    return oem;
  }
  flags = kUtf8Names;
  return name.toUtf8();
}

// The Info-ZIP Unicode Path field beside a UTF-8 name: the unzip of the system takes the flag of a
// name only from archives made elsewhere than under MS-DOS, but takes this field from any archive.
QByteArray UnicodePathField(const QByteArray& name, uint16_t flags) {
  if (!(flags & kUtf8Names)) return {};
  QByteArray field;
  Put16(field, 0x7075);
  Put16(field, static_cast<uint16_t>(5 + name.size()));
  field += char(1);
  Put32(field, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(name.constData()),
                                           static_cast<uInt>(name.size()))));
  return field + name;
}

bool EscapesItsFolder(const QString& name) {
  if (name.startsWith(u'\\') || name.startsWith(u'/')) return true;
  if (name.size() >= 2 && name[1] == u':') return true;
  for (const QString& part : QString(name).replace(u'\\', u'/').split(u'/')) {
    if (part == u"..") return true;
  }
  return false;
}

// The total size of the files beneath `folder`, exclusions not applied, for the progress alone.
uint64_t TotalSize(const HeldFolder& folder) {
  uint64_t total = 0;
  for (const HeldFolder::Entry& entry : folder.List()) {
    if (entry.kind == HeldFolder::Entry::kFile) total += static_cast<uint64_t>(entry.size);
    if (entry.kind == HeldFolder::Entry::kFolder) total += TotalSize(folder.Folder(entry.name));
  }
  return total;
}

}  // namespace

struct CZipZh::Entry {
  QString name;
  uint16_t method = 0;
  DosTime time;
  uint32_t crc = 0;
  uint64_t compressed = 0, size = 0, offset = 0;
  uint32_t attributes = 0;
  uint16_t flags = 0;
  bool folder = false;
  std::optional<uint32_t> mode;  // the permission bits that the archive records
};

CZipZh::CZipZh(IStatusDlg* status) : logger_(GetLauncherLogger(u"CZipZh"_s)), status_(status) {
  LogInfo(logger_, u"Инициализация (c GUI) ");
}

CZipZh::~CZipZh() = default;

bool CZipZh::IsOwnFile(const HeldFolder::Entry& entry, const QString& path) const {
  const QString native = NativePath(path);
  if (native == data_path_ || native == directory_path_ || native == archive_path_) return true;
  for (const std::optional<HeldFile>* own : {&data_file_, &directory_file_}) {
    if (!*own) continue;
    const HeldFolder::Entry file = (*own)->Look();
    if (file.device == entry.device && file.inode == entry.inode) return true;
  }
  return false;
}

// Made anew beside the archive, through the descriptor of its folder: a link at either name is
// taken away, never written through.
bool CZipZh::OpenTempFiles() {
  try {
    archive_folder_.emplace(into_ ? into_->Folder({}) : HeldFolder::Open(FolderOf(archive_path_)));
    for (const QString& path : {data_path_, directory_path_}) archive_folder_->Remove(FileNameOf(path));
    // What they hold is the packed files', some of which only their owner may read.
    data_file_.emplace(archive_folder_->CreateFile(FileNameOf(data_path_), 0600));
    directory_file_.emplace(archive_folder_->CreateFile(FileNameOf(directory_path_), 0600));
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    RemoveOwnFiles(false);
    return false;
  }
  // Unbuffered, so that a write that does not fit on the disk fails where it is made, and is never
  // one that a later flush loses unseen.
  if (!data_.open(data_file_->Descriptor(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                  QFileDevice::DontCloseHandle) ||
      !directory_.open(directory_file_->Descriptor(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                       QFileDevice::DontCloseHandle)) {
    RemoveOwnFiles(false);
    return false;
  }
  return true;
}

// The temporary files, and with `archive_too` the archive that this packing renamed into place.
void CZipZh::RemoveOwnFiles(bool archive_too) {
  data_.close();
  directory_.close();
  data_file_.reset();
  directory_file_.reset();
  archive_.reset();
  if (!archive_folder_) return;
  QStringList names = {FileNameOf(directory_path_), FileNameOf(data_path_)};
  if (archive_too) names << FileNameOf(archive_path_);
  for (const QString& name : names) {
    try {
      archive_folder_->Remove(name);
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
    }
  }
}

bool CZipZh::Zip(const QString& text, const QString& archive) {
  archive_path_ = NativePath(archive);
  const QString source = NativePath(StripTrailingSeparators(SplitToStringList(*this, text)));
  if (source.isEmpty()) return false;
  const QString stem =
      ExtensionOf(archive_path_).isEmpty() ? archive_path_ : ChangeExtension(archive_path_, {});
  data_path_ = stem + u".tmp";
  directory_path_ = stem + u".eon";
  const bool result = Pack(source);
  archive_folder_.reset();
  return result;
}

bool CZipZh::Zip(const QString& source, const HeldFolder& folder, const QString& name) {
  into_ = &folder;
  const bool result = Zip(source, folder.PathOf(name));
  into_ = nullptr;
  return result;
}

bool CZipZh::Pack(const QString& source) {
  // The source is looked at from its folder, as every entry beneath it is: a link there is no source.
  std::optional<HeldFolder> parent, whole;
  std::optional<HeldFolder::Entry> listed;
  try {
    if (from_ && QDir::cleanPath(from_->Path()) == QDir::cleanPath(source)) {
      whole = from_->Folder({});
      listed = whole->Self();
      listed->name = FileNameOf(source);
    } else if (from_ && QDir::cleanPath(from_->Path()) == QDir::cleanPath(FolderOf(source))) {
      parent = from_->Folder({});
      listed = parent->Look(FileNameOf(source));
    } else {
      parent = HeldFolder::TryOpen(FolderOf(source));
      if (parent) listed = parent->Look(FileNameOf(source));
    }
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    return false;
  }
  if (!listed) return false;
  if (!OpenTempFiles()) return false;
  const qsizetype prefix = source.size() - FileNameOf(source).size();
  entries_ = directory_size_ = directory_offset_ = directory_written_ = 0;
  processed_bytes_ = 0;
  total_bytes_ = 0;
  bool result = false;
  if (listed->kind == HeldFolder::Entry::kFolder) {
    try {
      const HeldFolder folder = whole ? std::move(*whole) : parent->Folder(listed->name);
      const HeldFolder::Entry self = folder.Self();
      if (self.device != listed->device || self.inode != listed->inode) {
        throw Error(u"Архиватор. Каталог заменён во время архивации: "_s + source);
      }
      total_bytes_ = TotalSize(folder);
      if (total_bytes_ == 0) total_bytes_ = 1;
      result = DirTreeToZip(folder, source, prefix);
    } catch (const std::exception& error) {
      LogError(logger_, u"Архиватор.DirTreeToZip exception   Type={}, Text={} Data={}",
               {u"Error"_s, ErrorText(error), source});
      result = false;
    }
  } else {
    total_bytes_ = std::max<uint64_t>(1, static_cast<uint64_t>(listed->size));
    result = Compress(*parent, *listed, source, prefix);
  }
  if (result) result = GluelZip();
  data_.close();
  directory_.close();
  if (result && data_.error() != QFileDevice::NoError) {
    LogError(logger_, u"Архиватор.GluelZip exception   Type={}, Text={}.", {u"Error"_s, data_.errorString()});
    result = false;
  }
  if (result) result = SyncAndReadBack();
  bool renamed = false;
  if (result) {
    LogDebug(logger_, u"Архиватор. Начато переименования: {} -> {}", {data_path_, archive_path_});
    try {
      data_file_.reset();
      directory_file_.reset();
      archive_folder_->Rename(FileNameOf(data_path_), *archive_folder_, FileNameOf(archive_path_), true);
    } catch (const std::exception& error) {
      // A folder that cannot be synced after the rename: the archive is under its name, which a loss
      // of power may take back. The packing fails, and leaves no archive of its own.
      LogError(logger_, u"{}", {ErrorText(error)});
      renamed = archive_folder_->Look(FileNameOf(archive_path_)).has_value() &&
                !archive_folder_->Look(FileNameOf(data_path_)).has_value();
      result = false;
    }
    LogDebug(logger_, u"Архиватор. Результат переименования: {}", {result ? u"0"_s : u"1"_s});
  }
  if (result) {
    data_file_.reset();
    directory_file_.reset();
    try {
      archive_folder_->Remove(FileNameOf(directory_path_));
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
    }
  } else {
    RemoveOwnFiles(renamed);
  }
  return result;
}

// Each entry is reached by the descriptor of the folder that listed it and checked against the
// listing; a link, a pipe or a device that is not excluded fails the packing.
bool CZipZh::DirTreeToZip(const HeldFolder& folder, const QString& path_of_folder, qsizetype prefix) {
  try {
    bool result = AddFolderEntry(folder.Self(), path_of_folder, prefix);
    for (const HeldFolder::Entry& entry : folder.List()) {
      if (!result) break;
      const QString path = JoinPath(path_of_folder, entry.name);
      if (entry.kind == HeldFolder::Entry::kFolder) {
        LogInfo(logger_, u"Архивация каталога: {}", {path});
        if (Contains(path)) continue;
        const HeldFolder inner = folder.Folder(entry.name);
        const HeldFolder::Entry self = inner.Self();
        if (self.device != entry.device || self.inode != entry.inode) {
          LogError(logger_, u"Архиватор. Каталог заменён во время архивации: {}", {path});
          return false;
        }
        result = DirTreeToZip(inner, path, prefix);
        continue;
      }
      LogInfo(logger_, u"Архивация файла: {}", {path});
      if (Contains(path) || IsOwnFile(entry, path)) {
        processed_bytes_ += static_cast<uint64_t>(entry.size);
      } else if (entry.kind != HeldFolder::Entry::kFile) {
        LogError(logger_, u"Архиватор. Не архивируется \"{}\": не обычный файл", {path});
        return false;
      } else {
        result = Compress(folder, entry, path, prefix);
      }
    }
    return result;
  } catch (const std::exception& error) {
    LogError(logger_, u"Архиватор.DirTreeToZip exception   Type={}, Text={} Data={}",
             {u"Error"_s, ErrorText(error), path_of_folder});
    return false;
  }
}

bool CZipZh::AddFolderEntry(const HeldFolder::Entry& folder, const QString& path, qsizetype prefix) {
  Entry entry;
  entry.name = path.mid(prefix).replace(u'/', u'\\') + u'\\';
  entry.offset = static_cast<uint64_t>(data_.pos());
  entry.time = ToDos(folder.modified_ns);
  entry.attributes = AttributesOf(folder);
  entry.folder = true;
  const QByteArray name = EncodeName(entry.name, entry.flags);
  const QByteArray unicode = UnicodePathField(name, entry.flags);
  QByteArray header;
  Put32(header, kLocalSignature);
  Put16(header, 20);
  Put16(header, entry.flags);
  Put16(header, 0);
  Put16(header, entry.time.time);
  Put16(header, entry.time.date);
  Put32(header, 0);
  Put32(header, 0);
  Put32(header, 0);
  Put16(header, static_cast<uint16_t>(name.size()));
  Put16(header, static_cast<uint16_t>(unicode.size()));
  header += name + unicode;
  if (data_.write(header) != header.size()) return false;
  ++entries_;
  return WriteCentralEntry(entry);
}

// The file is held unshared from its open to its last byte: a file that another program holds open
// is not packed, and one that another opens meanwhile fails the entry, so that no entry holds a
// file torn by a writer. What is opened must be the file that was listed.
bool CZipZh::Compress(const HeldFolder& folder, const HeldFolder::Entry& listed, const QString& path,
                      qsizetype prefix) {
  std::optional<HeldFile> file;
  HeldFolder::Entry opened;
  try {
    file.emplace(folder.OpenFile(listed.name));
    file->HoldUnshared();
    opened = file->Look();
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    return false;
  }
  if (opened.device != listed.device || opened.inode != listed.inode) {
    LogError(logger_, u"Архиватор. Файл заменён во время архивации: {}", {path});
    return false;
  }
  Entry entry;
  entry.size = static_cast<uint64_t>(opened.size);
  entry.offset = static_cast<uint64_t>(data_.pos());
  entry.name = path.mid(prefix).replace(u'/', u'\\');
  entry.time = ToDos(opened.modified_ns);
  entry.attributes = AttributesOf(opened);
  entry.method = entry.size > 0 ? 8 : 0;
  const bool zip64 = entry.size >= kAllOnes32;
  const QByteArray name = EncodeName(entry.name, entry.flags);
  const QByteArray unicode = UnicodePathField(name, entry.flags);
  const auto local_header = [&] {
    QByteArray header;
    Put32(header, kLocalSignature);
    Put16(header, 20);
    Put16(header, entry.flags);
    Put16(header, entry.method);
    Put16(header, entry.time.time);
    Put16(header, entry.time.date);
    Put32(header, entry.crc);
    Put32(header, zip64 ? kAllOnes32 : static_cast<uint32_t>(entry.compressed));
    Put32(header, zip64 ? kAllOnes32 : static_cast<uint32_t>(entry.size));
    Put16(header, static_cast<uint16_t>(name.size()));
    Put16(header, static_cast<uint16_t>((zip64 ? 20 : 0) + unicode.size()));
    header += name;
    if (zip64) {
      Put16(header, 1);
      Put16(header, 16);
      Put64(header, entry.size);
      Put64(header, entry.compressed);
    }
    return header + unicode;
  };
  QByteArray header = local_header();
  if (data_.write(header) != header.size()) {
    LogError(logger_, u"Архиватор. PreWriteFullLFH exception   Type={}, Text={}.",
             {u"Error"_s, data_.errorString()});
    return false;
  }
  int last = Z_OK;
  if (entry.size > 0) {
    z_stream stream{};
    const int level = IsStoredOnly(path, entry.size) ? 0 : level_;
    if (const int started = deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_FILTERED); started != Z_OK) {
      LogError(logger_, u"Архиватор. Не удалось инициализировать буффер сжатия: Ret= {}",
               {QString::number(started)});
      return false;
    }
    std::vector<Bytef> output(kBlock);
    uLong crc = crc32(0, nullptr, 0);
    bool failed = false;
    uint64_t read = 0;
    for (bool finished = false; !finished && !failed;) {
      QByteArray input;
      try {
        input = file->Read(kBlock);
        file->RequireUnshared(u" во время чтения");
      } catch (const std::exception& error) {
        LogError(logger_, u"Архиватор.compress exception   Type={}, Text={} ",
                 {u"Error"_s, ErrorText(error)});
        failed = true;
        break;
      }
      read += static_cast<uint64_t>(input.size());
      crc = crc32(crc, reinterpret_cast<const Bytef*>(input.constData()), static_cast<uInt>(input.size()));
      finished = read >= entry.size || input.isEmpty();
      processed_bytes_ += static_cast<uint64_t>(input.size());
      ShowProgress(path);
      stream.next_in = reinterpret_cast<Bytef*>(input.data());
      stream.avail_in = static_cast<uInt>(input.size());
      do {
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        last = deflate(&stream, finished ? Z_FINISH : Z_NO_FLUSH);
        const qsizetype produced = static_cast<qsizetype>(output.size() - stream.avail_out);
        if (data_.write(reinterpret_cast<const char*>(output.data()), produced) != produced) {
          LogError(logger_, u"Архиватор.compress exception   Type={}, Text={} ",
                   {u"Error"_s, data_.errorString()});
          failed = true;
          break;
        }
        entry.compressed += static_cast<uint64_t>(produced);
      } while (stream.avail_out == 0);
      if (last == Z_STREAM_ERROR) failed = true;
    }
    deflateEnd(&stream);
    entry.crc = static_cast<uint32_t>(crc);
    if (failed || (last != Z_OK && last != Z_STREAM_END)) return false;
  }
  file.reset();
  ++entries_;
  header = local_header();
  const qint64 end = data_.pos();
  if (!data_.seek(static_cast<qint64>(entry.offset)) || data_.write(header) != header.size() ||
      !data_.seek(end)) {
    LogError(logger_, u"Архиватор. WriteFullLFH exception   Type={}, Text={}.",
             {u"Error"_s, data_.errorString()});
    return false;
  }
  return WriteCentralEntry(entry);
}

bool CZipZh::WriteCentralEntry(const Entry& entry) {
  const bool sizes = entry.size >= kCentralZip64From;
  const bool offset = entry.offset >= kCentralZip64From;
  QByteArray extra;
  if (sizes) {
    Put64(extra, entry.size);
    Put64(extra, entry.compressed);
  }
  if (offset) Put64(extra, entry.offset);
  uint16_t flags = 0;
  const QByteArray name = EncodeName(entry.name, flags);
  const QByteArray unicode = UnicodePathField(name, flags);
  QByteArray header;
  Put32(header, kCentralSignature);
  Put16(header, 20);
  Put16(header, 20);
  Put16(header, flags);
  Put16(header, entry.method);
  Put16(header, entry.time.time);
  Put16(header, entry.time.date);
  Put32(header, entry.crc);
  Put32(header, sizes ? kAllOnes32 : static_cast<uint32_t>(entry.compressed));
  Put32(header, sizes ? kAllOnes32 : static_cast<uint32_t>(entry.size));
  Put16(header, static_cast<uint16_t>(name.size()));
  Put16(header, static_cast<uint16_t>((extra.isEmpty() ? 0 : extra.size() + 4) + unicode.size()));
  Put16(header, 0);
  Put16(header, 0);
  Put16(header, 0);
  Put32(header, entry.attributes);
  Put32(header, offset ? kAllOnes32 : static_cast<uint32_t>(entry.offset));
  header += name;
  if (!extra.isEmpty()) {
    Put16(header, 1);
    Put16(header, static_cast<uint16_t>(extra.size()));
    header += extra;
  }
  header += unicode;
  if (directory_.write(header) != header.size()) {
    LogError(logger_, u"Архиватор. WriteFullLFH exception   Type={}, Text={}.",
             {u"Error"_s, directory_.errorString()});
    return false;
  }
  directory_written_ += static_cast<uint64_t>(header.size());
  return true;
}

// The directory file is joined only as far as it was written: one that came back shorter or longer
// than its entries, or whose close failed, fails the packing.
bool CZipZh::GluelZip() {
  directory_.close();
  bool opened = directory_.error() == QFileDevice::NoError;
  QString why = directory_.errorString();
  try {
    directory_file_.reset();
    if (opened) directory_file_.emplace(archive_folder_->OpenFile(FileNameOf(directory_path_)));
  } catch (const std::exception& error) {
    why = ErrorText(error);
    opened = false;
  }
  if (!opened ||
      !directory_.open(directory_file_->Descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
    LogError(logger_, u"Архиватор.GluelZip exception   Type={}, Text={}.", {u"Error"_s, why});
    return false;
  }
  const uint64_t data_size = static_cast<uint64_t>(data_.pos());
  const uint64_t size = static_cast<uint64_t>(directory_.size());
  const bool zip64 = data_size >= kAllOnes32 || size >= kAllOnes32 || entries_ >= kAllOnes16;
  uint64_t joined = 0;
  while (!directory_.atEnd()) {
    const QByteArray block = directory_.read(kBlock);
    if (block.isEmpty() || data_.write(block) != block.size()) {
      LogError(logger_, u"Архиватор.GluelZip exception   Type={}, Text={}.",
               {u"Error"_s, data_.errorString()});
      return false;
    }
    joined += static_cast<uint64_t>(block.size());
  }
  if (size != directory_written_ || joined != size) {
    LogError(logger_, u"Архиватор.GluelZip exception   Type={}, Text={}.",
             {u"Error"_s, u"the directory file holds "_s + QString::number(joined) + u" of its " +
                              QString::number(directory_written_) + u" bytes"});
    return false;
  }
  directory_offset_ = data_size;
  directory_size_ = size;
  QByteArray tail;
  if (zip64) {
    Put32(tail, kZip64EndSignature);
    Put64(tail, 44);
    Put16(tail, 0);
    Put16(tail, 0);
    Put32(tail, 0);
    Put32(tail, 0);
    Put64(tail, entries_);
    Put64(tail, entries_);
    Put64(tail, size);
    Put64(tail, data_size);
    Put32(tail, kZip64LocatorSignature);
    Put32(tail, 0);
    Put64(tail, data_size + size);
    Put32(tail, 1);
  }
  const uint16_t count = entries_ >= kAllOnes16 ? kAllOnes16 : static_cast<uint16_t>(entries_);
  Put32(tail, kEndSignature);
  Put16(tail, 0);
  Put16(tail, 0);
  Put16(tail, count);
  Put16(tail, count);
  Put32(tail, size >= kAllOnes32 ? kAllOnes32 : static_cast<uint32_t>(size));
  Put32(tail, data_size >= kAllOnes32 ? kAllOnes32 : static_cast<uint32_t>(data_size));
  Put16(tail, 0);
  if (data_.write(tail) != tail.size()) {
    LogError(logger_, u"Архиватор.GluelZip exception   Type={}, Text={}.", {u"Error"_s, data_.errorString()});
    return false;
  }
  return true;
}

// The joined data file is made durable and its directory read back, as a reader of the archive finds
// it, before it takes the archive's name: an archive that is there can be unpacked.
bool CZipZh::SyncAndReadBack() {
  const uint64_t entries = entries_, offset = directory_offset_, size = directory_size_;
  try {
    data_file_->Sync();
    archive_.emplace(archive_folder_->OpenFile(FileNameOf(data_path_)));
    archive_size_ = archive_->Look().size;
    const bool whole = FindEndRecord() && entries_ == entries && directory_offset_ == offset &&
                       directory_size_ == size && offset + size <= static_cast<uint64_t>(archive_size_) &&
                       ReadBackEntries();
    archive_.reset();
    if (!whole) {
      LogError(logger_, u"Архиватор. The packed archive does not read back whole: {}", {data_path_});
      return false;
    }
    return true;
  } catch (const std::exception& error) {
    archive_.reset();
    LogError(logger_, u"Архиватор.GluelZip exception   Type={}, Text={}.", {u"Error"_s, ErrorText(error)});
    return false;
  }
}

// Every central entry, and the local header that it points to, has its signature and its name.
bool CZipZh::ReadBackEntries() {
  uint64_t position = directory_offset_;
  for (uint64_t done = 0; done < entries_; ++done) {
    if (!SeekArchive(position)) return false;
    const QByteArray header = archive_->Read(46);
    if (header.size() != 46 || Get(header, 0, 4) != kCentralSignature) return false;
    const qsizetype name_size = static_cast<qsizetype>(Get(header, 28, 2));
    const qsizetype extra_size = static_cast<qsizetype>(Get(header, 30, 2));
    const QByteArray name = archive_->Read(name_size);
    const QByteArray extra = archive_->Read(extra_size);
    if (name_size == 0 || name.size() != name_size || extra.size() != extra_size) return false;
    uint64_t local = Get(header, 42, 4);
    if (local == kAllOnes32) {
      if (extra.size() < 12 || Get(extra, 0, 2) != 1) return false;
      local = Get(extra, 4 + Get(extra, 2, 2) - 8, 8);
    }
    if (local >= directory_offset_ || !SeekArchive(local)) return false;
    const QByteArray local_header = archive_->Read(30);
    if (local_header.size() != 30 || Get(local_header, 0, 4) != kLocalSignature ||
        static_cast<qsizetype>(Get(local_header, 26, 2)) != name_size || archive_->Read(name_size) != name) {
      return false;
    }
    position += 46 + static_cast<uint64_t>(name_size + extra_size + Get(header, 32, 2));
  }
  return position == directory_offset_ + directory_size_;
}

void CZipZh::ShowProgress(const QString& file) {
  if (!status_) return;
  status_->ShowStatus(u"Архивация " + CompactPath(file, 49) + u" \n " + QString::number(processed_bytes_) +
                      u" байт из " + QString::number(total_bytes_) + u"\n " +
                      QString::number(100 * processed_bytes_ / total_bytes_) + u" %");
}

bool CZipZh::Unzip(const QString& archive, const QString& folder) {
  try {
    return Unzip(archive, HeldFolder::Open(NativePath(folder)));
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    return false;
  }
}

bool CZipZh::Unzip(const QString& archive_text, const HeldFolder& folder) {
  try {
    const QString archive = NativePath(archive_text);
    archive_folder_.emplace(into_ ? into_->Folder({}) : HeldFolder::Open(FolderOf(archive)));
    archive_.emplace(archive_folder_->OpenFile(FileNameOf(archive)));
    archive_->HoldUnshared();
    archive_size_ = archive_->Look().size;
    if (!FindEndRecord()) return false;
    return ExtractAll(folder);
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    return false;
  }
}

bool CZipZh::Unzip(const HeldFolder& archive_folder, const QString& name, const HeldFolder& folder) {
  into_ = &archive_folder;
  const bool result = Unzip(archive_folder.PathOf(name), folder);
  into_ = nullptr;
  return result;
}

bool CZipZh::SeekArchive(uint64_t place) {
  if (place > static_cast<uint64_t>(archive_size_)) return false;
  archive_->Seek(static_cast<int64_t>(place));
  return true;
}

bool CZipZh::FindEndRecord() {
  const qint64 size = archive_size_;
  if (size < 23) return false;
  // The record is looked for from its latest possible place backwards, down to the second byte.
  qint64 found = -1;
  for (qint64 high = size - 22; high >= 1 && found < 0;) {
    const qint64 low = std::max<qint64>(1, high - kBlock);
    if (!SeekArchive(static_cast<uint64_t>(low))) return false;
    const QByteArray window = archive_->Read(high - low + 4);
    for (qint64 at = high; at >= low; --at) {
      if (at - low + 4 <= window.size() && Get(window, at - low, 4) == kEndSignature) {
        found = at;
        break;
      }
    }
    high = low - 1;
  }
  if (found < 0 || !SeekArchive(static_cast<uint64_t>(found))) return false;
  const QByteArray end = archive_->Read(22);
  if (end.size() != 22) return false;
  entries_ = Get(end, 8, 2);
  directory_size_ = Get(end, 12, 4);
  directory_offset_ = Get(end, 16, 4);
  if (Get(end, 8, 2) == kAllOnes16 || Get(end, 10, 2) == kAllOnes16 || directory_size_ == kAllOnes32 ||
      directory_offset_ == kAllOnes32) {
    if (found < 20 || !SeekArchive(static_cast<uint64_t>(found - 20))) return false;
    const QByteArray locator = archive_->Read(20);
    if (locator.size() != 20 || Get(locator, 0, 4) != kZip64LocatorSignature) return false;
    if (!SeekArchive(Get(locator, 8, 8))) return false;
    const QByteArray record = archive_->Read(56);
    if (record.size() != 56 || Get(record, 0, 4) != kZip64EndSignature) return false;
    if (entries_ == kAllOnes16) entries_ = Get(record, 24, 8);
    if (directory_size_ == kAllOnes32) directory_size_ = Get(record, 40, 8);
    if (directory_offset_ == kAllOnes32) directory_offset_ = Get(record, 48, 8);
  }
  return true;
}

bool CZipZh::ExtractAll(const HeldFolder& folder) {
  LogDebug(logger_, u"Архиватор. Количество CDFN: {}", {QString::number(entries_)});
  uint64_t position = directory_offset_;
  for (uint64_t done = 1; done <= entries_; ++done) {
    if (!SeekArchive(position)) return false;
    const QByteArray header = archive_->Read(46);
    if (header.size() != 46 || Get(header, 0, 4) != kCentralSignature) {
      LogError(logger_, u"Архиватор. Неверная сигнатура CDFN: {}",
               {QString::number(header.size() >= 4 ? Get(header, 0, 4) : 0)});
      return false;
    }
    const int name_size = static_cast<int>(Get(header, 28, 2));
    const int extra_size = static_cast<int>(Get(header, 30, 2));
    const int comment_size = static_cast<int>(Get(header, 32, 2));
    LogDebug(logger_, u"Архиватор. Длина имени файла: {} байт", {QString::number(name_size)});
    if (name_size == 0 || name_size > kMaxName) return false;
    Entry entry;
    const QByteArray name = archive_->Read(name_size);
    if (name.size() != name_size) return false;
    entry.flags = static_cast<uint16_t>(Get(header, 8, 2));
    entry.name = (entry.flags & kUtf8Names) ? QString::fromUtf8(name) : FromOem(name);
    entry.method = static_cast<uint16_t>(Get(header, 10, 2));
    entry.time = {static_cast<uint16_t>(Get(header, 12, 2)), static_cast<uint16_t>(Get(header, 14, 2))};
    entry.crc = static_cast<uint32_t>(Get(header, 16, 4));
    entry.compressed = Get(header, 20, 4);
    entry.size = Get(header, 24, 4);
    entry.attributes = static_cast<uint32_t>(Get(header, 38, 4));
    // A mode of a Unix archive, or one of MS-DOS form whose kind matches the entry's.
    if (const uint32_t unix = entry.attributes >> 16; ((Get(header, 4, 2) >> 8) == 3 && unix != 0) ||
                                                      (unix & kUnixKind) == kUnixFile ||
                                                      (unix & kUnixKind) == kUnixFolder)
      entry.mode = unix & 0777;
    entry.offset = Get(header, 42, 4);
    LogDebug(logger_, u"Архиватор. Имя файла ({} байт): {}", {QString::number(name_size), entry.name});
    const QString slashed = QString(entry.name).replace(u'\\', u'/');
    if (EscapesItsFolder(entry.name) ||
        (!only_inside_.isEmpty() && !slashed.startsWith(only_inside_ + u'/', Qt::CaseSensitive))) {
      LogError(logger_, u"An entry of the archive names a place outside its folder: {}", {entry.name});
      return false;
    }
    const QString relative = slashed;
    const QString target = JoinPath(folder.Path(), relative);
    if (!Contains(target)) {
      const QByteArray extra = archive_->Read(extra_size);
      for (qsizetype at = 0; at + 4 <= extra.size();) {
        const uint64_t id = Get(extra, at, 2);
        const qsizetype size = static_cast<qsizetype>(Get(extra, at + 2, 2));
        if (id == 1) {
          qsizetype field = at + 4;
          const qsizetype end = std::min(extra.size(), at + 4 + size);
          for (uint64_t* value : {&entry.size, &entry.compressed, &entry.offset}) {
            if (*value != kAllOnes32) continue;
            if (field + 8 > end) break;
            *value = Get(extra, field, 8);
            field += 8;
          }
        }
        at += 4 + size;
      }
      LogDebug(
          logger_, u"Архиватор. Файл ({} байт) compressedSize={} offset={}",
          {QString::number(entry.size), QString::number(entry.compressed), QString::number(entry.offset)});
      if (!ExtractEntry(entry, folder, relative)) return false;
    }
    position += 46 + static_cast<uint64_t>(name_size + extra_size + comment_size);
    if (status_) {
      status_->ShowStatus(u"Распаковка  \n   " + QString::number(100 * done / entries_) + u"%  (Элементов: " +
                          QString::number(done) + u" из " + QString::number(entries_) + u")");
    }
  }
  // The deepest first, each looked for beneath the folder held: one that is not a folder now is left.
  for (auto made = made_folders_.rbegin(); made != made_folders_.rend(); ++made) {
    try {
      if (const std::optional<HeldFolder> there = folder.TryFolder(made->first)) there->SetMode(made->second);
    } catch (const std::exception& error) {
      LogError(logger_, u"Архиватор. Не удалось создать каталог {}: {}",
               {folder.PathOf(made->first), ErrorText(error)});
      return false;
    }
  }
  return true;
}

bool CZipZh::ExtractEntry(const Entry& entry, const HeldFolder& folder, const QString& relative) {
  if (!SeekArchive(entry.offset)) return false;
  const QByteArray local = archive_->Read(30);
  if (local.size() != 30 || Get(local, 0, 4) != kLocalSignature) {
    LogError(logger_, u"Архиватор. Неверная сигнатура LocalFileHeader: {}",
             {QString::number(local.size() >= 4 ? Get(local, 0, 4) : 0)});
    return false;
  }
  LogDebug(logger_, u"Архиватор. Прочитан LocalFileHeader: Файл ({} байт) compressedSize={}",
           {QString::number(Get(local, 22, 4)), QString::number(Get(local, 18, 4))});
  if (!SeekArchive(entry.offset + 30 + Get(local, 26, 2) + Get(local, 28, 2))) return false;
  if (Get(local, 18, 4) == 0 && (entry.name.endsWith(u'/') || entry.name.endsWith(u'\\'))) {
    const QString path = StripTrailingSeparators(relative);
    try {
      const std::optional<HeldFolder::Entry> there = folder.Look(path);
      if (there && there->kind == HeldFolder::Entry::kFolder) return true;
      if (there) throw Error(u"Архиватор. На месте каталога не каталог: "_s + folder.PathOf(path));
      folder.MakeFolder(path, kUnrecordedFolder);
      // Given its mode once it is filled, so that a folder its owner may not write is still filled.
      made_folders_.emplace_back(path, entry.mode.value_or(kUnrecordedFolder));
    } catch (const std::exception& error) {
      LogError(logger_, u"Архиватор. Не удалось создать каталог {}: {}",
               {folder.PathOf(path), ErrorText(error)});
      return false;
    }
    return true;  // a folder keeps the time of its making: its entries change it as they come
  }
  return UnzipFileData(entry, folder, relative);
}

// A target that was not there is made at its name beneath its folder and held unshared from its
// making to its last byte. A file that was there is replaced only when no other program holds it open,
// by a draft written beside it and renamed over it once whole and on the disk; it is never written
// into, so that a hard link at the name leaves the file it links to as it was. A link at the name is
// replaced, never written through.
bool CZipZh::UnzipFileData(const Entry& entry, const HeldFolder& folder, const QString& relative) {
  const QString path = folder.PathOf(relative);
  std::optional<HeldFolder> parent;
  std::optional<HeldFile> file;
  QString name = FileNameOf(relative), draft;
  try {
    parent.emplace(relative.contains(u'/') ? folder.Folder(FolderOf(relative)) : folder.Folder({}));
    const HeldFolder::Entry self = parent->Self();
    if (drafts_cleared_.emplace(self.device, self.inode).second) {
      for (const QString& removed : RemoveKilledDrafts(*parent))
        LogInfo(logger_, u"Архиватор. Удалён черновик прерванной распаковки: {}", {parent->PathOf(removed)});
    }
    const std::optional<HeldFolder::Entry> there = parent->Look(name);
    if (there && there->kind == HeldFolder::Entry::kLink) {
      parent->Remove(name);
    } else if (there && there->kind == HeldFolder::Entry::kFile) {
      parent->CheckUnshared(name);
      draft = DraftName();
    } else if (there) {
      throw Error(u"Архиватор. На месте файла не файл: "_s + path);
    }
    // Its owner's alone until it is whole, and then the mode that the archive records.
    file.emplace(parent->CreateFile(draft.isEmpty() ? name : draft, kUnrecordedFile));
    // A draft is locked until it is renamed, so that another process clearing the drafts a kill left
    // leaves it; it is not leased, since that process opens it to try the lock. A file made at its
    // own name is held unshared.
    if (draft.isEmpty()) {
      file->HoldUnshared();
    } else if (!TryLockExclusive(*file)) {
      throw Error(u"Архиватор. Черновик занят: "_s + path);
    }
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    return false;
  }
  // No more is written than the directory says the entry holds: data that inflate to more are not
  // the entry's, however well their checksum fits, and would fill the disk beyond what was asked.
  uint64_t written = 0;
  const auto write = [&](const char* bytes, qsizetype size) {
    written += static_cast<uint64_t>(size);
    if (written > entry.size) {
      LogError(logger_, u"Архиватор. Write Buffer ToFile exception.  Type={}, Text={} ",
               {u"Error"_s, u"the entry holds more than the archive's "_s + QString::number(entry.size) +
                                u" bytes: "_s + path});
      return false;
    }
    try {
      file->Write(QByteArrayView(bytes, size));
      if (draft.isEmpty()) file->RequireUnshared(u" во время записи");
      return true;
    } catch (const std::exception& error) {
      LogError(logger_, u"Архиватор. Write Buffer ToFile exception.  Type={}, Text={} ",
               {u"Error"_s, ErrorText(error)});
      return false;
    }
  };
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) return false;
  std::vector<Bytef> output(kBlock);
  uLong crc = crc32(0, nullptr, 0);
  uint64_t consumed = 0;
  bool failed = false;
  while (consumed < entry.compressed && !failed) {
    QByteArray input;
    try {
      input = archive_->Read(static_cast<qsizetype>(std::min<uint64_t>(kBlock, entry.compressed - consumed)));
    } catch (const std::exception& error) {
      LogError(logger_, u"Архиватор. exception II  Type={}, Text={}.", {u"Error"_s, ErrorText(error)});
      failed = true;
      break;
    }
    if (input.isEmpty()) break;
    consumed += static_cast<uint64_t>(input.size());
    if (entry.method == 0) {
      crc = crc32(crc, reinterpret_cast<const Bytef*>(input.constData()), static_cast<uInt>(input.size()));
      if (!write(input.constData(), input.size())) failed = true;
      continue;
    }
    stream.next_in = reinterpret_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    int result = Z_OK;
    do {
      stream.next_out = output.data();
      stream.avail_out = static_cast<uInt>(output.size());
      result = inflate(&stream, Z_SYNC_FLUSH);
      const qsizetype produced = static_cast<qsizetype>(output.size() - stream.avail_out);
      crc = crc32(crc, output.data(), static_cast<uInt>(produced));
      if (!write(reinterpret_cast<const char*>(output.data()), produced)) {
        failed = true;
        break;
      }
    } while (stream.avail_out == 0 && result == Z_OK);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
      LogError(logger_, u"Архиватор. exception II  Type={}, Text={}.", {u"zlib"_s, QString::number(result)});
      failed = true;
    }
  }
  inflateEnd(&stream);
  bool result = !failed && consumed == entry.compressed;
  if (result && written != entry.size) {
    LogError(logger_, u"Архиватор. exception II  Type={}, Text={}.",
             {u"Error"_s, u"the entry holds "_s + QString::number(written) + u" of the archive's "_s +
                              QString::number(entry.size) + u" bytes: "_s + path});
    result = false;
  }
  if (result && static_cast<uint32_t>(crc) != entry.crc) {
    LogError(logger_, u"Архиватор. UnzipFileData Неверная котрольная сумма File={} {}!={}.",
             {path, QString::number(static_cast<uint32_t>(crc)), QString::number(entry.crc)});
    result = false;
  }
  // A file that failed stays as far as it was written where there was none; the one that was there
  // stays whole, and the draft that was to replace it goes.
  if (!result && !draft.isEmpty()) {
    file.reset();
    try {
      parent->Remove(draft);
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
    }
    return false;
  }
  try {
    file->SetModified(FromDos(entry.time.time, entry.time.date).toMSecsSinceEpoch() * 1'000'000);
    // The mode that the archive records, else the owner's alone; the read-only bit takes the writes.
    uint32_t mode = entry.mode.value_or(kUnrecordedFile);
    if (entry.attributes & kReadOnlyAttribute) mode &= ~0222u;
    file->SetMode(mode);
    // The replacement is on the disk before it takes the old file's name, so that a power loss
    // leaves one of the two whole.
    if (!draft.isEmpty()) file->Sync();
    file.reset();
    if (!draft.isEmpty()) parent->Rename(draft, *parent, name, true);
  } catch (const std::exception& error) {
    LogError(logger_, u"Архиватор. exception III  Type={}, Text={} ", {u"Error"_s, ErrorText(error)});
    if (!draft.isEmpty()) {
      try {
        parent->Remove(draft);
      } catch (const std::exception&) {
      }
    }
    return false;
  }
  return result;
}

}  // namespace tillon::posgate
