// An update package is run only when it is the one its maker signed: the folder carries
// "manifest.sha256", a list of the SHA-256 of each of its files in the form of sha256sum, and
// "manifest.sha256.sig", the signature of that list under the installation's update key (the
// setting `update_key`). Every file in the folder must be in the list with its digest; a listed
// file that is gone is no refusal, since the launcher itself deletes the semaphore files that it
// has dealt with.
#pragma once

#include <QString>
#include <optional>

namespace tillon::posgate {

inline constexpr char16_t kManifestName[] = u"manifest.sha256";
inline constexpr char16_t kManifestSignatureName[] = u"manifest.sha256.sig";

// Why the package in `folder` must not run, or nothing when it may. `key_file` is the PEM public
// key; empty, the package is refused.
std::optional<QString> PackageRefusal(const QString& folder, const QString& key_file);

// Whether `path` lies inside `folder` once both are made absolute and links resolved.
bool IsInsideFolder(const QString& path, const QString& folder);

}  // namespace tillon::posgate
