// Where Tillon keeps things. With $TILLON_HOME set, all of it is inside that folder. The
// environment is read at each call. Paths are absolute and have no final separator.
#pragma once

#include <QString>

#include "platform/storage/files.h"

namespace tillon {

// The registry, locks, keys and port links: $TILLON_HOME itself, else $XDG_STATE_HOME/tillon.
// Like the two data folders it may not exist yet; MakeFolders comes before the first write.
QString StateFolder();

// The user's application data: $TILLON_HOME/user-data, else $XDG_DATA_HOME/tillon/user-data.
QString UserDataFolder();

// Data common to the till's programs: $TILLON_HOME/machine-data, else
// $XDG_DATA_HOME/tillon/machine-data. A till runs under one account, so no root rights are needed.
QString MachineDataFolder();

// $TILLON_HOME/temp, else $XDG_CACHE_HOME/tillon/temp. It is made when missing.
QString TempFolder();

// Where the module or program in `module_folder` keeps the files that it writes, so that nothing
// lands among the installed programs and modules, which may belong to another account and must
// not be writable by the one that runs them. A folder of the installation (the one above the
// platform library's own, whose bin/ and lib/ hold the programs and modules) has
// `modules/installed/<its path in the installation>` in the state folder, so that the settings
// follow a tree that moves; any other folder `modules/elsewhere/<its absolute path>`. An empty
// folder is the current one. Either separator will do.
QString ModuleDataFolder(QStringView module_folder);

// The path of `name`, a file or folder relative to the module's folder ("CashControl.cfg",
// "Documents/DB"), in ModuleDataFolder, whose folders up to it are made. When it is missing there and
// a till of an earlier version left one beside the module, that one is copied over first (a folder
// with all it holds), once: the module's folder is never written, and a file that the module removes
// later is not brought back from there. The copy keeps the old permissions exactly, or is the
// owner's alone (0600, a folder 0700) for kOwnerOnly, a file that holds secrets or card numbers.
// Processes that ask together take turns under a lock of the state folder, so each finds the whole
// copy or makes it. Raises SystemError when the old one cannot be read or the copy written, and
// when it is, holds or lies behind a link (one in a folder on the way from the module's), or is or
// holds anything but files and folders: links are never read through. Raises UntrustedFileError,
// taking nothing over, when another account than this one and root may change the old one or a
// folder above it: settings that such an account left there are not this process's. So settings
// that cannot be taken over are not taken for missing.
QString ModuleDataPath(QStringView module_folder, QStringView name, FileAccess access = FileAccess::kShared);

}  // namespace tillon
