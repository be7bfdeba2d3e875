// The register's registration data: what GetDataKKT reads from the register for 1C, and what 1C
// hands OperationFN to register the register, change its registration or close its fiscal drive.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/core/date_time.h"

namespace tillon::driver::onec {

struct TTableParametersRec {
  QString KKTNumber, KKTSerialNumber, FirmwareVersion;
  bool Fiscal = false;
  QString FFDVersionFN, FFDVersionKKT, FNSerialNumber, DocumentNumber;
  DateTime DateTime_;
  QString CompanyName, INN, SaleAddress, SaleLocation, TaxationSystems;
  bool IsOffline = false, IsEncrypted = false, IsService = false, IsExcisable = false, IsGambling = false,
       IsLottery = false;
  QString AgentTypes;
  bool BSOSing = false, IsOnlineOnly = false, IsAutomaticPrinter = false, IsAutomatic = false;
  QString AutomaticNumber, OFDCompany, OFDCompanyINN, FNSURL, SenderEmail, CashierName, CashierINN;
  int32_t RegistrationReasonCode = 0;
  QString RegistrationLabelCodes;
  int32_t RegistrationReasonCodeEx = 0;
  int32_t Tax = 0;
  uint8_t WorkMode = 0, WorkModeEx = 0;
  int32_t Agent = 0;
  bool IsOnline = false, IsMarking = false, IsPawnshop = false, IsAssurance = false;
};

// The "Parameters" document; the four flags of format 3.4 only when `format_version` is 34.
QString TableParametersToXML(const TTableParametersRec& rec, int format_version);
// Reads 1C's "ParametersFiscal" document and derives the masks; raises "Wrong XML parameters Table"
// without that element, and the readers' errors.
TTableParametersRec XMLToTableParameters(const QString& xml);

// "1,3,5" gives bits 1, 3 and 5; an item that is no number counts as 0; codes outside 0 to 31 have
// no bit and are left out.
int32_t ParseReasonCodes(const QString& text);
QString EncodeReasonCodes(int32_t mask);
// The numbers of the set bits from 0 to `last`, ascending, joined by ",".
QString BitList(uint32_t bits, int last);
// The mask of a list such as "0,2"; an item that is no number or is out of 0 to 31 is left out.
uint32_t ParseBitList(const QString& text);

}  // namespace tillon::driver::onec
