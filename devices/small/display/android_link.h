// How a text reaches an Android customer display: it is written to an exchange file and pushed to
// the display application's folder on the tablet by adb, one push at a time, each waited for.
// Other adb commands run without being waited for.
#pragma once

#include <QString>

#include <QStringList>
#include "platform/core/text.h"

namespace tillon::glintel {

// The display application on the tablet.
inline constexpr char16_t kAndroidPackage[] = u"org.tillon.customerdisplay";

// The file on the tablet that the next push writes: "posdata", "posdata1" or "posdata2". One for
// the whole process.
void SetAndroidTarget(QStringView target);
QString AndroidTarget();

// The exchange file "DisplAndroid.tmp" in the folder of TEMP, else, and when another account could
// replace it there before adb reads it, in Tillon's temporary folder.
QString AndroidExchangeFile();

// Writes `text` to the exchange file as UTF-8 and pushes it with "adb push", waiting for the push
// to end. kOk, kTempFileFailed, or kNoLink when adb cannot be started, fails, or takes longer than
// a few seconds.
int PushToAndroid(const QString& text);

// Starts adb with `args` and leaves it running. False when it cannot be started.
bool RunAdb(const QStringList& args);

}  // namespace tillon::glintel
