#include <cstdlib>

#include "driver/engine/tests/engine_fixture.h"
#include "driver/model/aes_routines.h"
#include "platform/io/process.h"

namespace tillon::driver {
namespace {

const char kKey[] = "000102030405060708090a0b0c0d0e0f";

class Authorization : public EngineTest {
 protected:
  Authorization() {
    ::setenv("TILLON_FISKORA_AUTH_FILE_KEY", "f0e0d0c0b0a090807060504030201000", 1);
    ::setenv("TILLON_FISKORA_AUTH_RESET_CODE", "01020304", 1);
    challenge = Hex("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
    device.Answer(0xFF65, Hex("ff65 00") + challenge);
    device.Answer(0xFF66, Hex("ff66 00"));
    device.Answer(0x41, Hex("41 00 1e"));
    device.Answer(0xFE, Hex("fe 00"));
    device.Answer(0x2E, Hex("2e 00") + QByteArray(40, 'u') + Hex("01 14"));
    device.Answer(0x1F, Hex("1f 00") + QByteArray("  1234567890 ") + QByteArray(7, '\0'));
    printer.Set_Password(30);
    printer.AuthKey = QString::fromLatin1(kKey);
  }
  void RequireAuthorization(bool on) {
    printer.GetPrinterModel().SetParamValue(CapAuthorization, Variant(on));
  }
  QByteArray Last(uint16_t code) const {
    for (auto it = device.received.rbegin(); it != device.received.rend(); ++it) {
      if (CommandCode(*it) == code) return *it;
    }
    return {};
  }
  // The code as the openssl command computes it: the last block of the CBC cipher text.
  static QByteArray OpensslCode(const QByteArray& padded) {
    ChildProcess openssl(u"openssl"_s, {u"enc"_s, u"-aes-128-cbc"_s, u"-nopad"_s, u"-K"_s,
                                        QString::fromLatin1(kKey), u"-iv"_s, QString(32, u'0')});
    openssl.Write(padded);
    openssl.CloseInput();
    const QByteArray out = openssl.ReadAll(Deadline::After(30s));
    openssl.Wait(Deadline::After(30s));
    return out.right(16);
  }

  QByteArray challenge;
};

TEST_F(Authorization, AModelWithoutTheCapabilitySendsTheCommandAlone) {
  RequireAuthorization(false);
  ASSERT_EQ(printer.SendAuth(Hex("41 1e000000")), 0);
  EXPECT_EQ(device.Count(0xFF65) + device.Count(0xFF66), 0);
  EXPECT_EQ(device.Count(0x41), 1);
}

TEST_F(Authorization, TheCodeAgreesWithOpenssl) {
  RequireAuthorization(true);
  for (const int size : {5, 15, 40}) {
    SCOPED_TRACE(size);
    QByteArray command = Hex("41 1e000000");
    command.append(QByteArray(size - command.size(), '\x07'));
    ASSERT_EQ(printer.SendAuth(command), 0);
    QByteArray message = challenge + QByteArray(1, static_cast<char>(size)) + command;
    const int pad = 16 - static_cast<int>(message.size() % 16);
    message.append(QByteArray(pad, static_cast<char>(pad)));
    if (size == 15) {
      EXPECT_EQ(message.size(), 48);  // a full block of padding
    }
    EXPECT_EQ(Last(0xFF66), Hex("ff66 1e000000") + OpensslCode(message));
    EXPECT_EQ(device.received.back(), command);
  }
}

TEST_F(Authorization, ARefusedCodeKeepsTheCommandBack) {
  RequireAuthorization(true);
  device.Answer(0xFF66, Hex("ff66 02"));
  EXPECT_EQ(printer.SendAuth(Hex("41 1e000000")), 2);
  EXPECT_EQ(device.Count(0x41), 0);
}

TEST_F(Authorization, KeysAreWrittenWithTheRegistersUIN) {
  ASSERT_EQ(printer.WriteAuthKey(), 0);
  EXPECT_EQ(Last(0x1F), Hex("1f 1e000000 17 0100 0b"));
  EXPECT_EQ(Last(0xFE), Hex("fee9") + Hex(kKey) + Hex("d202964900000000") + QByteArray(8, '\0'));
  EXPECT_EQ(ReadAuthKey(), Hex(kKey));

  const char new_key[] = "ffeeddccbbaa99887766554433221100";
  printer.AuthKey = QString::fromLatin1(new_key);
  printer.AuthKeyStorageType = 1;  // the current key is the one in the file
  ASSERT_EQ(printer.RewriteAuthKey(), 0);
  EXPECT_EQ(Last(0xFE),
            Hex("fee9") + AESEncrypt(PKCS7Padding(Hex(new_key) + Hex("d202964900000000")), Hex(kKey)));
  EXPECT_EQ(ReadAuthKey(), Hex(new_key));

  ASSERT_EQ(printer.ResetAuthKey(), 0);
  EXPECT_EQ(Last(0xFE), Hex("fee8 01020304"));
  EXPECT_EQ(ReadAuthKey(), Hex(new_key));
}

TEST_F(Authorization, BadKeysAndUINsWriteNothing) {
  printer.AuthKey = QString(30, u'a');
  EXPECT_EQ(printer.WriteAuthKey(), -9);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства AuthKey.");
  EXPECT_TRUE(device.received.empty());

  printer.AuthKey = QString::fromLatin1(kKey);
  device.Answer(0x1F, Hex("1f 00") + QByteArray("ABC") + QByteArray(17, '\0'));
  EXPECT_EQ(printer.WriteAuthKey(), -8);
  EXPECT_EQ(printer.ResultCodeDescription, u"Некорректный uin");
  EXPECT_EQ(device.Count(0xFE), 0);
}

TEST_F(Authorization, TheKeyFileKeepsOnlyWholeKeys) {
  ASSERT_EQ(printer.SaveAuthKey(), 0);
  EXPECT_TRUE(printer.AuthKey.isEmpty());
  printer.AuthKeyStorageType = 1;
  EXPECT_EQ(printer.GetAuthKey(), Hex(kKey));

  // A second save with the property empty, or with a key of another length, keeps the file.
  EXPECT_EQ(printer.SaveAuthKey(), -9);
  printer.AuthKey = u"0102"_s;
  EXPECT_EQ(printer.SaveAuthKey(), -9);
  printer.SavedAuthKey.clear();
  EXPECT_EQ(printer.GetAuthKey(), Hex(kKey));
}

}  // namespace
}  // namespace tillon::driver
