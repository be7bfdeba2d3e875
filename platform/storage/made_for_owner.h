// What a root process makes beneath a folder that another account owns: the cashier's database
// folder, say, which root's launcher or a module run as root writes into. Whatever root makes,
// replaces or restores there is given to the folder's owner (and the folder's group), so that the
// account can clear its own files and keep them to itself, and is no more open than what it replaces
// or, when new, than what it holds: a copy or a restore gives back the mode of what it copies, and
// a file of secrets is its owner's alone. A till of one account, or root in root's own folders,
// makes its files as it always did.
//
// The door's own making calls (beneath.h, and the calls of files.h by a path) settle what they make
// by SettleMade, on the descriptor that made it, before anyone else may see it under its name; a
// caller with a descriptor of its own (a library that makes its files itself) settles it here too.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace tillon {

class HeldFolder;
class HeldFile;

// Whether what this process makes beneath the folder held by `folder` is given away: this process
// is root and another account owns the folder.
bool MakesForAnother(int folder);
bool MakesForAnother(const HeldFolder& folder);

// Settles the file or folder that this process has just made, held by `made`, beneath the folder
// held by `folder`: where MakesForAnother, it is given to the folder's owner and group (only while it
// is still this process's and has no other name), and its permission bits become `mode` when one is
// given. Nothing happens otherwise. Raises SystemError when the owner or the mode cannot be given.
// `shown` names what was made, for what an error says.
void SettleMade(int folder, int made, QStringView shown, std::optional<uint32_t> mode = std::nullopt);
void SettleMade(const HeldFolder& folder, const HeldFile& made, std::optional<uint32_t> mode = std::nullopt);
void SettleMade(const HeldFolder& folder, const HeldFolder& made,
                std::optional<uint32_t> mode = std::nullopt);

// For a draft that is to be renamed over the file `name` of `folder`: where MakesForAnother and a
// file stands at the name, the draft is cut to no more open than that file. Nothing otherwise.
void SettleReplacing(const HeldFolder& folder, HeldFile& draft, QStringView name);

// The permission bits of a file that replaces one of `replaced` bits and was asked to be made with
// `asked` (before the mask of new files): no bit that either lacks.
inline uint32_t NoMoreOpenThan(uint32_t asked, uint32_t replaced) { return asked & replaced & 0777; }

}  // namespace tillon
