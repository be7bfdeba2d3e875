// Status, registration data, fiscal-drive operations and corrections of interfaces 2.x and 2.2 on
// the register object.
#include <QRegularExpression>
#include <pugixml.hpp>

#include "driver/common/driver_error.h"
#include "driver/equipment1c/cloud_path_22.h"
#include "driver/equipment1c/device1c.h"
#include "driver/equipment1c/xml_values.h"
#include "platform/core/clock.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {
namespace F = fiskora;

namespace {

// False for an empty text, "0" and "false" in any case.
bool IsTrue(const QString& text) {
  return !text.isEmpty() && text != u"0" && text.compare(u"FALSE", Qt::CaseInsensitive) != 0;
}

// The items of a list separated by commas or blanks; an item that is no number counts as 0.
std::vector<int> Items(const QString& text) {
  std::vector<int> items;
  // A separator at either end leaves an empty part, which toInt would turn into 0; SkipEmptyParts
  // drops it, so ",1" gives the one item 1.
  for (const QString& part : text.split(QRegularExpression(u"[,\\s]+"_s), Qt::SkipEmptyParts)) {
    items.push_back(part.toInt());
  }
  return items;
}

// Bit n for each item n of 0 to `last`.
uint8_t MaskOf(const QString& text, int last) {
  // With last at 6, "0, 2 5" gives 1 + 4 + 32 = 37. An item outside the range is ignored and a
  // repeated one changes nothing. The mask has eight bits, so last may be 7 at most.
  uint8_t mask = 0;
  for (const int item : Items(text)) {
    if (item >= 0 && item <= last) mask |= static_cast<uint8_t>(1u << item);
  }
  return mask;
}

uint8_t ParseTaxSystem(const QString& text) { return MaskOf(text, 6); }
uint8_t ParseAgent(const QString& text) { return MaskOf(text, 6); }

QString GetTaxVariant(int mask) { return mask == 0 ? u"0"_s : BitList(static_cast<uint32_t>(mask), 5); }

// Both parsers fill this record. ParseFiscalParameters leaves the cashier, place, agent, web site,
// e-mail and extra signs at their defaults, so only OperationFN22 may rely on them.
struct FiscalParameters {
  QString CashierName, CashierVATIN, KKTNumber, OrganizationName, VATIN, AddressSettle, PlaceSettle;
  uint8_t Tax = 0, WorkMode = 0, Agent = 0;
  bool SaleExcisableGoods = false, SignOfGambling = false, SignOfLottery = false;
  QString AutomaticNumber;
  int ReasonCode = 0;
  QString OFDOrganizationName, OFDVATIN, FNSWebSite, SenderEmail;
};

// The caller owns the document, because the returned node is only a handle into it and is dead
// once the document is destroyed.
pugi::xml_node ParametersNode(pugi::xml_document& document, const QString& xml) {
  ParseXml(document, xml);
  const pugi::xml_node node = document.child("Parameters");
  if (!node) throw Error(u"Wrong XML parameters Table"_s);
  return node;
}

// Only ever sets a bit, so the mask has to start at 0. OfflineMode and ServiceSign together give 2
// + 8 = 10.
void SetBitIf(uint8_t& mask, int bit, bool on) {
  if (on) mask |= static_cast<uint8_t>(1u << bit);
}

// Interface 2.x.
FiscalParameters ParseFiscalParameters(const QString& xml) {
  pugi::xml_document document;
  const pugi::xml_node node = ParametersNode(document, xml);
  FiscalParameters rec;
  rec.VATIN = LoadString(node, "VATIN", true);
  rec.KKTNumber = LoadString(node, "KKTNumber", true);
  rec.Tax = ParseTaxSystem(LoadString(node, "TaxVariant", true));
  rec.AddressSettle = LoadString(node, "AddressSettle", true);
  rec.OFDOrganizationName = LoadString(node, "OFDOrganizationName", true);
  rec.OrganizationName = LoadString(node, "OrganizationName", true);
  rec.OFDVATIN = LoadString(node, "OFDVATIN", true);
  rec.AutomaticNumber = LoadString(node, "AutomaticNumber", false);
  // SetRegisterAttributes and GetDataKKT22 use the same bit numbers when they turn the register's
  // field 6 back into attributes, so both sides must change together.
  SetBitIf(rec.WorkMode, 1, IsTrue(LoadString(node, "OfflineMode", false)));
  SetBitIf(rec.WorkMode, 2, IsTrue(LoadString(node, "AutomaticMode", false)));
  SetBitIf(rec.WorkMode, 3, IsTrue(LoadString(node, "ServiceSign", false)));
  SetBitIf(rec.WorkMode, 0, IsTrue(LoadString(node, "DataEncryption", false)));
  // Required here, and only the low byte is kept, so 257 would give 1. Interface 2.2 takes the
  // number whole, and 0 when it is missing.
  rec.ReasonCode = LoadInteger(node, "ReasonCode", true) & 0xFF;
  return rec;
}

// Interface 2.2.
FiscalParameters ParseFiscalParameters22(const QString& xml) {
  pugi::xml_document document;
  const pugi::xml_node node = ParametersNode(document, xml);
  FiscalParameters rec;
  rec.CashierName = LoadString(node, "CashierName", true);
  rec.CashierVATIN = LoadString(node, "CashierVATIN", true);
  rec.KKTNumber = LoadString(node, "KKTNumber", true);
  rec.OFDOrganizationName = LoadString(node, "OFDOrganizationName", true);
  rec.VATIN = LoadString(node, "VATIN", true);
  rec.AddressSettle = LoadString(node, "AddressSettle", true);
  rec.PlaceSettle = LoadString(node, "PlaceSettle", true);
  rec.Tax = ParseTaxSystem(LoadString(node, "TaxVariant", true));
  SetBitIf(rec.WorkMode, 1, IsTrue(LoadString(node, "OfflineMode", false)));
  SetBitIf(rec.WorkMode, 2, IsTrue(LoadString(node, "AutomaticMode", false)));
  SetBitIf(rec.WorkMode, 3, IsTrue(LoadString(node, "ServiceSign", false)));
  SetBitIf(rec.WorkMode, 0, IsTrue(LoadString(node, "DataEncryption", false)));
  // So spelled by 1C.
  SetBitIf(rec.WorkMode, 4, IsTrue(LoadString(node, "BSOSing", false)));
  SetBitIf(rec.WorkMode, 5, IsTrue(LoadString(node, "CalcOnlineSign", false)));
  rec.Agent = ParseAgent(LoadString(node, "SignOfAgent", true));
  rec.AutomaticNumber = LoadString(node, "AutomaticNumber", false);
  rec.ReasonCode = LoadInteger(node, "ReasonCode", false, 0);
  rec.OrganizationName = LoadString(node, "OrganizationName", true);
  rec.OFDVATIN = LoadString(node, "OFDVATIN", true);
  rec.FNSWebSite = LoadString(node, "FNSWebSite", false);
  rec.SenderEmail = LoadString(node, "SenderEmail", false);
  rec.SaleExcisableGoods = IsTrue(LoadString(node, "SaleExcisableGoods", false));
  rec.SignOfGambling = IsTrue(LoadString(node, "SignOfGambling", false));
  rec.SignOfLottery = IsTrue(LoadString(node, "SignOfLottery", false));
  return rec;
}

struct CheckCorrection2x {
  int PaymentType = 0, TaxVariant = 0;
  Currency Cash, CashLessType1, CashLessType2, CashLessType3;
};

// Each missing element raises its own text. The two numbers are required, while each sum may be
// missing from the payments.
CheckCorrection2x ParseCheckCorrection(const QString& xml) {
  pugi::xml_document document;
  ParseXml(document, xml);
  const pugi::xml_node root = document.child("CheckCorrectionPackage");
  if (!root) throw Error(u"Error XML CheckCorrectionPackage node "_s);
  const pugi::xml_node parameters = root.child("Parameters");
  if (!parameters) throw Error(u"Error XML Parameters node "_s);
  CheckCorrection2x rec;
  rec.PaymentType = LoadInteger(parameters, "PaymentType", true);
  rec.TaxVariant = LoadInteger(parameters, "TaxVariant", true);
  const pugi::xml_node payments = root.child("Payments");
  if (!payments) throw Error(u"Error XML Payments node "_s);
  rec.Cash = LoadDecimal(payments, "Cash", false);
  rec.CashLessType1 = LoadDecimal(payments, "CashLessType1", false);
  rec.CashLessType2 = LoadDecimal(payments, "CashLessType2", false);
  rec.CashLessType3 = LoadDecimal(payments, "CashLessType3", false);
  return rec;
}

// The package names one tax system by its number, but the driver takes a mask: 2 gives 4 and 0
// gives 1. A number outside 0 to 6 gives 0.
uint8_t TaxToBin(int tax_variant) {
  return tax_variant >= 0 && tax_variant <= 6 ? static_cast<uint8_t>(1u << tax_variant) : 0;
}

QString StatusXml(int backlog, int first, DateTime first_time) {
  pugi::xml_document document;
  pugi::xml_node node = document.append_child("StatusParameters").append_child("Parameters");
  SetAttribute(node, "BacklogDocumentsCounter", QString::number(backlog));
  SetAttribute(node, "BacklogDocumentFirstNumber", QString::number(first));
  SetAttribute(node, "BacklogDocumentFirstDateTime", DateTimeToXML(first_time));
  return XmlText(document);
}

QString RegionalDateTime(DateTime value) {
  // A time part of zero is left out, so a value at midnight is written as the date alone.
  return value.Time() == DateTime() ? value.Format(u"dd.mm.yyyy") : value.Format(u"dd.mm.yyyy hh:nn:ss");
}

// What both forms of the register's data begin with, in this order.
struct RegisterAttributes {
  // Most texts are held by reference, so the record must not outlive the caller's variables; both
  // callers build it in the call itself. Their braces fill it by position, and two neighbouring
  // texts could be swapped without an error from the compiler.
  const QString &number, &serial;
  bool fiscal;
  const QString& document_number;
  const DateTime& when;
  const QString &drive, &organization, &vatin, &address;
  int taxes;
  const QString &ffd, &automatic;
  int work;  // the work modes' bits
};

void SetRegisterAttributes(pugi::xml_node node, const RegisterAttributes& data) {
  SetAttribute(node, "KKTNumber", data.number);
  SetAttribute(node, "KKTSerialNumber", data.serial);
  SetAttribute(node, "Fiscal", To1Cbool(data.fiscal));
  SetAttribute(node, "DocumentNumber", data.document_number);
  SetAttribute(node, "DateTime", RegionalDateTime(data.when));
  SetAttribute(node, "FNSerialNumber", data.drive);
  SetAttribute(node, "OrganizationName", data.organization);
  SetAttribute(node, "VATIN", data.vatin);
  SetAttribute(node, "AddressSettle", data.address);
  SetAttribute(node, "TaxVariant", GetTaxVariant(data.taxes));
  // GetFFDVersion gives one version, which stands for the drive and the register alike.
  SetAttribute(node, "FFDVersionFN", data.ffd);
  SetAttribute(node, "FFDVersionKKT", data.ffd);
  SetAttribute(node, "AutomaticNumber", data.automatic);
  SetAttribute(node, "OfflineMode", To1Cbool(Bit(data.work, 1)));
  SetAttribute(node, "AutomaticMode", To1Cbool(Bit(data.work, 2)));
  SetAttribute(node, "ServiceSign", To1Cbool(Bit(data.work, 3)));
  // The answer spells this name BSOSign, while the parameters that 1C sends carry BSOSing; the two
  // must not be made alike.
  SetAttribute(node, "BSOSign", To1Cbool(Bit(data.work, 4)));
}

}  // namespace

// Gives the session and the backlog of documents from four driver questions; each answer is read
// before the next question, since the driver's properties are shared.
void TDevice1C3::GetCurrentStatus2x(int32_t& check_number, int32_t& session_number, int32_t& session_state,
                                    QString& status) {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT Get current status");
  if (IsCloud()) {
    FLogger.Debug(u"Orange data Get current status");
    // The cloud service has no register to ask, so the state, the session number and an empty
    // backlog are fixed values.
    session_state = 2;
    session_number = 1;
    status = StatusXml(0, 0, Now());
    return;
  }
  const auto port = HoldPort();
  const IFiskora49& driver = GetDriver();
  SetAdminPassword();
  Check(driver.Call(F::GetECRStatus));
  switch (driver.Get(F::ECRMode)) {
    case 2:
    case 8:
    case 13:
    case 14: session_state = 2; break;
    case 3: session_state = 3; break;
    // Any mode not named above, 4 for example, counts as state 1.
    default: session_state = 1;
  }
  Check(driver.Call(F::FNGetStatus));
  // Taken here because FNGetInfoExchangeStatus below fills the same DocumentNumber property, then
  // with the first document of the backlog.
  check_number = driver.Get(F::DocumentNumber);
  Check(driver.Call(F::FNGetCurrentSessionParams));
  session_number = driver.Get(F::SessionNumber);
  Check(driver.Call(F::FNGetInfoExchangeStatus));
  status = StatusXml(driver.Get(F::MessageCount), driver.Get(F::DocumentNumber),
                     driver.Get(F::Date).At(driver.Get(F::Time)));
}

// Differs from GetDataKKT22 in what follows the common attributes: just the two of the fiscal data
// operator.
void TDevice1C3::GetDataKKT2x(QString& output) {
  const IFiskora49& driver = GetDriver();
  SetAdminPassword();
  Check(driver.Call(F::FNGetStatus));
  const bool fiscal = Bit(driver.Get(F::FNLifeState), 1);
  const int table = ReadModelParam(72);
  const QString serial = ReadTableStr(table, 1, 1), vatin = ReadTableStr(table, 1, 2),
                number = ReadTableStr(table, 1, 3), drive = ReadTableStr(table, 1, 4);
  const int taxes = ReadTableInt(table, 1, 5), work = ReadTableInt(table, 1, 6);
  const QString organization = ReadTableStr(table, 1, 7), address = ReadTableStr(table, 1, 9),
                ofd = ReadTableStr(table, 1, 10), ofd_vatin = ReadTableStr(table, 1, 12);
  const QString automatic = Bit(work, 2) ? ReadAutomaticNumber(24) : QString();
  // Asked after the last table read, so the document number, date and time below are those of the
  // fiscalization result and no later driver call has replaced them.
  RequestFiscalizationResult();
  const QString document_number = QString::number(driver.Get(F::DocumentNumber));
  const DateTime when = driver.Get(F::Date).At(driver.Get(F::Time));
  const QString ffd = GetFFDVersion();
  pugi::xml_document document;
  pugi::xml_node node = document.append_child("Parameters");
  SetRegisterAttributes(node, {number, serial, fiscal, document_number, when, drive, organization, vatin,
                               address, taxes, ffd, automatic, work});
  SetAttribute(node, "OFDOrganizationName", ofd);
  SetAttribute(node, "OFDVATIN", ofd_vatin);
  output = XmlText(document);
}

void TDevice1C3::GetDataKKT22(QString& output) {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT GetDataKKT22");
  pugi::xml_document document;
  pugi::xml_node node = document.append_child("Parameters");
  if (IsCloud()) {
    FLogger.Debug(u"Orange data GetDataKKT22");
    // The same 25 names in the same order as the register's answer further down; an attribute
    // added there needs a line here. What the cloud service cannot tell is left empty.
    const std::pair<const char*, QString> fixed[] = {
        {"KKTNumber", {}},
        {"KKTSerialNumber", {}},
        {"Fiscal", u"true"_s},
        {"DocumentNumber", u"1"_s},
        {"DateTime", DateTimeToXML(Now())},
        {"FNSerialNumber", {}},
        {"OrganizationName", {}},
        {"VATIN", {}},
        {"AddressSettle", {}},
        {"TaxVariant", GetTaxVariant(static_cast<int>(CloudTaxSystems()))},
        {"FFDVersionFN", u"1.0.5"_s},
        {"FFDVersionKKT", u"1.0.5"_s},
        {"AutomaticNumber", {}},
        {"OfflineMode", u"false"_s},
        {"AutomaticMode", u"false"_s},
        {"ServiceSign", u"false"_s},
        {"BSOSign", u"false"_s},
        {"DataEncryption", u"false"_s},
        {"CalcOnlineSign", u"false"_s},
        {"OFDOrganizationName", {}},
        {"OFDVATIN", {}},
        {"FNSWebSite", {}},
        {"SenderEmail", {}},
        {"PlaceSettle", {}},
        {"SignOfAgent", u"0"_s},
    };
    for (const auto& [name, value] : fixed) SetAttribute(node, name, value);
    output = XmlText(document);
    return;
  }
  const IFiskora49& driver = GetDriver();
  SetAdminPassword();
  const int model = GetModelID();
  Check(driver.Call(F::FNGetStatus));
  const bool fiscal = Bit(driver.Get(F::FNLifeState), 1);
  const int table = ReadModelParam(72);
  const QString serial = ReadTableStr(table, 1, 1), vatin = ReadTableStr(table, 1, 2),
                number = ReadTableStr(table, 1, 3), drive = ReadTableStr(table, 1, 4);
  const int taxes = ReadTableInt(table, 1, 5);
  const QString site = ReadTableStr(table, 1, 13), place = ReadTableStr(table, 1, 14),
                sender = ReadTableStr(table, 1, 15);
  // Field 16 is not read for this model; 0 makes SignOfAgent come out as "0".
  const int agent = model == kModelWithoutAgentField ? 0 : ReadTableInt(table, 1, 16);
  const int work = ReadTableInt(table, 1, 6);
  const QString organization = ReadTableStr(table, 1, 7), address = ReadTableStr(table, 1, 9),
                ofd = ReadTableStr(table, 1, 10), ofd_vatin = ReadTableStr(table, 1, 12);
  const QString automatic = Bit(work, 2) ? ReadAutomaticNumber(ReadModelParam(75)) : QString();
  RequestFiscalizationResult();
  const QString document_number = QString::number(driver.Get(F::DocumentNumber));
  const DateTime when = driver.Get(F::Date).At(driver.Get(F::Time));
  const QString ffd = GetFFDVersion();
  SetRegisterAttributes(node, {number, serial, fiscal, document_number, when, drive, organization, vatin,
                               address, taxes, ffd, automatic, work});
  SetAttribute(node, "DataEncryption", To1Cbool(Bit(work, 0)));
  SetAttribute(node, "CalcOnlineSign", To1Cbool(Bit(work, 5)));
  SetAttribute(node, "OFDOrganizationName", ofd);
  SetAttribute(node, "OFDVATIN", ofd_vatin);
  SetAttribute(node, "FNSWebSite", site);
  SetAttribute(node, "SenderEmail", sender);
  SetAttribute(node, "PlaceSettle", place);
  // Only the low eight bits are taken as agent signs: 65, or 64 + 1, lists 0 and 6.
  const QString agents = BitList(static_cast<uint32_t>(agent) & 0xFFu, 7);
  SetAttribute(node, "SignOfAgent", agents.isEmpty() ? u"0"_s : agents);
  output = XmlText(document);
}

// Unlike the later forms, this one begins no report and sends no tags: the build call works from
// the table fields and driver properties set before it.
void TDevice1C3::OperationFN2x(int type, const QString& parameters) {
  CheckDriveOperation(type, u"KgKKT OperationFN", u"Orange data OperationFN");
  SetAdminPassword();
  const FiscalParameters rec = ParseFiscalParameters(parameters);
  const IFiskora49& driver = GetDriver();
  if (type == 1 || type == 2) {
    const int table = ReadModelParam(72);
    const auto write = [&](int field, const QString& value) { WriteTableStr(table, 1, field, value); };
    write(9, rec.AddressSettle);
    write(10, rec.OFDOrganizationName);
    write(12, rec.OFDVATIN);
    write(7, rec.OrganizationName);
    driver.Set(F::INN, rec.VATIN);
    driver.Set(F::KKTRegistrationNumber, rec.KKTNumber);
    driver.Set(F::TaxType, int(rec.Tax));
    driver.Set(F::WorkMode, int(rec.WorkMode));
    if (type == 2) driver.Set(F::RegistrationReasonCode, rec.ReasonCode);
    if (Bit(rec.WorkMode, 2)) WriteTableStr(24, 1, 1, rec.AutomaticNumber);
    const int code = driver.Call(type == 1 ? F::FNBuildRegistrationReport : F::FNBuildReregistrationReport);
    // A positive code cancels the document and is then raised with its own text; zero or a
    // negative code goes to Check without a cancel.
    if (code > 0) {
      // Read before the cancel, whose own result would overwrite the description.
      const QString description = driver.Get(F::ResultCodeDescription);
      Check(driver.Call(F::FNCancelDocument));
      RaiseError(code, description);
    }
    Check(code);
    WaitForPrinting();
  } else if (type == 3) {
    Check(driver.Call(F::FNCloseFiscalMode));
    WaitForPrinting();
  }
}

// For types 1 and 2, writes the table fields, begins the report, sends the tags into it and builds
// it; an error on the way cancels the open document and is raised again.
void TDevice1C3::OperationFN22(int type, const QString& parameters) {
  CheckDriveOperation(type, u"KgKKT OperationFN22", u"Orange data OperationFN22");
  SetAdminPassword();
  const FiscalParameters rec = ParseFiscalParameters22(parameters);
  // The three signs have no place in WriteRegistrationTable; they go out as tags below.
  FLogger.Debug(u"SaleExcisableGoods "_s + (rec.SaleExcisableGoods ? u"True"_s : u"False"_s));
  FLogger.Debug(u"SignOfGambling "_s + (rec.SignOfGambling ? u"True"_s : u"False"_s));
  FLogger.Debug(u"SignOfLottery "_s + (rec.SignOfLottery ? u"True"_s : u"False"_s));
  SetCashierPassword(rec.CashierName);
  const IFiskora49& driver = GetDriver();
  if (type == 1 || type == 2) {
    try {
      const int model = GetModelID();
      WriteRegistrationTable(model, {.sale_address = rec.AddressSettle,
                                     .ofd_company = rec.OFDOrganizationName,
                                     .ofd_company_inn = rec.OFDVATIN,
                                     .company_name = rec.OrganizationName,
                                     .fns_url = rec.FNSWebSite,
                                     .sale_location = rec.PlaceSettle,
                                     .sender_email = rec.SenderEmail,
                                     .agent = rec.Agent,
                                     .work_mode = rec.WorkMode,
                                     .automatic_number = rec.AutomaticNumber,
                                     .inn = rec.VATIN,
                                     .kkt_number = rec.KKTNumber,
                                     .tax = rec.Tax});
      // 1C's types 1 and 2 become the driver's report types 0 and 2.
      driver.Set(F::ReportTypeInt, type == 1 ? 0 : 2);
      Check(driver.Call(F::FNBeginRegistrationReport));
      // With this model the agent signs travel as a tag, because WriteRegistrationTable skips the
      // field for it.
      if (model == kModelWithoutAgentField) SendByteTag(1057, rec.Agent);
      // A sign that is off is not sent at all, rather than sent as 0.
      if (rec.SaleExcisableGoods) SendByteTag(1207, 1);
      if (rec.SignOfGambling) SendByteTag(1193, 1);
      if (rec.SignOfLottery) SendByteTag(1126, 1);
      SetCashierVATIN(rec.CashierVATIN);
      SendStrTag(1117, rec.SenderEmail);
      if (type == 1) {
        Check(driver.Call(F::FNBuildRegistrationReport));
      } else {
        // Set after the tags, just before the build that uses it; a first registration does not
        // set it.
        driver.Set(F::RegistrationReasonCode, rec.ReasonCode);
        Check(driver.Call(F::FNBuildReregistrationReport));
      }
    } catch (const std::exception&) {
      // A failed cancel is only logged, so the error raised is the one that stopped the report.
      if (driver.Call(F::FNCancelDocument) != 0) FLogger.Error(u"Cancel document error");
      throw;
    }
    WaitForPrinting();
  } else if (type == 3) {
    Check(driver.Call(F::FNBeginCloseFiscalMode));
    // The cashier's number goes into the closing document, so it is sent between its begin and its
    // close.
    SetCashierVATIN(rec.CashierVATIN);
    Check(driver.Call(F::FNCloseFiscalMode));
    WaitForPrinting();
  }
}

void TDevice1C3::ProcessCheckCorrection2x(const QString& cashier, const QString& package,
                                          TCheckOutput2x& output) {
  // The package is read before anything reaches the register.
  const CheckCorrection2x rec = ParseCheckCorrection(package);
  // The guard lives to the end of the method, past the reading of the number and the sign.
  const auto port = HoldPort();
  FLogger.Debug(u"ProcessCheckCorrection: "_s + package);
  SetCashierPassword(cashier);
  const IFiskora49& driver = GetDriver();
  // The drive builds a correction only once it has been begun; a refused one is cancelled there,
  // or the drive would take no other document.
  Check(driver.Call(F::FNBeginCorrectionReceipt));
  // The begin call stays outside the block: when it is refused there is no open document to
  // cancel.
  try {
    // The 2.x package is read for no correction type or basis, so the type is fixed at 0.
    driver.Set(F::CorrectionType, 0);
    driver.Set(F::CalculationSign, rec.PaymentType);
    const Currency cashless = rec.CashLessType1 + rec.CashLessType2 + rec.CashLessType3;
    // No total is read from the package, so it is added up here: Cash 100 and cashless 20, 30 and
    // 50 give Summ1 200, Summ2 100 and Summ3 100.
    driver.Set(F::Summ1, rec.Cash + cashless);
    driver.Set(F::Summ2, rec.Cash);
    driver.Set(F::Summ3, cashless);
    for (const auto& zero :
         {F::Summ4, F::Summ5, F::Summ6, F::Summ7, F::Summ8, F::Summ9, F::Summ10, F::Summ11, F::Summ12}) {
      // The driver keeps its properties between calls, so sums left from an earlier receipt could
      // go into this correction unless cleared.
      driver.Set(zero, Currency());
    }
    driver.Set(F::TaxType, int(TaxToBin(rec.TaxVariant)));
    Check(driver.Call(F::FNBuildCorrectionReceipt2));
  } catch (const std::exception&) {
    // The cancel's result is ignored, so that the first error is the one raised.
    driver.Call(F::FNCancelDocument);
    throw;
  }
  WaitForPrinting();
  output.CheckNumber = driver.Get(F::DocumentNumber);
  // The cast keeps a sign with its top bit set from being written as a negative number: -1 becomes
  // 4294967295.
  output.FiscalSign = QString::number(static_cast<uint32_t>(driver.Get(F::FiscalSign)));
  output.AddressSiteInspections.clear();
  output.SessionNumber = driver.Get(F::SessionNumber);
  // The driver's number may be an older shift's; the register knows. The correction stands
  // whatever this question answers.
  if (driver.Call(F::FNGetCurrentSessionParams) == 0) output.SessionNumber = driver.Get(F::SessionNumber);
}

void TDevice1C3::ProcessCheckCorrection22(const QString& package, TCheckOutput2x& output) {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT ProcessCheckCorrection22 Data: "_s + package);
  if (IsCloud()) {
    FLogger.Debug(u"ProcessCheckCorrection Orange Data: "_s + package);
    // The cloud path leaves before the port is held or a cashier password set.
    const TCloudCheckResult22 result = ProcessCheckCorrectionOD(FParams, package);
    // The braces fill the output by position: receipt number, session number, fiscal sign, site
    // address.
    output = {result.CheckNumber, result.SessionNumber, result.FiscalSign, result.AddressSiteInspections};
    return;
  }
  // Parsed before the port is taken, so a malformed package raises with nothing begun in the
  // drive.
  const TCheckCorrectionParamsRec22 rec = ParseCheckCorrection22(package);
  const auto port = HoldPort();
  FLogger.Debug(u"ProcessCheckCorrection: "_s + package);
  SetCashierPassword(rec.CashierName);
  const IFiskora49& driver = GetDriver();
  Check(driver.Call(F::FNBeginCorrectionReceipt));
  try {
    // The cashier and the basis of the correction are tags of the open document, so they follow
    // the begin; inside the block, a refused tag also cancels it.
    SetCashierVATIN(rec.CashierVATIN);
    SendStrTag(1177, rec.CorrectionBaseName);
    SendStrTag(1179, rec.CorrectionBaseNumber);
    // A default DateTime counts as no date, and tag 1178 is then not sent. Only the day is passed
    // on, without the time.
    if (rec.CorrectionBaseDate != DateTime()) {
      driver.Set(F::TagNumber, 1178);
      driver.Set(F::TagType, kTagUnixTime);
      driver.Set(F::TagValueDateTime, rec.CorrectionBaseDate.Date());
      Check(driver.Call(F::FNSendTag));
    }
    driver.Set(F::CorrectionType, rec.CorrectionType);
    driver.Set(F::CalculationSign, rec.PaymentType);
    // The total is taken from the package as it is, not added up from the payments as the 2.x form
    // does.
    driver.Set(F::Summ1, rec.Sum);
    driver.Set(F::Summ2, rec.Cash);
    driver.Set(F::Summ3, rec.ElectronicPayment);
    driver.Set(F::Summ4, rec.AdvancePayment);
    driver.Set(F::Summ5, rec.Credit);
    driver.Set(F::Summ6, rec.CashProvision);
    driver.Set(F::Summ7, rec.SumTAX18);
    driver.Set(F::Summ8, rec.SumTAX10);
    driver.Set(F::Summ9, rec.SumTAX0);
    driver.Set(F::Summ10, rec.SumTAXNone);
    // The calculated rates come 118 first and 110 second, the reverse of their order in the
    // record.
    driver.Set(F::Summ11, rec.SumTAX118);
    driver.Set(F::Summ12, rec.SumTAX110);
    driver.Set(F::TaxType, int(TaxToBin(rec.TaxVariant)));
    Check(driver.Call(F::FNBuildCorrectionReceipt2));
  } catch (const std::exception&) {
    driver.Call(F::FNCancelDocument);
    throw;
  }
  WaitForPrinting();
  output.CheckNumber = driver.Get(F::DocumentNumber);
  output.FiscalSign = QString::number(static_cast<uint32_t>(driver.Get(F::FiscalSign)));
  // Read after the number and the sign have been taken; field 13 is the same web address that
  // GetDataKKT22 gives as FNSWebSite.
  output.AddressSiteInspections = ReadTableStr(ReadModelParam(72), 1, 13);
  output.SessionNumber = driver.Get(F::SessionNumber);
  // The driver's number may be an older shift's; the register knows. The correction stands
  // whatever this question answers.
  if (driver.Call(F::FNGetCurrentSessionParams) == 0) output.SessionNumber = driver.Get(F::SessionNumber);
}

}  // namespace tillon::driver::onec
