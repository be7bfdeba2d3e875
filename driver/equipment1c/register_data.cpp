// The 3.x register's registration data: read for 1C (GetDataKKT), and written by 1C to register
// the register, change its registration or close its fiscal drive (OperationFN).
#include "driver/common/driver_error.h"
#include "driver/equipment1c/device1c.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {
namespace F = fiskora;

// Asks the register through ReadTableParameters, or for the cloud service builds the answer from
// the settings through ReadTableParametersOD; both records go through the same XML writer in the
// configured format version.
void TDevice1C3::GetDataKKT32(QString& output) {
  FLogger.Debug(u"GetDataKKT");
  if (IsKg()) RefuseOutsideRegister(u"KgKKT GetDataKKT32");
  if (IsCloud()) {
    FLogger.Debug(u"Orange data GetDataKKT32");
    output = TableParametersToXML(ReadTableParametersOD(), FParams.FormatVersion);
    return;
  }
  output = TableParametersToXML(ReadTableParameters(), FParams.FormatVersion);
  FLogger.Debug(u"Result");
  FLogger.Debug(output);
}

// The driver keeps its answers in shared properties that a later call may overwrite, so each Get
// here has to stay behind the call that fills it and before the next one.
TTableParametersRec TDevice1C3::ReadTableParameters() {
  const IFiskora49& driver = GetDriver();
  TTableParametersRec rec;
  SetAdminPassword();
  const int model = GetModelID();
  Check(driver.Call(F::FNGetStatus));
  // Bit 1 of the life state marks the register as fiscalized: 3 gives true, 1 gives false.
  rec.Fiscal = Bit(driver.Get(F::FNLifeState), 1);
  const int table = ReadModelParam(72);
  Check(driver.Call(F::GetECRStatus));
  rec.FirmwareVersion = driver.Get(F::ECRSoftDate).ToString();
  rec.KKTSerialNumber = ReadTableStr(table, 1, 1);
  rec.INN = ReadTableStr(table, 1, 2);
  rec.KKTNumber = ReadTableStr(table, 1, 3);
  rec.FNSerialNumber = ReadTableStr(table, 1, 4);
  rec.FNSURL = ReadTableStr(table, 1, 13);
  rec.SaleLocation = ReadTableStr(table, 1, 14);
  rec.SenderEmail = ReadTableStr(table, 1, 15);
  rec.CompanyName = ReadTableStr(table, 1, 7);
  rec.SaleAddress = ReadTableStr(table, 1, 9);
  rec.OFDCompany = ReadTableStr(table, 1, 10);
  FLogger.Debug(u"OFDCOMpany "_s + QString::number(table) + u"  "_s + rec.OFDCompany);
  rec.OFDCompanyINN = ReadTableStr(table, 1, 12);
  // This model has no field 16; its agent signs are sent as tag 1057 by WriteFiscalTags, and
  // AgentTypes is left unset here.
  if (model != kModelWithoutAgentField)
    rec.AgentTypes = BitList(static_cast<uint32_t>(ReadTableInt(table, 1, 16)), 7);

  // Field 6 holds the work modes, one per bit. A value of 36, which is 32 + 4, sets bits 5 and 2:
  // online and automatic.
  const int work = ReadTableInt(table, 1, 6);
  rec.IsEncrypted = Bit(work, 0);
  rec.IsOffline = Bit(work, 1);
  rec.IsAutomatic = Bit(work, 2);
  rec.IsService = Bit(work, 3);
  rec.BSOSing = Bit(work, 4);
  rec.IsOnlineOnly = rec.IsOnline = Bit(work, 5);
  // Field 21 holds the further signs in the same way: 17, or 16 + 1, means excisable goods and
  // marking.
  const int extended = ReadTableInt(table, 1, 21);
  rec.IsExcisable = Bit(extended, 0);
  rec.IsGambling = Bit(extended, 1);
  rec.IsLottery = Bit(extended, 2);
  rec.IsAutomaticPrinter = Bit(extended, 3);
  rec.IsMarking = Bit(extended, 4);
  rec.IsPawnshop = Bit(extended, 5);
  rec.IsAssurance = Bit(extended, 6);
  if (rec.IsAutomatic) rec.AutomaticNumber = ReadTableStr(ReadModelParam(75), 1, 1);

  // Asked after the table reads, so that the tax systems, document number, date and time below
  // come from this call. GetFFDVersion follows last for the same reason.
  RequestFiscalizationResult();
  const QString systems = BitList(static_cast<uint32_t>(driver.Get(F::TaxType)), 5);
  rec.TaxationSystems = systems.isEmpty() ? u"0"_s : systems;
  rec.DocumentNumber = QString::number(driver.Get(F::DocumentNumber));
  rec.DateTime_ = driver.Get(F::Date).At(driver.Get(F::Time));
  rec.FFDVersionFN = rec.FFDVersionKKT = GetFFDVersion();
  return rec;
}

// No register is asked: the format version is fixed, the time is the current one, and fields not
// set here keep their defaults.
TTableParametersRec TDevice1C3::ReadTableParametersOD() const {
  TTableParametersRec rec;
  rec.FFDVersionFN = rec.FFDVersionKKT = u"1.0.5"_s;
  rec.DateTime_ = Now();
  const QString list = BitList(CloudTaxSystems(), 5);
  rec.TaxationSystems = list.isEmpty() ? u"0"_s : list;
  return rec;
}

uint32_t TDevice1C3::CloudTaxSystems() const {
  uint32_t bits = 0;
  // The position in this array is the bit number, so the order must not change. With only ODTaxOSN
  // and ODTaxENVD on, bits 0 and 3 give 1 + 8 = 9.
  const bool systems[] = {FParams.ODTaxOSN,  FParams.ODTaxUSND, FParams.ODTaxUSNDMR,
                          FParams.ODTaxENVD, FParams.ODTaxESN,  FParams.ODTaxPSN};
  for (int bit = 0; bit < 6; ++bit) {
    if (systems[bit]) bits |= 1u << bit;
  }
  return bits;
}

void TDevice1C3::RequestFiscalizationResult() const {
  const int result = GetDriver().Call(F::FNGetFiscalizationResult);
  // Codes 1 and 2 are let through like 0, so the caller goes on reading; any other code goes to
  // Check.
  if (result != 0 && result != 1 && result != 2) Check(result);
}

QString TDevice1C3::ReadAutomaticNumber(int table) const {
  const IFiskora49& driver = GetDriver();
  driver.Set(F::TableNumber, table);
  driver.Set(F::RowNumber, 1);
  driver.Set(F::FieldNumber, 1);
  driver.Call(F::ReadTable);
  // A failed read leaves the previous field in the driver: the number is then unknown.
  return driver.Call(F::ReadTable) == 0 ? driver.Get(F::ValueOfFieldString) : QString();
}

// The three forms of OperationFN call this first. Past it the type is 1, 2 or 3, so their branches
// cover every case; 0 or 4 raises kInvalidProperty.
void TDevice1C3::CheckDriveOperation(int type, QStringView kg_line, QStringView cloud_line) const {
  // 1C records the register as registered, re-registered or closed on a true answer: one that
  // carries nothing out fails before anything reaches the register.
  if (IsKg()) RefuseOutsideRegister(kg_line);
  if (IsCloud()) {
    FLogger.Debug(cloud_line);
    RaiseError(kNotSupported, u"Не поддерживается в данной версии драйвера"_s);
  }
  if (type < 1 || type > 3) {
    RaiseError(kInvalidProperty,
               u"Некорректное значение параметра \"OperationType\": "_s + QString::number(type));
  }
}

void TDevice1C3::OperationFN32(int type, const QString& parameters) {
  CheckDriveOperation(type, u"KgKKT OperationFN22", u"Orange data OperationFN22");
  FLogger.Debug(u"OperationFN "_s + parameters);
  SetAdminPassword();
  // Parsed before the registration table is touched, so an error in the text leaves the table as
  // it was.
  const TTableParametersRec rec = XMLToTableParameters(parameters);
  SetCashierPassword(rec.CashierName);
  const IFiskora49& driver = GetDriver();
  if (type == 1 || type == 2) {
    try {
      WriteFiscalParams(rec);
      driver.Set(F::ReportTypeInt, type == 1 ? 0 : 2);
      Check(driver.Call(F::FNBeginRegistrationReport));
      // The tags belong to the open report and are sent only after it has begun; the table fields
      // and driver properties are set before that.
      WriteFiscalTags(rec);
      if (type == 1) {
        Check(driver.Call(F::FNBuildRegistrationReport));
      } else {
        driver.Set(F::RegistrationReasonCode, rec.RegistrationReasonCode);
        driver.Set(F::RegistrationReasonCodeEx, rec.RegistrationReasonCodeEx);
        Check(driver.Call(F::FNBuildReregistrationReport));
      }
    } catch (const std::exception&) {
      // No half-built report stays in the drive; the first error is the one reported.
      if (driver.Call(F::FNCancelDocument) != 0) FLogger.Error(u"Cancel document error");
      throw;
    }
    // Outside the try block, so that a failure while printing does not cancel a report already
    // built.
    WaitForPrinting();
  } else if (type == 3) {
    Check(driver.Call(F::FNBeginCloseFiscalMode));
    SetCashierVATIN(rec.CashierINN);
    Check(driver.Call(F::FNCloseFiscalMode));
    WaitForPrinting();
  }
}

// Shared with OperationFN22. The table fields are written to the register at once, while INN,
// registration number, tax systems and work mode are only set in the driver for the report that
// the caller builds next.
void TDevice1C3::WriteRegistrationTable(int model, const RegistrationTable& values) {
  const IFiskora49& driver = GetDriver();
  const int table = ReadModelParam(72);
  const auto write = [&](int field, const QString& value) { WriteTableStr(table, 1, field, value); };
  write(9, values.sale_address);
  write(10, values.ofd_company);
  write(12, values.ofd_company_inn);
  write(7, values.company_name);
  write(13, values.fns_url);
  write(14, values.sale_location);
  write(15, values.sender_email);
  // WriteTableInt takes the value before the field number, the reverse of WriteTableStr: this
  // writes field 16.
  if (model != kModelWithoutAgentField) WriteTableInt(table, 1, values.agent, 16);
  if (Bit(values.work_mode, 2)) WriteTableStr(24, 1, 1, values.automatic_number);
  driver.Set(F::INN, values.inn);
  driver.Set(F::KKTRegistrationNumber, values.kkt_number);
  driver.Set(F::TaxType, values.tax);
  driver.Set(F::WorkMode, int(values.work_mode));
}

void TDevice1C3::WriteFiscalParams(const TTableParametersRec& rec) {
  WriteRegistrationTable(GetModelID(), {.sale_address = rec.SaleAddress,
                                        .ofd_company = rec.OFDCompany,
                                        .ofd_company_inn = rec.OFDCompanyINN,
                                        .company_name = rec.CompanyName,
                                        .fns_url = rec.FNSURL,
                                        .sale_location = rec.SaleLocation,
                                        .sender_email = rec.SenderEmail,
                                        .agent = rec.Agent,
                                        .work_mode = rec.WorkMode,
                                        .automatic_number = rec.AutomaticNumber,
                                        .inn = rec.INN,
                                        .kkt_number = rec.KKTNumber,
                                        .tax = rec.Tax});
  // Interface 2.2 has no such mask: OperationFN22 sends its three extra signs as tags instead.
  GetDriver().Set(F::WorkModeEx, int(rec.WorkModeEx));
}

void TDevice1C3::WriteFiscalTags(const TTableParametersRec& rec) {
  if (GetModelID() == kModelWithoutAgentField) SendByteTag(1057, rec.Agent);
  if (!IsModelType2()) WriteTableInt(18, 1, rec.RegistrationReasonCodeEx, 22);
  SetCashierVATIN(rec.CashierINN);
  SendStrTag(1117, rec.SenderEmail);
}

}  // namespace tillon::driver::onec
