// Where Tillon keeps things. With $TILLON_HOME set, all of it is inside that folder. The
// environment is read at each call. Paths are absolute and have no final separator.
#pragma once

#include <QString>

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

}  // namespace tillon
