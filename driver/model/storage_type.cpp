/*
 * Keeps the choice of settings root in an XML file and caches it in one process-wide atomic, where
 * -1 means not read yet. GetStorageType fills the cache from the file when it is first needed, and
 * SetStorageType changes the cache and then the file. GetStorageRoot looks at the cache alone, so
 * it reflects the file only after one of those two has run.
 */
#include "driver/model/storage_type.h"

#include <atomic>
#include <pugixml.hpp>
#include <sstream>

#include "driver/common/driver_types.h"
#include "driver/common/log_file.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"

namespace tillon::driver {
namespace {

std::atomic<int32_t> g_storage_type{-1};

}  // namespace

QString TXmlDriverParams::GetFileName() { return GetUserKorvelPath() + u"/Fiskora.xml"_s; }

void TXmlDriverParams::Load() {
  SetDefaults();
  const QString name = GetFileName();
  const auto bytes = TryReadFile(name);
  if (!bytes) throw Error(name + u" not found"_s);
  pugi::xml_document document;
  if (!document.load_buffer(bytes->constData(), static_cast<size_t>(bytes->size()), pugi::parse_default,
                            pugi::encoding_latin1)) {
    throw Error(name + u": the file is no XML document"_s);
  }
  const pugi::xml_node root = document.child("Root");
  if (!root) throw Error(u"Node Root not found"_s);
  const QString text = QString::fromLatin1(root.child("StorageType").child_value()).trimmed();
  bool ok = false;
  const int32_t value = text.toInt(&ok);
  // A missing StorageType element gives empty text, which toInt refuses, so it reads as 1 just as
  // a word would.
  FStorageType = ok ? value : 1;
}

void TXmlDriverParams::Save() const {
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "windows-1251";
  document.append_child("Root").append_child("StorageType").text().set(FStorageType);
  std::ostringstream out;
  // The names and the digits are ASCII, whose bytes are the same in Latin-1 and in the
  // windows-1251 that the declaration names.
  document.save(out, "  ", pugi::format_default, pugi::encoding_latin1);
  const std::string data = out.str();
  ReplaceFile(GetFileName(), QByteArrayView(data.data(), static_cast<qsizetype>(data.size())));
}

int32_t LoadStorageType() {
  try {
    TXmlDriverParams params;
    params.Load();
    return params.FStorageType;
  } catch (const SystemError& e) {
    // A file that is there but cannot be read may name the other root: the user's would be the
    // wrong settings, read and then saved.
    GlobalLogger().Error(u"Ошибка чтения параметров из файла:", e);
    throw;
  } catch (const std::exception& e) {
    GlobalLogger().Error(u"Ошибка чтения параметров из файла:", e);
    return 1;
  }
}

void SaveStorageType(int32_t value) {
  try {
    TXmlDriverParams params;
    params.FStorageType = value;
    params.Save();
  } catch (const std::exception& e) {
    // The next process would read the settings from the old root: the caller says so.
    GlobalLogger().Error(u"Ошибка записи параметров в файл:", e);
    throw;
  }
}

int32_t GetStorageType() {
  int32_t type = g_storage_type.load();
  if (type == -1) {
    type = LoadStorageType();
    int32_t expected = -1;
    // If another thread filled the cache during the read, the exchange fails and puts that
    // thread's value into `expected`. This call then returns the cached value and drops its own,
    // so the two callers do not go on with different roots.
    if (!g_storage_type.compare_exchange_strong(expected, type)) type = expected;
  }
  return type;
}

void SetStorageType(int32_t value) {
  g_storage_type.store(value);
  SaveStorageType(value);
}

RegistryRoot GetStorageRoot() {
  const int32_t type = g_storage_type.load();
  return GetRegRootKey(type == -1 ? 1 : type);
}

void ResetStorageTypeCache() { g_storage_type.store(-1); }

}  // namespace tillon::driver
