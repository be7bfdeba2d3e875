// The pages of the settings dialog "Дополнительные параметры", each made over the driver it edits.
#pragma once

#include <functional>
#include <vector>

#include "driver/dialogs/param_pages.h"

namespace tillon::driver::dialogs {

using PageMaker = std::function<TParamPage*(const DialogContext&)>;

// The pages of the driver's own settings.
TParamPage* MakeLogPage(const DialogContext& context);
// These makers match the signature of PageMaker, so they can go into the vector that SettingsPages
// returns without a wrapper; one that needed more than the context would no longer convert. A
// page's place in that vector matters as well. ShowPage takes an index and ParamsPageIndex names a
// page by its index, so a page inserted at index 3 turns the old 3 into 4, and an index kept from
// before then shows its neighbour. The same order decides which page is written first when the
// dialog is accepted.
TParamPage* MakeLockPage(const DialogContext& context);
TParamPage* MakeTimeoutsPage(const DialogContext& context);
TParamPage* MakeCommandRetryPage(const DialogContext& context);
TParamPage* MakeCutPage(const DialogContext& context);
TParamPage* MakeWaitConnectionPage(const DialogContext& context);
TParamPage* MakeStatusCommandPage(const DialogContext& context);
TParamPage* MakeSaveSettingsPage(const DialogContext& context);
TParamPage* MakeReportPage(const DialogContext& context);
TParamPage* MakeTranslationPage(const DialogContext& context);
TParamPage* MakeBarcodePage(const DialogContext& context);
TParamPage* MakeLanguagePage(const DialogContext& context);
TParamPage* MakeSearchPage(const DialogContext& context);
TParamPage* MakeErrorDescriptionPage(const DialogContext& context);
TParamPage* MakeOFDPage(const DialogContext& context);
TParamPage* MakeAuthKeyPage(const DialogContext& context);
TParamPage* MakeZnakIDPage(const DialogContext& context);
TParamPage* MakeCashControlPage(const DialogContext& context);
TParamPage* MakeJournalPage(const DialogContext& context);
TParamPage* MakePinpadPage(const DialogContext& context);
TParamPage* MakeSlipPage(const DialogContext& context);
TParamPage* MakeTrovinPage(const DialogContext& context);
TParamPage* MakeFirmwareUpdatePage(const DialogContext& context);
TParamPage* MakeProxyServicePage(const DialogContext& context);
TParamPage* MakePPPServicePage(const DialogContext& context);

// The 25 pages in the order of the dialog's list.
std::vector<PageMaker> SettingsPages();

}  // namespace tillon::driver::dialogs
