// An update package is run only when it is the one its maker signed: the folder carries
// "manifest.sha256", a list of the SHA-256 of each of its files in the form of sha256sum, and
// "manifest.sha256.sig", the signature of that list under the installation's update key (the
// setting `update_key`). Every file in the folder must be in the list with its digest, and every
// file the list names must be there, as sha256sum's check has it: a package with one gone would run
// a part of what was signed. Only the new launcher's flags (StrtUpBeg.sem, StrtUpAfter.sem), which
// the launcher itself removes once it has dealt with them, may be gone. The key is taken only where
// no account but this one and root may change it or a folder above it (platform/storage/taken.h),
// and read no further than kKeyMost. Lines that begin with "#" are comments, as sha256sum's check takes them;
// a comment
// "#size <bytes> <path>" gives the size of a listed file, which is then refused unread when its
// descriptor has another size, so that a file grown after signing costs no read of what it grew by.
//
// The package lies in the database folder, which another account may change while it is read: it is
// read only through descriptors beneath the package folder (platform/storage/beneath.h). The list
// and its signature are read first, each within a bound, and checked before anything else is read;
// then every entry is looked at, and a link, a pipe, a device or a file that the list does not name
// refuses the package before anything is copied; then each listed file is hashed from its
// descriptor, and only when it matches is it copied from the same descriptor, no further than the
// bytes that matched and hashed again, so that what is copied is what was signed and no larger.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "platform/storage/beneath.h"

namespace tillon::posgate {

inline constexpr char16_t kManifestName[] = u"manifest.sha256";
inline constexpr char16_t kManifestSignatureName[] = u"manifest.sha256.sig";
// The most that the list and its signature may hold; a larger one refuses the package unread.
inline constexpr qsizetype kManifestMost = 4 << 20;
inline constexpr qsizetype kSignatureMost = 64 << 10;
// The most that the update key is read to: a PEM public key, of any size in use, holds far less.
inline constexpr qsizetype kKeyMost = 64 << 10;

// Why the package beneath `package` must not run, or nothing when it may. `key_file` is the PEM
// public key's file; empty, or a key that another account may change, and the package is refused
// with the key's name and who may change it. With `make_copy`, every listed file that is there is
// copied, each synced, under its listed name into the empty folder that no other account can change
// which `make_copy` makes and holds when the first file has matched its digest; what a refused
// package copied is left for the caller to remove.
std::optional<QString> CopyCheckedPackage(const HeldFolder& package, const QString& key_file,
                                          const std::function<HeldFolder()>& make_copy = {});
// As CopyCheckedPackage, copying nothing, for the package folder at `folder`.
std::optional<QString> PackageRefusal(const QString& folder, const QString& key_file);

}  // namespace tillon::posgate
