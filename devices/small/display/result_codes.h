// The results of a customer display's operations, with the texts of `ResultCodeDescriptor`.
#pragma once

#include <QString>

#include "platform/core/text.h"

namespace tillon::glintel {

enum Result : int {
  kOk = 0,
  kNoLink = -1,
  kBadValue = -2,
  kPortNotReady = -3,
  kNotForModel = -4,
  kCannotChange = -5,
  kCannotAdd = -24,
  kCannotDelete = -28,
  kNoSuchDevice = -29,
  kHidWriteFailed = -40,
  kHidNotFound = -41,
  kTempFileFailed = -51,
  kNotSent = -99,
};

QString ResultText(int code);

}  // namespace tillon::glintel
