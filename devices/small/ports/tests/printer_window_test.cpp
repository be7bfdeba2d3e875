// The printers' properties window and fonts through Qt's print support, against a print server of
// the system's own kind with two queues: a receipt printer of 203 dpi and an office one of 600.
#include <QComboBox>

#include "devices/small/ports/tests/cups_server.h"
#include "platform/automation/attached_addin.h"
#include "platform/automation/member_table.h"
#include "platform/testing/event_connection.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon {
namespace {

// A font object of 1C.
class Font : public Automated<Font> {
 public:
  static const MemberTable<Font>& Members() {
    using Row = Member<Font>;
    static const MemberTable<Font> table{
        Row::Property(1, u"Name", {}, &Font::name),
        Row::Property(2, u"Size", {}, &Font::size),
        Row::Property(3, u"Bold", {}, &Font::bold),
        Row::Property(4, u"Italic", {}, &Font::italic),
        Row::Property(5, u"Underline", {}, &Font::underline),
        Row::Property(6, u"StrikeOut", {}, &Font::strike_out),
    };
    return table;
  }
  QString name = u"DejaVu Sans Mono"_s;
  double size = 10;
  bool bold = false, italic = false, underline = false, strike_out = false;
};

// Libcups keeps the server it first found for the process, so one server serves the suite.
class PortavoPrinterWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new CupsServer;
    server_->AddPrinter(
        u"Чеки"_s, 203,
        {{u"X80MMY200MM"_s, u"80 x 200 mm"_s, 227, 567}, {u"X58MMY200MM"_s, u"58 x 200 mm"_s, 164, 567}});
    server_->AddPrinter(u"Office"_s, 600, {{u"A4"_s, u"A4"_s, 595, 842}});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  Variant Attach() { return AttachAddIn(u"AddIn.Portavo", std::make_shared<EventConnection>()); }

  static Variant FontObject(const std::shared_ptr<Font>& font) { return Variant(ObjectPtr(font)); }

  static inline CupsServer* server_ = nullptr;
};

TEST_F(PortavoPrinterWindow, ThePropertiesWindowShowsTheNamedPrintersPages) {
  const Variant addin = Attach();
  ui::DialogDriver user;
  user.Expect([](ui::Window& window) {
    EXPECT_EQ(window.Title(), u"Свойства документа: Чеки");
    QStringList sizes;
    for (const QComboBox* combo : window.Widget().findChildren<QComboBox*>()) {
      for (int item = 0; item < combo->count(); ++item) sizes << combo->itemText(item);
    }
    EXPECT_THAT(sizes, testing::Contains(u"58 x 200 mm"_s));
    window.Screenshot(u"portavo_printer_properties");
    window.Press(u"Отмена");
  });
  EXPECT_EQ(addin.Call(u"PrinterProperties", u"чеки"), true);
  EXPECT_EQ(addin.Call(u"ОткрытьСвойстваПринтера", u"Нет такого"), false);  // and no window
}

// Widths in 0.01 mm of a font of its size in points, whatever the printer's resolution: ten points
// of a monospaced face whose characters advance 0.6 of that are 212 wide.
TEST_F(PortavoPrinterWindow, FontWidthsAreHundredthsOfAMillimetreOnEveryPrinter) {
  const Variant addin = Attach();
  const auto font = std::make_shared<Font>();
  for (const QString& printer : {u"Чеки"_s, u"office"_s}) {
    SCOPED_TRACE(printer.toStdString());
    const QStringList widths =
        addin.Call(u"StrFontWidth", printer, u"Aж1", FontObject(font)).ToText().split(u'\n');
    ASSERT_EQ(widths.size(), 3);
    for (const QString& width : widths) EXPECT_NEAR(width.toInt(), 212, 4);
    EXPECT_NEAR(addin.Call(u"ШиринаСимволов", printer, u"", FontObject(font)).ToInt(), 212, 4);
  }

  font->name = u"DejaVu Sans"_s;
  font->size = 20;
  const QStringList proportional =
      addin.Call(u"StrFontWidth", u"Чеки", u"iW", FontObject(font)).ToText().split(u'\n');
  ASSERT_EQ(proportional.size(), 2);
  EXPECT_LT(proportional[0].toInt() * 3, proportional[1].toInt());
  font->bold = true;
  EXPECT_GT(addin.Call(u"StrFontWidth", u"Чеки", u"i", FontObject(font)).ToInt(), proportional[0].toInt());

  EXPECT_EQ(addin.Call(u"StrFontWidth", u"Нет такого", u"A", FontObject(font)), u"");
  EXPECT_EQ(addin.Call(u"StrFontWidth", u"Чеки", u"A", Variant()), u"");
}

}  // namespace
}  // namespace tillon
