// The video-control adapter against the stand's video-control processings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cashier/compiled/devices/video_control.h"
#include "platform/testing/testing.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "settings": {"КаталогВнешнихКомпонент": "/addins/"},
  "session": {"тиллон5управляемыеформы": true},
  "processings": {
    "VideoControl/V0.epf": {"kind": "videocontrol", "version": 0, "template": "top_block"},
    "VideoControl/V1.epf": {"kind": "videocontrol", "version": 1},
    "VideoControl/V2.epf": {"kind": "videocontrol", "version": 2},
    "VideoControl/V3.epf": {"kind": "videocontrol", "version": 3},
    "VideoControl/Mute.epf": {"kind": "videocontrol", "version": 2, "raises": {"ВерсияПротокола": "Нет связи"}},
    "VideoControl/Refuses.epf": {"kind": "videocontrol", "version": 1, "init": false},
    "VideoControl/Sticky.epf": {"kind": "videocontrol", "version": 1, "done": false},
    "VideoControl/NoTemplate.epf": {"kind": "videocontrol", "version": 0,
                                    "raises": {"ПолучитьМакетЧека": "Макет не найден"}},
    "VideoControl/Flaky.epf": {"kind": "videocontrol", "version": 2,
                               "raises": {"ОтправитьСобытие": "Сервер недоступен", "Сторно": "Сервер недоступен"}}
  },
  "language": {"322": "Ошибка метода %п1: %п2"}
})";

class VideoControl : public testing::Test {
 protected:
  VideoControl() { Attach(); }
  ~VideoControl() override {
    Attach();
    vc_done();
    ClearModuleVariants();
    SetConnection({});
  }
  void Attach() { SetConnection(Value(stand_->Connection())); }
  // The messages since the last look.
  QStringList Seen() {
    QStringList seen = stand_->Messages().mid(seen_);
    seen_ = stand_->Messages().size();
    return seen;
  }
  // Sends one event of each family with no connection to 1C: a call into 1C would raise.
  void SendDetached() {
    SetConnection({});
    vc_storno(1, 0);
    vc_sendevent(u"ПередНачаломПечати"_s, Value());
    vc_printstringblock(Value());
    Attach();
  }

  std::shared_ptr<onec::Stand> stand_ = onec::Stand::FromJson(kShop);
  qsizetype seen_ = 0;
};

TEST_F(VideoControl, NothingLoadedOrAnEventOfAnotherVersionMakesNoCall) {
  SendDetached();
  EXPECT_FALSE(vc_isinited());
  EXPECT_EQ(vc_done(), true);

  ASSERT_EQ(vc_init(u"V1.epf"_s, u"камера 1"_s), true);
  Seen();
  SetConnection({});
  vc_sendevent(u"ПередНачаломПечати"_s, Value());
  vc_printstringblock(Value());
  Attach();
  EXPECT_THAT(Seen(), IsEmpty()) << "version 1 takes neither named events nor print blocks";
}

TEST_F(VideoControl, EachVersionTakesItsOwnEvents) {
  struct Case {
    const char16_t* processing;
    bool events;
    bool named;
    bool blocks;
  };
  for (const Case& c : {Case{u"V0.epf", false, false, true}, Case{u"V1.epf", true, false, false},
                        Case{u"V2.epf", true, true, false}}) {
    ASSERT_EQ(vc_init(QString::fromUtf16(c.processing), {}), true);
    Seen();
    vc_storno(2, 0);
    vc_sendevent(u"Событие"_s, Value());
    vc_printstringblock(Value());
    const QStringList seen = Seen();
    EXPECT_EQ(seen.contains(u"Видеоконтроль: Сторно(2; 0)"_s), c.events)
        << QString::fromUtf16(c.processing).toStdString();
    EXPECT_EQ(seen.contains(u"Видеоконтроль: ОтправитьСобытие(Событие; Неопределено)"_s), c.named)
        << QString::fromUtf16(c.processing).toStdString();
    EXPECT_EQ(seen.contains(u"Видеоконтроль: блок "_s), c.blocks)
        << QString::fromUtf16(c.processing).toStdString();
    EXPECT_EQ(seen.size(), int(c.events) + int(c.named) + int(c.blocks)) << seen.join(u'\n').toStdString();
  }
}

TEST_F(VideoControl, InitialisingTwiceAndSwitchingProcessings) {
  ASSERT_EQ(vc_init(u"V1.epf"_s, u"a"_s), true);
  ASSERT_EQ(vc_init(u"V1.epf"_s, u"b"_s), true);
  EXPECT_THAT(Seen(), ElementsAre(u"Видеоконтроль: инициализация a")) << "the second asks nothing";
  ASSERT_EQ(vc_init(u"V2.epf"_s, u"c"_s), true);
  EXPECT_THAT(Seen(), ElementsAre(u"Видеоконтроль: деинициализация", u"Видеоконтроль: инициализация c"));
}

TEST_F(VideoControl, FailedInitialisationsLeaveNothingLoaded) {
  EXPECT_EQ(vc_init(u"V3.epf"_s, {}), false);
  EXPECT_THAT(Seen(), ElementsAre(u"Ошибка: 241"));
  EXPECT_EQ(vc_init(u"Mute.epf"_s, {}), false);
  EXPECT_THAT(Seen(), ElementsAre(u"Ошибка: Ошибка метода ВерсияПротокола: Нет связи", u"Ошибка: 241"));
  EXPECT_EQ(vc_init(u"Missing.epf"_s, {}), false);
  EXPECT_THAT(Seen(), ElementsAre(u"Ошибка: /addins/VideoControl/Missing.epf: 225"));
  EXPECT_EQ(vc_init(u"Refuses.epf"_s, {}), false);
  EXPECT_THAT(Seen(), IsEmpty());
  EXPECT_EQ(vc_init(u"NoTemplate.epf"_s, {}), false);
  EXPECT_THAT(Seen(), ElementsAre(u"Видеоконтроль: инициализация ",
                                  u"Журнал: Ошибка: Video control.ПолучитьМакетЧека: Макет не найден",
                                  u"Видеоконтроль: деинициализация"));
  EXPECT_FALSE(vc_isinited());
  SendDetached();
}

TEST_F(VideoControl, AProcessingThatWillNotLeaveStaysLoaded) {
  ASSERT_EQ(vc_init(u"Sticky.epf"_s, {}), true);
  EXPECT_EQ(vc_done(), false);
  EXPECT_TRUE(vc_isinited());
  ClearModuleVariants();
  EXPECT_FALSE(vc_isinited()) << "a clear drops it without a word to it";
  SendDetached();
}

TEST_F(VideoControl, EventValuesAreCopiesAndAFailureIsOnlyLogged) {
  ASSERT_EQ(vc_init(u"Flaky.epf"_s, {}), true);
  Seen();
  Value barcode = u"01046000000000172150"_s;
  Value quantity = 2;
  vc_addbuy(3, quantity, Currency::Parse(u"54.90"_s, u'.'), Currency::Parse(u"109.80"_s, u'.'), barcode, 0);
  vc_addbuy(3, 1, 1, 1, u"46000001"_s, 0);
  EXPECT_EQ(barcode, u"01046000000000172150"_s) << "the processing changed its own copy";
  EXPECT_EQ(quantity, 2);
  vc_storno(1, 0);
  vc_sendevent(u"ПередНачаломПечати"_s, Value());
  EXPECT_THAT(
      Seen(),
      ElementsAre(u"Видеоконтроль: ДобавитьПокупку(3; 2; 54,9; 109,8; 0000000172150; 0)",
                  u"Видеоконтроль: ДобавитьПокупку(3; 1; 1; 1; 46000001; 0)",
                  u"Журнал: Ошибка: Video control.Сторно: Сервер недоступен",
                  u"Журнал: Ошибка: Video control.ОтправитьСобытие: ПередНачаломПечати:Сервер недоступен"));
}

TEST_F(VideoControl, SettingsGoToTheLoadedProcessingOrToAFormForThisCall) {
  Value settings = u"старые"_s;
  EXPECT_EQ(vc_settings(u"V1.epf"_s, settings), true);
  EXPECT_EQ(settings, u"Камера=1"_s);
  EXPECT_FALSE(vc_isinited()) << "the form is not kept";
  Value missing = u"старые"_s;
  EXPECT_EQ(vc_settings(u"Missing.epf"_s, missing), false);
  EXPECT_EQ(missing, u"старые"_s);

  ASSERT_EQ(vc_init(u"V2.epf"_s, {}), true);
  Seen();
  EXPECT_EQ(vc_settings(u"Missing.epf"_s, missing), true) << "the loaded processing, whatever the name";
  EXPECT_EQ(missing, u"Камера=1"_s);
  EXPECT_THAT(Seen(), ElementsAre(u"Видеоконтроль: настройка"));
}

}  // namespace
}  // namespace tillon::cashier
