// Shared libraries opened at run time.
#pragma once

#include <QByteArray>
#include <QString>
#include <type_traits>

#include "platform/core/error.h"
#include "platform/storage/beneath.h"

namespace tillon {

// A library that does not load, or lacks a required export.
class LibraryError : public Error {
 public:
  using Error::Error;
  ~LibraryError() override;
};

// A loaded library. Its code stays in the process for good, so the object may be copied freely and
// the addresses found through it outlive it.
class SharedLibrary {
 public:
  // Loads the file that FindLibraryFile finds; failing that, a name without a folder is left to the
  // system's own search ("libsqlite3.so.0"). Raises LibraryError.
  explicit SharedLibrary(const QString& name);
  // Loads the open file itself, so that the file looked at is the one loaded, whatever lies at its
  // name by then. Path() is the path it was opened under. Raises LibraryError.
  explicit SharedLibrary(const HeldFile& file);
  // Loads `file`, which is `name` beneath `folder`, through the folder's own descriptor, so that the
  // libraries it needs beside itself ($ORIGIN) are found there. Only for a folder that no other
  // account may change: the name is opened again. Raises LibraryError when what the system loaded is
  // not that very file.
  SharedLibrary(const HeldFolder& folder, QStringView name, const HeldFile& file);

  const QString& Path() const { return path_; }

  // The exported function, or null: `library.Find<int(const char*)>("Open")`. The type may be given
  // as a function or as a pointer to one.
  template <class Function>
  auto Find(const char* name) const {
    return reinterpret_cast<std::remove_pointer_t<Function>*>(Address(name));
  }

  // The same, raising LibraryError when there is no such export.
  template <class Function>
  auto Require(const char* name) const {
    return reinterpret_cast<std::remove_pointer_t<Function>*>(RequiredAddress(name));
  }

 private:
  void* Address(const char* name) const;
  void* RequiredAddress(const char* name) const;

  void* handle_;
  QString path_;
};

// The absolute path of the library that a setting names, or empty when there is none. Either
// separator will do, the file name is blind to case, and "Name.dll" and "Name" find "Name.so". A
// name without a folder is looked for beside the program, then beside the platform's own library.
QString FindLibraryFile(const QString& name);

// The absolute path of the library or program that holds the code or constant at `address`; empty
// when none does.
QString ModulePathOf(const void* address);

// Makes the exports of the loaded library that holds `address` visible to every library loaded after
// it, as a run time needs whose own native libraries link against it while it was itself loaded as
// a private dependency of a module. Raises LibraryError.
void ShareExportsOf(const void* address);

// The version ("1.2.3.4") built into the library that `path` names, read without loading it. Empty
// when the file is missing, is no library or has no version.
QString ModuleFileVersion(const QString& path);
// The same for the open file, read from it whatever lies at its name by now.
QString ModuleFileVersion(const HeldFile& file);

// A file of code that this process is to load or run (a library, an assembly, a program), opened
// once so that what is checked is what is loaded or run, whatever lies at its name by then.
struct OwnCode {
  HeldFolder folder;  // the folder it lies in
  QString name;       // its name there
  HeldFile file;
};

// Opens the file `path` names (relative to the current folder unless absolute) as code that runs
// as this process, root included: never through a link that another account could have put on the
// way, never a pipe or a device, and only when no account but this one and root may change it. The
// file and every folder above it belong to one of the two, and none is open to the writes of every
// account or of a group but this account's own and root's (a sticky folder aside, in which no one
// may move what is ours). A link of this account's or root's in such a folder is theirs to lead
// where they chose. Raises LibraryError when there is no such file, UntrustedFileError naming the
// file and who may change it, or SystemError for anything else.
OwnCode OpenOwnCode(const QString& path);

// The whole content of the file, opened as OpenOwnCode opens it: for code that a run time loads
// from memory (an assembly). More than `most` bytes raise SystemError of EFBIG.
QByteArray ReadOwnCode(const QString& path, qsizetype most);

// Loads the library that FindLibraryFile finds for `path`, which names its folder, as the one file
// that OpenOwnCode opens. `version`, when given, gets the version built into that file. Raises
// LibraryError when there is no such file, UntrustedFileError or SystemError for a refusal.
SharedLibrary LoadOwnLibrary(const QString& path, QString* version = nullptr);

}  // namespace tillon
