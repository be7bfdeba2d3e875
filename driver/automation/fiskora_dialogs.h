// The driver's windows, which live in the FiskoraDialogs module so that a till with no display never
// loads widgets (platform/io/dialog_library.h). They reach the driver object only through its
// interface, as an outside client would. Only the thread that made the object may call them.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "driver/automation/fiskora49.h"

namespace tillon::driver {

// What every window needs of the module that opens it.
struct DialogContext {
  IFiskora49 driver;
  // The driver's message translation, through which every window's texts pass when it is made.
  std::function<QString(QStringView)> translate;
  // The driver module's file version, "%d.%d.%d.%d".
  QString version;
  // The driver module's folder, with a final separator: the files that the driver keeps beside its
  // module are read and written there, never beside the dialogs' own module.
  QString folder;
};

class FiskoraDialogs {
 public:
  virtual ~FiskoraDialogs() = default;

  // Each shows its window modally and raises NoDisplayError when there is no display.

  // The settings dialog "Дополнительные параметры". True after OK.
  virtual bool ShowAdditionalParams(const DialogContext& context) = 0;
  // The property page in its frame of OK, Cancel and Apply. True after OK.
  virtual bool ShowProperties(const DialogContext& context) = 0;
  // Reads the register's table list and shows "Таблицы" over it, unless the user stopped the read.
  virtual void ShowTablesDlg(const DialogContext& context) = 0;
  virtual void ShowAboutBox(const DialogContext& context, QStringView title, const QStringList& lines) = 0;
};

// The dialogs module, loaded on the first call. Raises LibraryError when it is missing.
FiskoraDialogs& Dialogs();

}  // namespace tillon::driver
