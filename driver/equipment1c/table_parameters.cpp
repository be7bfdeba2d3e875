#include "driver/equipment1c/table_parameters.h"

#include <pugixml.hpp>

#include "driver/equipment1c/xml_values.h"
#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {
namespace {

// Items split at commas and blanks; double quotes group an item that holds them.
QStringList ListItems(const QString& text) {
  QStringList items;
  QString item;
  bool quoted = false, any = false;
  for (const QChar c : text) {
    if (c == u'"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == u',' || c == u' ')) {
      if (any || c == u',') items << item;
      item.clear();
      any = false;
    } else {
      item += c;
      any = true;
    }
  }
  if (any) items << item;
  return items;
}

}  // namespace

int32_t ParseReasonCodes(const QString& text) {
  uint32_t mask = 0;
  for (const QString& item : ListItems(text)) {
    bool ok = false;
    int code = item.trimmed().toInt(&ok);
    if (!ok) code = 0;
    if (code >= 0 && code <= 31) mask |= 1u << code;
  }
  return static_cast<int32_t>(mask);
}

QString EncodeReasonCodes(int32_t mask) { return BitList(static_cast<uint32_t>(mask), 31); }

QString BitList(uint32_t bits, int last) {
  QStringList numbers;
  for (int bit = 0; bit <= last; ++bit) {
    if (bits & (1u << bit)) numbers << QString::number(bit);
  }
  return numbers.join(u',');
}

uint32_t ParseBitList(const QString& text) {
  uint32_t mask = 0;
  for (const QString& item : ListItems(text)) {
    bool ok = false;
    const int bit = item.trimmed().toInt(&ok);
    if (ok && bit >= 0 && bit <= 31) mask |= 1u << bit;
  }
  return mask;
}

QString TableParametersToXML(const TTableParametersRec& rec, int format_version) {
  pugi::xml_document document;
  pugi::xml_node node = document.append_child("Parameters");
  const auto text = [&](const char* name, const QString& value) { SetAttribute(node, name, value); };
  const auto flag = [&](const char* name, bool value) { SetAttribute(node, name, To1Cbool(value)); };
  text("KKTNumber", rec.KKTNumber);
  text("KKTSerialNumber", rec.KKTSerialNumber);
  text("FirmwareVersion", rec.FirmwareVersion);
  flag("Fiscal", rec.Fiscal);
  text("FFDVersionFN", rec.FFDVersionFN);
  text("FFDVersionKKT", rec.FFDVersionKKT);
  text("FNSerialNumber", rec.FNSerialNumber);
  text("DocumentNumber", rec.DocumentNumber);
  text("DateTime", DateTimeToXML(rec.DateTime_));
  text("CompanyName", rec.CompanyName);
  text("INN", rec.INN);
  text("SaleAddress", rec.SaleAddress);
  text("SaleLocation", rec.SaleLocation);
  text("TaxationSystems", rec.TaxationSystems);
  flag("IsOffline", rec.IsOffline);
  flag("IsEncrypted", rec.IsEncrypted);
  flag("IsService", rec.IsService);
  flag("IsExcisable", rec.IsExcisable);
  flag("IsGambling", rec.IsGambling);
  flag("IsLottery", rec.IsLottery);
  text("AgentTypes", rec.AgentTypes);
  flag("BSOSing", rec.BSOSing);
  flag("IsOnlineOnly", rec.IsOnlineOnly);
  flag("IsAutomaticPrinter", rec.IsAutomaticPrinter);
  flag("IsAutomatic", rec.IsAutomatic);
  text("AutomaticNumber", rec.AutomaticNumber);
  text("OFDCompany", rec.OFDCompany);
  text("OFDCompanyINN", rec.OFDCompanyINN);
  text("FNSURL", rec.FNSURL);
  text("SenderEmail", rec.SenderEmail);
  if (format_version == 34) {
    flag("IsOnline", rec.IsOnline);
    flag("IsMarking", rec.IsMarking);
    flag("IsPawnshop", rec.IsPawnshop);
    flag("IsAssurance", rec.IsAssurance);
  }
  return XmlText(document);
}

TTableParametersRec XMLToTableParameters(const QString& xml) {
  pugi::xml_document document;
  ParseXml(document, xml);
  const pugi::xml_node node = document.child("ParametersFiscal");
  if (!node) throw Error(u"Wrong XML parameters Table"_s);
  TTableParametersRec rec;
  const auto text = [&](const char* name) { return LoadString(node, name, false); };
  const auto flag = [&](const char* name) { return LoadBool(node, name, false); };
  rec.KKTNumber = text("KKTNumber");
  rec.KKTSerialNumber = text("KKTSerialNumber");
  rec.FirmwareVersion = text("FirmwareVersion");
  rec.Fiscal = flag("Fiscal");
  rec.FFDVersionFN = text("FFDVersionFN");
  rec.FFDVersionKKT = text("FFDVersionKKT");
  rec.FNSerialNumber = text("FNSerialNumber");
  rec.DocumentNumber = text("DocumentNumber");
  rec.DateTime_ = LoadDateTime(node, "DateTime", false);
  rec.CompanyName = text("CompanyName");
  rec.INN = text("INN");
  rec.SaleAddress = text("SaleAddress");
  rec.SaleLocation = text("SaleLocation");
  rec.TaxationSystems = text("TaxationSystems");
  rec.IsOffline = flag("IsOffline");
  rec.IsEncrypted = flag("IsEncrypted");
  rec.IsService = flag("IsService");
  rec.IsExcisable = flag("IsExcisable");
  rec.IsGambling = flag("IsGambling");
  rec.IsLottery = flag("IsLottery");
  rec.AgentTypes = text("AgentTypes");
  rec.BSOSing = flag("BSOSing");
  rec.IsOnlineOnly = flag("IsOnlineOnly");
  rec.IsAutomaticPrinter = flag("IsAutomaticPrinter");
  rec.IsAutomatic = flag("IsAutomatic");
  rec.AutomaticNumber = text("AutomaticNumber");
  rec.OFDCompany = text("OFDCompany");
  rec.OFDCompanyINN = text("OFDCompanyINN");
  rec.FNSURL = text("FNSURL");
  rec.SenderEmail = text("SenderEmail");
  rec.CashierName = text("CashierName");
  rec.CashierINN = text("CashierINN");
  rec.RegistrationReasonCode = LoadInteger(node, "RegistrationReasonCode", false);
  rec.RegistrationLabelCodes = text("RegistrationLabelCodes");
  // The four flags of format 3.4 are read too, so that the bits they stand for can be set.
  rec.IsOnline = flag("IsOnline");
  rec.IsMarking = flag("IsMarking");
  rec.IsPawnshop = flag("IsPawnshop");
  rec.IsAssurance = flag("IsAssurance");

  rec.RegistrationReasonCodeEx = ParseReasonCodes(rec.RegistrationLabelCodes);
  rec.Tax = static_cast<int32_t>(ParseBitList(rec.TaxationSystems));
  const std::pair<bool, int> modes[] = {{rec.IsEncrypted, 0}, {rec.IsOffline, 1}, {rec.IsAutomatic, 2},
                                        {rec.IsService, 3},   {rec.BSOSing, 4},   {rec.IsOnlineOnly, 5},
                                        {rec.IsOnline, 5}};
  for (const auto& [on, bit] : modes) {
    if (on) rec.WorkMode |= static_cast<uint8_t>(1u << bit);
  }
  const std::pair<bool, int> extended[] = {
      {rec.IsExcisable, 0}, {rec.IsGambling, 1}, {rec.IsLottery, 2},  {rec.IsAutomaticPrinter, 3},
      {rec.IsMarking, 4},   {rec.IsPawnshop, 5}, {rec.IsAssurance, 6}};
  for (const auto& [on, bit] : extended) {
    if (on) rec.WorkModeEx |= static_cast<uint8_t>(1u << bit);
  }
  rec.Agent = static_cast<int32_t>(ParseBitList(rec.AgentTypes) & 0xFF);
  return rec;
}

}  // namespace tillon::driver::onec
