// How a deliverable keeps Qt Widgets out of its process until its first dialog.
//
// It declares its dialogs as an interface that names no widget:
//
//   class BankDialogs {
//    public:
//     virtual ~BankDialogs() = default;
//     virtual bool EditSettings(Settings& settings) = 0;
//   };
//
// implements that in a module of its own, the only target to link tillon_ui:
//
//   tillon_module(BankDialogs EXPORTS GetBankDialogs LINKS tillon_ui)
//
//   TILLON_EXPORT BankDialogs* GetBankDialogs() {
//     static WidgetDialogs dialogs;
//     return &dialogs;
//   }
//
// and calls it where a dialog is due:
//
//   LoadDialogs<BankDialogs>(u"BankDialogs", "GetBankDialogs", &kAnyStaticOfMine).EditSettings(settings);
//
// A static library linked into both modules has its statics twice, so whatever a dialog needs
// travels in the arguments. Message boxes, file choosers and the wait window need no such module:
// see prompts.h.
#pragma once

#include <QString>

namespace tillon {

// The untyped half of LoadDialogs.
void* CallDialogFactory(QStringView library, const char* factory, const void* beside);

// Loads "<library>.so" for good and returns the object that its export `factory` gives; the library
// owns it. The file is looked for beside the module that holds the address `beside`, then beside
// the platform's library. Raises LibraryError when the file or the export is missing, and what
// LoadOwnLibrary raises for a file that another account may have written.
template <class Interface>
Interface& LoadDialogs(QStringView library, const char* factory, const void* beside = nullptr) {
  return *static_cast<Interface*>(CallDialogFactory(library, factory, beside));
}

}  // namespace tillon
