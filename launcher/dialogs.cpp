#include "launcher/dialogs.h"

#include "platform/io/dialog_library.h"

namespace tillon::posgate {

PosgateDialogs& LoadPosgateDialogs() {
  static const int kBeside = 0;
  return LoadDialogs<PosgateDialogs>(u"PosgateDialogs", "GetPosgateDialogs", &kBeside);
}

}  // namespace tillon::posgate
