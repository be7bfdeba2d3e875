// The launcher's ZIP archiver: one file or one folder tree into an archive of stored and deflated
// entries (names in code page 866, or in UTF-8 with flag bit 11 where that cannot hold them, with
// "\" between folders; times in DOS form taken in UTC; ZIP64 where sizes, offsets or counts outgrow
// the classic fields), and any such archive back into a folder. Packing streams the data and the
// central directory into two temporary files beside the archive and renames the joined whole into
// place, so an archive is there whole or not at all.
//
// The folder packed and the folder unpacked into may belong to another account, which may change
// them while the archiver works: both are reached only through descriptors beneath the folder held
// (platform/storage/beneath.h). Packing reads each file and enters each folder by the descriptor of
// the folder that listed it, checks that what it opened is what was listed, and refuses a link, a
// pipe or a device, as it refuses a file that it cannot read; unpacking makes each folder and file
// beneath the target folder, never through a link, and writes no file that was there but by a new
// one put in its place.
#pragma once

#include <QFile>
#include <QString>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "launcher/launcher_log.h"
#include "launcher/paths.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"

namespace tillon::posgate {

class IStatusDlg;

// The list this object is, is its exclusion list, for packing and unpacking alike. One object
// serves one packing or one unpacking.
class CZipZh : public CListForCheck {
 public:
  // `status` may be null: then no progress is shown.
  explicit CZipZh(IStatusDlg* status);
  ~CZipZh();

  // Packs the file or folder `source` (which may carry exclusions after "|") into `archive`. Every
  // name begins with the source's own name. A file that another program holds open, or opens
  // while it is packed, fails the packing, and so does a link, a pipe or a device that is not
  // excluded. On failure no archive is made and an existing one stays as it was, but when the
  // archive's folder cannot be synced after the rename: the rename has replaced it, and the new
  // archive is taken away again.
  bool Zip(const QString& source, const QString& archive);
  // From then on a source that is `folder`, or lies directly in it, is packed from the folder as held,
  // wherever its owner has moved it meanwhile, never looked for again by its path. It must outlive
  // the packing.
  void PackFrom(const HeldFolder& folder) { from_ = &folder; }
  // The same into the archive `name` of the folder held, wherever its owner has moved it meanwhile.
  bool Zip(const QString& source, const HeldFolder& folder, const QString& name);
  // Extracts every entry that is not excluded into the existing `folder`. An entry whose name is
  // absolute or climbs out with "..", or whose target would lie outside `folder`, fails the
  // unpacking. The archive is held unshared until this object is gone, and each file while it is
  // written: an archive or a file that another program holds open, or opens meanwhile, fails the
  // unpacking, and a file held open is left as it was. Entries extracted before a failure stay.
  bool Unzip(const QString& archive, const QString& folder);
  // The same into the folder held, wherever its owner has moved it meanwhile.
  bool Unzip(const QString& archive, const HeldFolder& folder);
  // The same from the archive `name` of the folder `archive_folder` held.
  bool Unzip(const HeldFolder& archive_folder, const QString& name, const HeldFolder& folder);
  // Refuses, from then on, every entry that does not lie in `name`, a folder of the target folder:
  // an archive of one folder restores nothing beside it.
  void OnlyInside(const QString& name) { only_inside_ = name; }

 private:
  struct Entry;

  bool OpenTempFiles();
  bool Pack(const QString& source);
  bool DirTreeToZip(const HeldFolder& folder, const QString& path, qsizetype prefix);
  bool AddFolderEntry(const HeldFolder::Entry& folder, const QString& path, qsizetype prefix);
  bool Compress(const HeldFolder& folder, const HeldFolder::Entry& listed, const QString& path,
                qsizetype prefix);
  bool WriteCentralEntry(const Entry& entry);
  bool GluelZip();
  bool SyncAndReadBack();
  bool ReadBackEntries();
  void ShowProgress(const QString& file);
  bool IsOwnFile(const HeldFolder::Entry& entry, const QString& path) const;
  void RemoveOwnFiles(bool archive_too);

  // False when `place` lies beyond the archive's end.
  bool SeekArchive(uint64_t place);
  bool FindEndRecord();
  bool ExtractAll(const HeldFolder& folder);
  bool ExtractEntry(const Entry& entry, const HeldFolder& folder, const QString& relative);
  bool UnzipFileData(const Entry& entry, const HeldFolder& folder, const QString& relative);

  Logger logger_;
  IStatusDlg* status_;
  int level_ = -1;
  QString archive_path_, data_path_, directory_path_, only_inside_;
  // The folder that the archive and its two temporary files lie in, and those files.
  std::optional<HeldFolder> archive_folder_;
  const HeldFolder* into_ = nullptr;  // the archive's folder as the caller holds it
  const HeldFolder* from_ = nullptr;  // the source's folder as the caller holds it
  std::optional<HeldFile> archive_, data_file_, directory_file_;
  int64_t archive_size_ = 0;
  QFile data_, directory_;  // over the descriptors of data_file_ and directory_file_
  uint64_t entries_ = 0, directory_size_ = 0, directory_offset_ = 0, directory_written_ = 0;
  uint64_t total_bytes_ = 0, processed_bytes_ = 0;
  // The folders that this unpacking made, each with the mode it is given once it is filled.
  std::vector<std::pair<QString, uint32_t>> made_folders_;
  // The folders (device, inode) whose killed drafts this unpacking has already taken away.
  std::set<std::pair<int64_t, int64_t>> drafts_cleared_;
};

}  // namespace tillon::posgate
