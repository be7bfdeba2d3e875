/*
 * Turns the paths that the client names into paths on the stand's system, copies files between
 * them and loads pictures. CopyClientFile resolves both its ends with ClientPath before it touches
 * the disk, while PictureFromFile only turns the separators of its path. Failures raise with the
 * path as the caller wrote it, not the resolved one.
 */
#include "stands/onec/client_files.h"

#include <QFile>
#include <QFileInfo>

#include "stands/onec/form_values.h"

namespace tillon::onec {
namespace {

using Json = nlohmann::ordered_json;

QString Slashed(QString path) { return path.replace(u'\\', u'/'); }

// Bytes 01 02 give 258. The caller checks the length first; the cast to unsigned keeps a byte
// above 7f from filling the higher bits with its sign.
uint32_t BigEndian(const QByteArray& bytes, qsizetype at, int size) {
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | static_cast<uint8_t>(bytes.at(at + i));
  return value;
}

// Bytes 01 02 give 513: the loop starts from the last byte, which weighs the most.
uint32_t LittleEndian(const QByteArray& bytes, qsizetype at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes.at(at + i));
  return value;
}

// The width and height that a picture file's header gives, or nothing when the bytes are not one
// of the formats the client reads.
std::optional<std::pair<int, int>> PictureSize(const QByteArray& bytes) {
  // The header chunk comes first in a PNG, so its width and height lie at fixed offsets 16 and 20,
  // and 24 bytes are enough.
  if (bytes.startsWith("\x89PNG\r\n\x1a\n") && bytes.size() >= 24 && bytes.mid(12, 4) == "IHDR")
    return std::pair(int(BigEndian(bytes, 16, 4)), int(BigEndian(bytes, 20, 4)));
  if ((bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) && bytes.size() >= 10)
    return std::pair(int(LittleEndian(bytes, 6, 2)), int(LittleEndian(bytes, 8, 2)));
  if (bytes.startsWith("BM") && bytes.size() >= 26)
    return std::pair(int(LittleEndian(bytes, 18, 4)), int(LittleEndian(bytes, 22, 4)));
  if (bytes.startsWith("\xff\xd8")) {
    // The frame header (SOF0 to SOF15 but DHT, JPG and DAC) carries the size.
    for (qsizetype at = 2; at + 9 <= bytes.size();) {
      if (static_cast<uint8_t>(bytes.at(at)) != 0xff) return std::nullopt;
      const uint8_t marker = static_cast<uint8_t>(bytes.at(at + 1));
      // After the marker come two bytes of length and one of precision, then the height at 5 and
      // the width at 7.
      if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
        return std::pair(int(BigEndian(bytes, at + 7, 2)), int(BigEndian(bytes, at + 5, 2)));
      // A segment's length counts its own two bytes but not the marker's two: a length of 16 moves
      // on by 18.
      at += 2 + BigEndian(bytes, at + 2, 2);
    }
  }
  return std::nullopt;
}

}  // namespace

QString ClientPath(const Json& shop_file, const QString& path) {
  const QString slashed = Slashed(path);
  if (!slashed.startsWith(u"//")) return slashed;
  const qsizetype server_end = slashed.indexOf(u'/', 2);
  const qsizetype share_end = server_end < 0 ? -1 : slashed.indexOf(u'/', server_end + 1);
  // "\\server\share\a.txt" gives the share "//server/share" and leaves "/a.txt"; a path that ends
  // at the share is taken whole.
  const QString share = slashed.left(share_end < 0 ? slashed.size() : share_end);
  const Json shares = shop_file.value("shares", Json::object());
  for (const auto& [name, folder] : shares.items()) {
    if (Slashed(QString::fromStdString(name)).compare(share, Qt::CaseInsensitive) != 0) continue;
    QString local = QString::fromStdString(folder.get<std::string>());
    // The rest of the path brings its own slash, so the folder's closing one goes.
    if (local.endsWith(u'/')) local.chop(1);
    return local + slashed.mid(share.size());
  }
  Raise(u"Не найден сетевой путь: " + path);
}

void CopyClientFile(const Json& shop_file, const QString& source, const QString& target) {
  const QString from = ClientPath(shop_file, source);
  const QString to = ClientPath(shop_file, target);
  if (!QFileInfo(from).isFile()) Raise(u"Файл не обнаружен: " + source);
  if (!QFileInfo(QFileInfo(to).absolutePath()).isDir()) Raise(u"Ошибка копирования файла: " + target);
  // QFile::copy does not overwrite, so an existing target has to be removed first.
  if (QFileInfo::exists(to) && !QFile::remove(to)) Raise(u"Ошибка копирования файла: " + target);
  if (!QFile::copy(from, to)) Raise(u"Ошибка копирования файла: " + target);
}

Variant PictureFromFile(const QString& path) {
  QFile file(Slashed(path));
  if (!file.open(QIODevice::ReadOnly)) Raise(u"Файл не обнаружен: " + path);
  const QByteArray bytes = file.readAll();
  const auto size = PictureSize(bytes);
  if (!size) Raise(u"Неверный формат картинки: " + path);
  auto picture = std::make_shared<Picture>(QString(), size->first, size->second);
  picture->data = bytes;
  return picture;
}

}  // namespace tillon::onec
