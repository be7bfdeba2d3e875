// The order of the settings dialog's list.
#include <QLabel>
#include <QVBoxLayout>

#include "driver/dialogs/settings_pages.h"

namespace tillon::driver::dialogs {
namespace {

// A page of a service that this driver does not have yet: it says so, and stores nothing.
class TfmAbsentPage : public TParamPage {
 public:
  explicit TfmAbsentPage(QStringView caption) : TParamPage(caption) {
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(u"Настройки этой службы недоступны в данной версии драйвера."_s);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addStretch();
  }
};

PageMaker Absent(QStringView caption) {
  return [caption = caption.toString()](const DialogContext&) { return new TfmAbsentPage(caption); };
}

}  // namespace

std::vector<PageMaker> SettingsPages() {
  return {
      MakeLogPage,
      MakeCashControlPage,
      MakeLockPage,
      MakeTimeoutsPage,
      MakeCommandRetryPage,
      MakeCutPage,
      MakeWaitConnectionPage,
      MakeStatusCommandPage,
      MakeSaveSettingsPage,
      MakeReportPage,
      MakeTranslationPage,
      MakeBarcodePage,
      MakeLanguagePage,
      MakeSearchPage,
      MakeErrorDescriptionPage,
      MakeJournalPage,
      MakeOFDPage,
      MakeProxyServicePage,
      MakeFirmwareUpdatePage,
      MakeAuthKeyPage,
      MakePinpadPage,
      MakeSlipPage,
      Absent(u"PPP"),
      MakeZnakIDPage,
      MakeTrovinPage,
  };
}

}  // namespace tillon::driver::dialogs
