// The order of the settings dialog's list.
#include "driver/dialogs/settings_pages.h"

namespace tillon::driver::dialogs {

// Returns the makers uncalled; ExtendedClick passes them to TfmParams when it first builds that
// window. Nothing but the position here gives a page its place, so a new maker goes in where its
// page should stand.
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
      MakePPPServicePage,
      MakeZnakIDPage,
      MakeTrovinPage,
  };
}

}  // namespace tillon::driver::dialogs
