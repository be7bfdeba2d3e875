// The client's files as the cashier's 1C client reaches them: paths of the till's own system, the
// network shares that the shop file lets stand as folders, КопироватьФайл and pictures read from a
// file.
//
//   "shares": {"\\\\server\\share": "/folder/standing/for/it"}
//
// "\" and "/" both separate. A path "\\server\share\..." names a file of the folder that the shop
// file gives for that share; any other share is not reachable, as on a till that cannot see it.
#pragma once

#include <nlohmann/json.hpp>

#include "stands/onec/values.h"

namespace tillon::onec {

// The stand's own path for a client path; raises 1C's refusal for a share that the file does not
// list.
QString ClientPath(const nlohmann::ordered_json& shop_file, const QString& path);

// КопироватьФайл: the source must be an existing file and the target's folder must exist; a target
// that exists is replaced.
void CopyClientFile(const nlohmann::ordered_json& shop_file, const QString& source, const QString& target);

// Новый Картинка(file): a PNG, JPEG, GIF or BMP file, with its size read from its header; anything
// else, or no file, is 1C's refusal.
Variant PictureFromFile(const QString& path);

}  // namespace tillon::onec
