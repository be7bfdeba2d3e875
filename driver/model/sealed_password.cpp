/*
 * Moves a register password between its number and its stored text, with the `sealed` record
 * carrying the stored value from a load to the next save.
 */
#include "driver/model/sealed_password.h"

#include "driver/model/aes_routines.h"
#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::driver {

QString LoadSealedPassword(const RegistryValue& value, QStringView name, int32_t& password,
                           TSealedPassword& sealed) {
  if (const int32_t* plain = std::get_if<int32_t>(&value)) {
    password = *plain;
    sealed = {value, password};
    return {};
  }
  const QString* text = std::get_if<QString>(&value);
  if (text == nullptr) throw Error(u"Invalid data type for '"_s + name + u"'"_s);
  // Set before the attempt to open, so that after a failure a save still has the old text to give
  // back.
  sealed = {value, password};
  try {
    bool ok = false;
    const int32_t opened = DecryptPass(*text).toInt(&ok);
    if (!ok) return u"Неверное значение "_s + name;
    password = opened;
    sealed.Password = opened;
    return {};
  } catch (const std::exception& error) {
    return ErrorText(error);
  }
}

std::optional<RegistryValue> SaveSealedPassword(int32_t password, TSealedPassword& sealed, QString& unsaved) {
  try {
    // The new record is built whole before it is assigned, so a throw here leaves the old one for
    // the return below.
    sealed = {RegistryValue(EncryptPass(QString::number(password))), password};
  } catch (const std::exception& error) {
    // With 30 on record, failing to seal 30 loses nothing and stays silent; failing to seal 31
    // gives the reason.
    if (password != sealed.Password) unsaved = ErrorText(error);
  }
  return sealed.Stored;
}

}  // namespace tillon::driver
