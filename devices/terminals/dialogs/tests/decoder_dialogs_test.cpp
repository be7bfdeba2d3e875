// The decoder modes of both terminal families, read from the terminal stand, changed in the
// dialog and read back from the stand.
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>

#include "devices/terminals/dialogs.h"
#include "platform/io/serial_port.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/terminals/data_terminal.h"

namespace tillon::terminals {
namespace {

using namespace Qt::StringLiterals;

// A Zebex test that writes settings queues this message as well. The Opticon test writes too but
// queues none, so the message is tied to the Zebex family.
constexpr char16_t kPowerCycle[] = u"Для принятия изменений параметров выключите и вновь включите питание";

class DecoderModes : public testing::Test {
 protected:
  // The stand must be on port 4 before the driver state enables the device there. A failed ASSERT
  // here returns from Plug only, not from the test that called it.
  void Plug(DataTerminal::Model model) {
    terminal_.emplace(4, model);
    state_.emplace();
    state_->SetPortNumber(4);
    state_->SetTimeout(300);
    state_->SetDeviceEnabled(true);
    ASSERT_TRUE(state_->DeviceEnabled());
  }
  // The settings form opens the decoder dialog, which `step` drives.
  void Open(ui::DialogDriver::Step step) {
    // Steps are used up in the order the windows open, so the settings form's step is queued
    // before the one for the decoder dialog.
    user_.Expect([](ui::Window& form) {
      form.Press(u"Параметры штрихкода");
      form.Press(u"Закрыть");
    });
    user_.Expect(std::move(step));
  }
  // The settings are hex text, two digits a byte, with `k` counted from 1: byte 4 is the two
  // characters at offset 6, byte 15 those at offset 28.
  QByteArray Byte(int k) const { return terminal_->DecoderSettings().mid(2 * k - 2, 2); }

  // Members are destroyed in reverse order, so the driver state goes before the stand whose port
  // it uses.
  std::optional<DataTerminal> terminal_;
  std::optional<TTerminals> state_;
  ui::DialogDriver user_;
};

TEST_F(DecoderModes, ZebexOptionsGoToTheirBitsAndReadBack) {
  Plug(DataTerminal::Model::kZebex);
  // A copy taken before the dialog runs, so that the bytes no option touched can be compared
  // afterwards.
  const QByteArray before = terminal_->DecoderSettings();
  Open([&](ui::Window& dialog) {
    EXPECT_EQ(dialog.Title(), u"Режимы декодера");
    EXPECT_TRUE(dialog.IsChecked(u"Code39"));
    EXPECT_TRUE(dialog.IsChecked(u"Code39FullAscii")) << "on while its bit is clear";
    EXPECT_TRUE(dialog.IsChecked(u"EanUpc"));
    EXPECT_TRUE(dialog.IsChecked(u"Ean81"));
    EXPECT_TRUE(dialog.IsChecked(u"CodabarStSp0"));
    EXPECT_EQ(dialog.Text(u"MaxLength"), u"32");
    EXPECT_EQ(dialog.Text(u"MinLength"), u"2");
    // Nothing has been changed yet, so there is nothing to write; the button comes on with the
    // first edit.
    EXPECT_FALSE(dialog.Find(u"Записать").isEnabled());
    dialog.Screenshot(u"terminals_decoder_zebex");
    dialog.Tick(u"Code39", false);
    dialog.Tick(u"CodabarStSp2");
    dialog.Tick(u"Ean80");
    dialog.Type(u"MinLength", u"40");
    dialog.Press(u"Записать");
    EXPECT_EQ(dialog.Text(u"EditResult"), u"Ошибок нет");
    dialog.Press(u"Закрыть");
  });
  user_.ExpectMessage(kPowerCycle);
  ShowSettingsForm(*state_);
  EXPECT_EQ(Byte(1), "73") << "EAN-8 of 7 digits clears bit 7";
  EXPECT_EQ(Byte(4), "00") << "Code 39 off";
  EXPECT_EQ(Byte(5), "61") << "ABCD sets the high half only";
  // The length is stored in hex: 28 is 2 * 16 + 8 = 40.
  EXPECT_EQ(Byte(15), "28") << "a minimum length of 40";
  // Offset 22 is where byte 12 starts, and 6 characters further on is offset 28, byte 15. From
  // byte 12 to the end only the minimum length may differ from what was read.
  EXPECT_EQ(terminal_->DecoderSettings().mid(22), before.mid(22).replace(6, 2, "28"));

  // The second opening takes its values from the stand again. It writes nothing, so no power-cycle
  // message is queued for it.
  Open([&](ui::Window& dialog) {
    EXPECT_FALSE(dialog.IsChecked(u"Code39"));
    EXPECT_TRUE(dialog.IsChecked(u"CodabarStSp2"));
    EXPECT_EQ(dialog.Text(u"MinLength"), u"40");
    dialog.Press(u"Закрыть");
  });
  ShowSettingsForm(*state_);
  EXPECT_EQ(terminal_->Refused(), 0);
}

TEST_F(DecoderModes, TheSecondZebexLayoutMovesTheBytes) {
  Plug(DataTerminal::Model::kZebex);
  // The type name is the only difference in set-up from the test above, so it is what selects the
  // other layout. It has to be set before the dialog opens and reads.
  terminal_->SetTypeName("PDx-20");
  Open([&](ui::Window& dialog) {
    EXPECT_TRUE(dialog.IsChecked(u"Code39")) << "bit 0 of byte 6 is set";
    EXPECT_FALSE(dialog.IsChecked(u"Codabar")) << "bit 0 of byte 9 is clear";
    dialog.Tick(u"Code39", false);
    dialog.Press(u"Записать");
    dialog.Press(u"Закрыть");
  });
  user_.ExpectMessage(kPowerCycle);
  ShowSettingsForm(*state_);
  EXPECT_EQ(Byte(4), "01") << "the first layout's byte is left alone";
  EXPECT_EQ(Byte(6), "00") << "Code 39 of this layout is bit 0 of byte 6";
}

// A dialog that could not read must not write its defaults over the terminal's settings.
TEST_F(DecoderModes, NothingIsWrittenBeforeAReadSucceeded) {
  Plug(DataTerminal::Model::kZebex);
  const QByteArray before = terminal_->DecoderSettings();
  // The device is already enabled when the link is cut, so it is the dialog's own read that fails.
  terminal_->CutLink(true);
  Open([&](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"EditResult"), u"Нет связи");
    // An edit normally turns "Записать" on; without a successful read it must stay off even then.
    dialog.Tick(u"Code128");
    EXPECT_FALSE(dialog.Find(u"Записать").isEnabled());
    dialog.Press(u"Закрыть");
  });
  ShowSettingsForm(*state_);
  terminal_->CutLink(false);
  EXPECT_EQ(terminal_->DecoderSettings(), before);
}

// A prefix and suffix that could not be read are not written back as blanks; the decoder settings,
// which were read, still are.
TEST_F(DecoderModes, AffixesThatWereNotReadAreKept) {
  Plug(DataTerminal::Model::kZebex);
  TProtocolTerminals& link = state_->Protocol();
  // The affixes are put into the terminal through the driver's own protocol. EndExchange closes
  // what WakeUp began before the dialog starts an exchange of its own.
  ASSERT_EQ(link.WakeUp(), 0);
  ASSERT_EQ(link.WritePrefixSuffix("<", ">"), 0);
  link.EndExchange();
  // This stands after the exchange above, so that the count starts with the dialog's reads and not
  // with the blocks that set the affixes.
  terminal_->DamageNextBlock(1);  // the decoder settings come whole, the prefix and suffix do not
  Open([&](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"EditResult"), u"Нет связи");
    EXPECT_TRUE(dialog.IsChecked(u"Code39")) << "the decoder settings were read";
    dialog.Tick(u"Code128", false);
    dialog.Press(u"Записать");
    dialog.Press(u"Закрыть");
  });
  user_.ExpectMessage(kPowerCycle);
  ShowSettingsForm(*state_);
  // The terminal pads each affix with blanks, hence the trimming.
  EXPECT_EQ(terminal_->Prefix().trimmed(), "<");
  EXPECT_EQ(terminal_->Suffix().trimmed(), ">");
  EXPECT_EQ(Byte(12), "00") << "Code 128 off";
}

// What the user did not touch goes back as it was read: a suffix CR and a leading blank too.
TEST_F(DecoderModes, AffixesGoBackAsTheyWereRead) {
  Plug(DataTerminal::Model::kZebex);
  TProtocolTerminals& link = state_->Protocol();
  ASSERT_EQ(link.WakeUp(), 0);
  ASSERT_EQ(link.WritePrefixSuffix(" *", "\r"), 0);
  link.EndExchange();
  Open([&](ui::Window& dialog) {
    dialog.Tick(u"Code128", false);
    dialog.Press(u"Записать");
    dialog.Press(u"Закрыть");
  });
  user_.ExpectMessage(kPowerCycle);
  ShowSettingsForm(*state_);
  // An affix fills 10 characters: 2 + 8 here and 1 + 9 for the suffix. The comparison is exact
  // because trimmed() would strip the very things under test, the leading blank and the CR.
  EXPECT_EQ(terminal_->Prefix(), " *" + QByteArray(8, ' '));
  EXPECT_EQ(terminal_->Suffix(), "\r" + QByteArray(9, ' '));
}

TEST_F(DecoderModes, OpticonWordsKeepWhatNoOptionCovers) {
  Plug(DataTerminal::Model::kOpticon);
  Open([&](ui::Window& dialog) {
    EXPECT_TRUE(dialog.IsChecked(u"Code128"));
    EXPECT_TRUE(dialog.IsChecked(u"CodabarStSp0"));
    EXPECT_TRUE(dialog.IsChecked(u"Ean1282"));
    EXPECT_FALSE(dialog.Find(u"Записать").isEnabled());
    dialog.Tick(u"Codabar");
    EXPECT_TRUE(dialog.Find(u"Записать").isEnabled());
    dialog.Tick(u"Code128", false);
    dialog.Tick(u"Telepen");
    dialog.Tick(u"CodabarStSp1");
    dialog.Tick(u"Ean1281");
    dialog.Screenshot(u"terminals_decoder_opticon");
    dialog.Press(u"Записать");
    EXPECT_EQ(dialog.Text(u"EditResult"), u"Ошибок нет");
    dialog.Press(u"Закрыть");
  });
  ShowSettingsForm(*state_);
  // The Opticon settings are three decimal numbers of ten digits each, and each number is a set of
  // bits.
  const QByteArray text = terminal_->DecoderSettings();
  // 155 - 128 + 32 + 512 is 571. The terms of 155 that are not named here must survive the write,
  // as the dialog has to change single bits and not rebuild the word.
  EXPECT_EQ(text.left(10).toUInt(), 155u - 128 + 32 + 512) << "CodaBar and Telepen on, Code 128 off";
  EXPECT_EQ(text.mid(10, 10).toUInt(), 4u + 32 + 128 + 512 + 1024 + 0x400000) << "ABCD\\ABCD alone";
  // Telepen has one bit in the first word and another in this one, so a single tick must reach
  // both.
  EXPECT_EQ(text.mid(20, 10).toUInt(), 0x2000u + 0x10000 + 0x20000 + 1) << "EAN128 off, Telepen's second bit";
  Open([&](ui::Window& dialog) {
    EXPECT_TRUE(dialog.IsChecked(u"Telepen"));
    EXPECT_FALSE(dialog.IsChecked(u"Code128"));
    EXPECT_TRUE(dialog.IsChecked(u"CodabarStSp1"));
    dialog.Press(u"Закрыть");
  });
  ShowSettingsForm(*state_);
  EXPECT_EQ(terminal_->Refused(), 0);
}

}  // namespace
}  // namespace tillon::terminals
