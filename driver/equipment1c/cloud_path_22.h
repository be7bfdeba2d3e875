// The cloud path of interface 2.2: a receipt or correction package goes to the cloud service in
// place of the register, and the service's answer becomes 1C's output values.
#pragma once

#include <QString>

#include "driver/equipment1c/cloud_client.h"
#include "driver/equipment1c/device_params.h"
#include "driver/equipment1c/positions_2x.h"

namespace tillon::driver::onec {

// The output values of a receipt or correction in interface 2.2.
struct TCloudCheckResult22 {
  int SessionNumber = 0;
  int CheckNumber = 0;
  QString FiscalSign;
  QString AddressSiteInspections;
};

// The correction package of interface 2.2, with the errors of the 3.x reader; a new braced id.
TCheckCorrectionParamsRec22 ParseCheckCorrection22(const QString& package);

// A client set up from the device's cloud settings, as before every request.
TODClient ODClient(const TDeviceParams17& params);

// The package read as the register would read it (`ffd_version`, `bpo_version` and the device's
// item-name length), sent and confirmed. A shift or document number that is no number gives 1.
TCloudCheckResult22 ProcessCheckOD(const TDeviceParams17& params, int ffd_version, int bpo_version,
                                   const QString& package);
TCloudCheckResult22 ProcessCheckCorrectionOD(const TDeviceParams17& params, const QString& package);

}  // namespace tillon::driver::onec
