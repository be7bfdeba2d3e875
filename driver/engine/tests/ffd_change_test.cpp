// The move to format 1.2 before a session opens: when it is wanted, the wait for the operator, and
// what the re-registration writes.
#include <QFile>

#include "driver/engine/tests/engine_fixture.h"

namespace tillon::driver {
namespace {

// A number field whose largest value is `max`.
QByteArray FieldAnswer(uint8_t max) {
  // The name is padded to 40 bytes; then come the type 0, the width 1, and the smallest and
  // largest values, each of that width.
  return Hex("2e00") + QByteArray("FIELD").leftJustified(40, '\0') + Hex("0001 00") +
         QByteArray(1, char(max));
}

// The exchange status with `count` messages waiting.
QByteArray ExchangeStatus(uint8_t count) {
  return Hex("ff3900 00 00") + QByteArray(1, char(count)) + Hex("00 00000000 1801010000");
}

// The default answers describe a register that can be moved: the format field allows up to 4 and
// holds 2, and no messages wait. A test replaces single answers to leave that state.
class FFDChange : public EngineTest {
 protected:
  FFDChange() {
    device.Answer(0xFC, MetricsAnswer(1, 12, 0));
    device.Answer(0x2E, FieldAnswer(4));
    device.Answer(0x1F, Hex("1f00 02"));
    device.Answer(0x1E, Hex("1e00"));
    device.Answer(0x29, Hex("2900"));
    device.Answer(0x2F, Hex("2f00"));
    device.Answer(0x17, Hex("1700"));
    device.Answer(0x53, Hex("5300"));
    device.Answer(0x10, Hex("1000 1e 0000 04 00 00 00 00 00 00 00 00 00 00 00"));
    device.Answer(0xFF39, ExchangeStatus(0));
    device.Answer(0xFF38, Hex("ff3800 01000000 02000000 1801010000") + QByteArray(20, 0));
    device.Answer(0xFF34, Hex("ff3400 01000000 02000000 1801010000") + QByteArray(20, 0));
  }

  // The values written to table `table`, field `field`, in order.
  std::vector<QByteArray> Written(int table, int field) const {
    std::vector<QByteArray> values;
    for (const QByteArray& data : device.received) {
      // The command code is compared first, so bytes 5 and 8 are not read from shorter commands.
      // The table number is at byte 5, the field at 8 and the value from 9 on; the bytes between
      // are ignored, so writes to any row count.
      if (CommandCode(data) != 0x1E || static_cast<uint8_t>(data[5]) != table ||
          static_cast<uint8_t>(data[8]) != field)
        continue;
      values.push_back(data.mid(9));
    }
    return values;
  }
};

TEST_F(FFDChange, IsWantedOnlyWithTheSwitchOnAndFirmwareAheadOfTheRegister) {
  // The value 2 leaves bit 0 clear, so the answer is no without a single command to the register.
  printer.FWUpdateFFDParams = 2;
  EXPECT_FALSE(printer.NeedToChangeToFFD12());
  EXPECT_TRUE(device.received.empty());
  printer.FWUpdateFFDParams = 1;
  EXPECT_TRUE(printer.NeedToChangeToFFD12());
  // The field already holds its largest value, 4 of 4, so there is nothing to move to.
  device.Answer(0x1F, Hex("1f00 04"));
  EXPECT_FALSE(printer.NeedToChangeToFFD12());
  // Here the firmware itself stops at 2, the value already held.
  device.Answer(0x2E, FieldAnswer(2));
  device.Answer(0x1F, Hex("1f00 02"));
  EXPECT_FALSE(printer.NeedToChangeToFFD12());
}

TEST_F(FFDChange, WritesTheFormatAndTheWorkModesAndReportsTheChange) {
  // Bits 0, 1 and 3: change, marking, insurance; the register's work-mode byte is 0x01.
  printer.FWUpdateFFDParams = 0x0B;
  // The field is now four bytes wide, from 0 to ffffffff, so the mode value is read and written as
  // four bytes.
  device.Answer(0x2E,
                Hex("2e00") + QByteArray("FIELD").leftJustified(40, '\0') + Hex("0004 00000000 ffffffff"));
  device.Answer(0x1F, Hex("1f00 01000000"));
  ASSERT_NO_THROW(printer.ChangeToFFD12());
  EXPECT_EQ(Written(17, 17).size(), 1u);
  ASSERT_EQ(Written(18, 21).size(), 1u);
  // The bit already set stays and the two chosen modes are added: 0x01 + 0x10 + 0x40 = 0x51.
  EXPECT_EQ(static_cast<uint8_t>(Written(18, 21)[0][0]), 0x51);
  EXPECT_EQ(printer.RegistrationReasonCode, 4);
  EXPECT_EQ(device.Count(0xFF38), 1);  // the settlement-state report
  EXPECT_EQ(device.Count(0xFF34), 1);  // the re-registration report
}

TEST_F(FFDChange, UnsentDocumentsPastTheWaitStopTheChangeBeforeAnyWrite) {
  printer.FWUpdateFFDParams = 1;
  // With no time to wait, the status is asked once and the three unsent messages end the change at
  // once.
  printer.FWUpdateFFDWaitInterval = 0;
  device.Answer(0xFF39, ExchangeStatus(3));
  try {
    printer.ChangeToFFD12();
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(ErrorText(error),
              u"Перерегистрация на ФФД 1.2 не может быть произведена. Есть неотправленные в ОФД документы");
  }
  EXPECT_EQ(device.Count(0xFF39), 1);
  // Neither the format nor the settlement report may be touched, so the register stays as it was.
  EXPECT_TRUE(Written(17, 17).empty());
  EXPECT_EQ(device.Count(0xFF38), 0);
}

TEST(OperatorServers, AreFoundByTheExactTaxpayerNumberWithoutItsBlanks) {
  QFile servers(TestPath(u"OFDServers.csv"_s));
  ASSERT_TRUE(servers.open(QIODevice::WriteOnly));
  // The first row's number is the first nine digits of the one sought, so a match by prefix would
  // return the wrong server.
  servers.write("770000000;short.test;1\n7700000000;km.operator.test;2023\n");
  // Closing flushes the buffered text, which must be on disk before the file is read by name.
  servers.close();
  QString host;
  int32_t port = 0;
  EXPECT_TRUE(GetServerKMParams(u"7700000000  "_s, host, port, servers.fileName()));
  EXPECT_EQ(host, u"km.operator.test");
  EXPECT_EQ(port, 2023);
  // The host and port still hold the previous result; a failed search must clear them so that a
  // caller cannot use a stale server.
  EXPECT_FALSE(GetServerKMParams(u"7700000001"_s, host, port, servers.fileName()));
  EXPECT_TRUE(host.isEmpty());
  EXPECT_EQ(port, 0);
}

}  // namespace
}  // namespace tillon::driver
