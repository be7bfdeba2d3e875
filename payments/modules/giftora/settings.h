// The module's settings, kept in "Properties.xml" in its folder: eleven elements with no root
// element around them, the password enciphered. Texts are bytes of code page 1251.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tillon::giftora {

inline constexpr qsizetype kShortText = 14;
inline constexpr qsizetype kHeaderText = 300;

struct PaySettings {
  int32_t Port = 7443;
  int32_t Width = 36;
  int32_t MinimalPrice = 500;       // whole roubles
  int32_t MaximumPrice = 15000;     // whole roubles
  QByteArray Host = "127.0.0.1";    // kept whole
  QByteArray Login;                 // at most kShortText
  QByteArray Password;              // at most kShortText, in clear
  QByteArray ActivationBillheader;  // each header at most kHeaderText
  QByteArray BillHeader;
  QByteArray ConfirmationBillHeader;
  QByteArray RefillActivationBillHeader;
  // Why the stored password could not be read; empty when there was none or it was read.
  QString PasswordError;
};

// The key of the stored password, $TILLON_GIFTORA_PASSWORD_KEY. Raises Error when it is not set.
QByteArray PasswordKey();
QByteArray XorCrypt(const QByteArray& text, const QByteArray& key);

// Starts from the defaults; a missing or broken file leaves them, and one that is there but cannot
// be read raises SystemError. A stored password that cannot be
// deciphered leaves Password empty and says why in PasswordError.
void ReadSettings(PaySettings& settings, const QString& path);
// 0, or -1 when the file cannot be written (also when a password is to be stored without its key).
int32_t WriteSettings(const PaySettings& settings, const QString& path);

}  // namespace tillon::giftora
