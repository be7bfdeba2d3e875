// Any bytes as the cash control's settings file, in either of its forms, loaded and saved again.
#include <cstddef>
#include <cstdint>

#include "driver/model/cash_params.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::driver;
  static const QString folder = [] {
    // The passwords are sealed on the save, as an installation does.
    qputenv("TILLON_FISKORA_PASSWORD_KEY", "5f0e3a9c21b84d7765a1c0de9b3f4e12");
    return TempFolder();
  }();
  TCashParams params;
  params.SetFolder(folder);
  ReplaceFile(params.GetXmlFileName(),
              QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  try {
    params.LoadFromFile(params.GetXmlFileName());
  } catch (const Error&) {
  }
  // What was read is written in the system's own form, whatever it holds.
  params.SaveToFile(folder + u"/saved.cfg"_s);
  return 0;
}
