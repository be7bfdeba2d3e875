// The configuration's services as the layout calls them, against the stand's configuration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cashier/compiled/layout/configuration/layout_configuration.h"
#include "cashier/runtime/library.h"
#include "platform/testing/testing.h"
#include "stands/onec/form_values.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

// The stand's configuration as JSON; the expectations below read their numbers and names from
// here.
constexpr char kShop[] = R"({"metadata": {"name": "Касса", "version": "5"},
  "settings": {"разрешениеэкрана": 2, "типпрограммы": "Велтар", "использоватьадаптивныйинтерфейс": true,
               "положениеточки": 0, "номерпос": 7, "аиосновнойцветфонаинтерфейса": {"цвет": [10, 20, 30]},
               "шрифтгорячихклавиш": {"шрифт": [""]}},
  "layout": {"interface_versions": {"АИ": 3}, "screen": [1280, 1024],
             "keyboard": {"112": {"Наименование": "F1", "Функция": "Оплата"}},
             "pictures": {"Логотип": [64, 32]}, "pictures_by_code": {"5": "Логотип"},
             "adaptive_parameters": [{"Имя": "Часы", "Ширина": 100}],
             "indicators": [{"name": "Температура", "displayName": "Темп."}]}})";

// Each test gets a stand of its own, built from the same JSON.
class LayoutConfiguration : public testing::Test {
 protected:
  // The member stand_ is initialised before this body runs, so the connection is there to be
  // handed over.
  LayoutConfiguration() { SetConnection(Value(stand_->Connection())); }
  // The body runs before stand_ is destroyed, so the global connection is dropped while its stand
  // still exists.
  ~LayoutConfiguration() override { SetConnection({}); }

  std::shared_ptr<onec::Stand> stand_ = onec::Stand::FromJson(kShop);
};

TEST_F(LayoutConfiguration, DataModuleSettingsOfTheForm) {
  const LayoutData data = LayoutData::Get();
  EXPECT_EQ(data.ScreenResolution(), 2);
  EXPECT_EQ(data.ProgramType(), u"Велтар");
  EXPECT_TRUE(data.UsesAdaptiveInterface());
  EXPECT_EQ(data.HotKeyFont().Get(u"размер").ToInt(), -1);  // a font that is not set
  // Blue is the third part of the colour [10, 20, 30].
  EXPECT_EQ(data.MainBackgroundColour().As<onec::Color>()->blue, 30);
  EXPECT_EQ(data.InterfaceVersion(u"АИ"), 3);
  EXPECT_EQ(data.PosTerminalCode(), 7);
  Value key = 112;
  EXPECT_EQ(data.KeyboardLayout(key).Get(u"функция").ToText(), u"Оплата");
  // The keyboard of the stand has key 112 alone, so 113 must give an empty value and not an error.
  Value other = 113;
  EXPECT_TRUE(data.KeyboardLayout(other).IsEmpty());
}

TEST_F(LayoutConfiguration, GlobalFunctions) {
  WriteLayoutLog(u"Параметры элемента «Х» не будут загружены!"_s, LogLevel::kWarning);
  EXPECT_THAT(stand_->Messages(),
              testing::Contains(u"Журнал: Предупреждение: Параметры элемента «Х» не будут загружены!"_s));
  // In this format the text for zero is set to nothing, so 0 prints as an empty text.
  EXPECT_EQ(FormatNumber(0, u"ЧГ=;ЧН="), u"");
  // An empty ЧГ turns digit grouping off; with grouping 1234 would carry a separator after the 1.
  EXPECT_EQ(FormatNumber(1234, u"ЧДЦ=0; ЧН=0; ЧГ="), u"1234");
  EXPECT_EQ(StoredFormParameters().Call(u"Количество").ToInt(), 1);
  Value width = 0;
  Value height = 0;
  // Both arguments are outputs: they go in as 0 and come back as the stand's screen, 1280 by 1024.
  ScreenSize(width, height);
  EXPECT_EQ(width.ToInt(), 1280);
  EXPECT_EQ(height.ToInt(), 1024);
  // Code 5 leads to a picture name, and the name to the size [64, 32]; code 6 has no name and
  // gives an empty value.
  EXPECT_EQ(PictureByCode(5).As<onec::Picture>()->width, 64);
  EXPECT_TRUE(PictureByCode(6).IsEmpty());
  EXPECT_EQ(ColourOfText(u"1, 2, 3"_s).As<onec::Color>()->green, 2);
  // A text that is not three numbers gives an empty value, as does a blank font name below.
  EXPECT_TRUE(ColourOfText(u"красный"_s).IsEmpty());
  EXPECT_EQ(FontOfText(u"Arial"_s, 12).As<onec::Font>()->size, 12);
  EXPECT_TRUE(FontOfText(u" "_s, 12).IsEmpty());
  // The case of the whole word is set: the first letter is raised and the rest lowered.
  EXPECT_EQ(TitleCase(u"кАССИР"_s), u"Кассир");
  EXPECT_EQ(ButtonProperties(Value()).Get(u"рамка_н").As<onec::Frame>()->TypeText(), u"Вдавленная");
  EXPECT_EQ(AdaptPath(u"C:\\Tillon5_Cache\\"_s), u"C:/Tillon5_Cache/");
  EXPECT_EQ(GenString(PlatformEnum(u"ориентация").Get(u"вертикально")), u"Вертикально");
  EXPECT_EQ(IndicatorManager::Get().Settings().Call(u"Количество").ToInt(), 1);
}

}  // namespace
}  // namespace tillon::cashier
