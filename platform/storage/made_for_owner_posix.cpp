/*
 * Hands what root makes beneath another account's folder to that account. The folder's owner is
 * read from its open descriptor, and an empty answer from OthersFolder turns the settling calls
 * into no-ops.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/made_for_owner.h"
#include "platform/storage/resolution.h"

namespace tillon {

namespace {

std::optional<struct stat> OthersFolder(int folder) {
  if (geteuid() != 0) return std::nullopt;
  struct stat status;
  if (fstat(folder, &status) != 0 || status.st_uid == 0) return std::nullopt;
  return status;
}

}  // namespace

bool MakesForAnother(int folder) { return OthersFolder(folder).has_value(); }

bool MakesForAnother(const HeldFolder& folder) {
  return folder.IsOpen() && MakesForAnother(folder.Descriptor());
}

// A folder is spared the link-count test, since its own "." entry can already raise the count
// above one.
void SettleMade(int folder, int made, QStringView shown, std::optional<uint32_t> mode) {
  const std::optional<struct stat> owner = OthersFolder(folder);
  if (!owner) return;
  struct stat status;
  if (fstat(made, &status) != 0) file_calls::Fail(u"смены владельца", shown);
  // Only what this process made is given away: never another name of somebody's file.
  if (status.st_uid != geteuid() || (!S_ISDIR(status.st_mode) && status.st_nlink > 1)) return;
  if (fchown(made, owner->st_uid, owner->st_gid) != 0) file_calls::Fail(u"смены владельца", shown);
  // A change of owner clears the set-id bits; none is given back, nor to what root makes for another.
  const uint32_t bits = mode ? *mode & 0777 : status.st_mode & 0777;
  // Without `mode`, the bits are rewritten only if a set-id or sticky bit was there: 02755 becomes
  // 0755, while 0644 needs no call.
  if ((mode || (status.st_mode & 07000) != 0) && fchmod(made, bits) != 0)
    file_calls::Fail(u"смены владельца", shown);
}

void SettleReplacing(const HeldFolder& folder, HeldFile& draft, QStringView name) {
  if (!MakesForAnother(folder)) return;
  const std::optional<HeldFolder::Entry> replaced = folder.Look(name);
  if (!replaced || replaced->kind != HeldFolder::Entry::kFile) return;
  const uint32_t mode = draft.Look().mode & 0777;
  // Acts only when the draft has a bit that the old file lacks: 0644 over 0600 leaves 0044, so the
  // draft becomes 0600; 0600 over 0644 leaves nothing, and the draft stays as it is.
  if ((mode & ~replaced->mode) != 0) draft.SetMode(NoMoreOpenThan(mode, replaced->mode));
}

void SettleMade(const HeldFolder& folder, const HeldFile& made, std::optional<uint32_t> mode) {
  SettleMade(folder.Descriptor(), made.Descriptor(), made.Path(), mode);
}

void SettleMade(const HeldFolder& folder, const HeldFolder& made, std::optional<uint32_t> mode) {
  SettleMade(folder.Descriptor(), made.Descriptor(), made.Path(), mode);
}

}  // namespace tillon
