#include "devices/scanners/core/dialogs.h"

#include "platform/io/dialog_library.h"

namespace tillon::scanners {
namespace {

const int kKey = 0;

ScannerDialogs& Dialogs() {
  return LoadDialogs<ScannerDialogs>(u"ScannerDialogs", "GetScannerDialogs", &kKey);
}

}  // namespace

bool ShowDeviceDialog(const Variant& driver) { return Dialogs().ShowDeviceDialog(driver); }

std::optional<FindResult> ShowFindDialog(const Variant& driver, int model, PageLink* keyboards) {
  return Dialogs().ShowFindDialog(driver, model, keyboards);
}

void ShowAboutBox(const QString& title, const QStringList& lines) { Dialogs().ShowAboutBox(title, lines); }

bool ShowPropertyPage(const Variant& driver, PageLink& link, PageBuild build) {
  return Dialogs().ShowPropertyPage(driver, link, build);
}

}  // namespace tillon::scanners
